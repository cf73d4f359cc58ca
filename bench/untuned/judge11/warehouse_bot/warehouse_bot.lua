-- A warehouse robot on a text grid: it reads a script of commands, walks,
-- turns and pushes crates ('$') into free floor ('.'), bumping into walls
-- ('#'). Many small warehouses are run and their final states summarised.

local W, H = 26, 14
local DX = { 0, 1, 0, -1 }
local DY = { -1, 0, 1, 0 }

local function next_seed(s) return (s * 16807) % 2147483647 end

-- Builds the rows of a warehouse (each a table of one-character strings).
local function make_grid(seed)
  local s = seed
  local rows = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do
      s = next_seed(s)
      local roll = s % 100
      local ch = "."
      if y == 0 or y == H - 1 or x == 0 or x == W - 1 then ch = "#"
      elseif roll < 9 then ch = "#"
      elseif roll < 19 then ch = "$" end
      row[x] = ch
    end
    rows[y] = row
  end
  return rows, s
end

local function row_text(row)
  local t = {}
  for x = 0, W - 1 do t[#t + 1] = row[x] end
  return table.concat(t)
end

-- Writes a script such as "F3 L F1 R T F2".
local function make_script(seed, count)
  local s = seed
  local words = {}
  for i = 1, count do
    s = next_seed(s)
    local k = s % 10
    local word
    if k < 5 then word = "F" .. (1 + s % 4)
    elseif k < 7 then word = "L"
    elseif k < 9 then word = "R"
    else word = "T" end
    words[#words + 1] = word
  end
  return table.concat(words, " "), s
end

local function parse_command(word)
  local head = word:sub(1, 1)
  if head == "F" then return { kind = "forward", n = tonumber(word:sub(2)) }
  elseif head == "L" then return { kind = "left" }
  elseif head == "R" then return { kind = "right" }
  else return { kind = "turn" } end
end

local function step(rows, bot)
  local nx, ny = bot.x + DX[bot.dir + 1], bot.y + DY[bot.dir + 1]
  local ahead = rows[ny][nx]
  if ahead == "." then
    bot.x, bot.y, bot.moves = nx, ny, bot.moves + 1
    return
  end
  if ahead == "$" then
    local bx, by = nx + DX[bot.dir + 1], ny + DY[bot.dir + 1]
    if rows[by][bx] == "." then
      rows[by][bx] = "$"
      rows[ny][nx] = "."
      bot.x, bot.y, bot.moves, bot.pushes = nx, ny, bot.moves + 1, bot.pushes + 1
      return
    end
  end
  bot.bumps = bot.bumps + 1
end

local function run_command(rows, bot, cmd)
  if cmd.kind == "forward" then
    for i = 1, cmd.n do step(rows, bot) end
  elseif cmd.kind == "left" then bot.dir = (bot.dir + 3) % 4
  elseif cmd.kind == "right" then bot.dir = (bot.dir + 1) % 4
  else bot.dir = (bot.dir + 2) % 4 end
end

-- A crate with walls on two neighbouring sides can never move again.
local function stuck_crates(rows)
  local count = 0
  for y = 1, H - 2 do
    for x = 1, W - 2 do
      if rows[y][x] == "$" then
        local up, down = rows[y - 1][x] == "#", rows[y + 1][x] == "#"
        local left, right = rows[y][x - 1] == "#", rows[y][x + 1] == "#"
        if (up or down) and (left or right) then count = count + 1 end
      end
    end
  end
  return count
end

local function crate_checksum(rows)
  local sum = 0
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      if rows[y][x] == "$" then sum = (sum * 7 + y * W + x) % 1000003 end
    end
  end
  return sum
end

local episodes = 2500
local seed = 2024
local total_moves, total_pushes, total_bumps, total_stuck, checksum = 0, 0, 0, 0, 0
for e = 0, episodes - 1 do
  local rows
  rows, seed = make_grid(seed)
  local sx, sy = 1 + e % (W - 2), 1 + e % (H - 2)
  rows[sy][sx] = "."
  local script
  script, seed = make_script(seed, 120)
  local cmds = {}
  for w in script:gmatch("%S+") do cmds[#cmds + 1] = parse_command(w) end
  local bot = { x = sx, y = sy, dir = 0, moves = 0, pushes = 0, bumps = 0 }
  for _, cmd in ipairs(cmds) do run_command(rows, bot, cmd) end
  total_moves = total_moves + bot.moves
  total_pushes = total_pushes + bot.pushes
  total_bumps = total_bumps + bot.bumps
  total_stuck = total_stuck + stuck_crates(rows)
  checksum = (checksum * 31 + crate_checksum(rows) + bot.y * W + bot.x) % 1000000007
  if e == 0 then
    print("first warehouse after its script:")
    print(row_text(rows[1]))
    print(row_text(rows[2]))
  end
end
print("episodes: " .. episodes)
print("moves: " .. total_moves .. ", pushes: " .. total_pushes .. ", bumps: " .. total_bumps)
print("stuck crates: " .. total_stuck .. ", checksum: " .. checksum)
