-- Cleaning robots in a room: the room is a flat array of cells (0 floor,
-- 1 to 3 dust, 8 wall, 9 a robot), the robots an array of tables. Every
-- round each robot looks one cell ahead and the look gives a tagged
-- result: it moves, it sweeps dust where it stands ahead, it bumps a
-- wall or another robot and turns. Dust settles again at random between
-- rounds.

local W, H = 40, 30

local function next_seed(s) return (s * 48271) % 2147483647 end

local DX = { [0] = 1, [1] = 0, [2] = -1, [3] = 0 }
local DY = { [0] = 0, [1] = 1, [2] = 0, [3] = -1 }

local function look(room, b)
  local nx, ny = b.x + DX[b.dir], b.y + DY[b.dir]
  local c = room[ny * W + nx]
  if c == 8 or c == 9 then return "bumped", c end
  if c > 0 then return "swept", ny * W + nx, c end
  return "moved", nx, ny
end

local function build_room()
  local room = {}
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      local wall = x == 0 or y == 0 or x == W - 1 or y == H - 1
      if not wall and x % 9 == 4 and y % 7 > 1 then wall = true end
      room[y * W + x] = wall and 8 or 0
    end
  end
  return room
end

local function run(seed, robots, rounds)
  local room = build_room()
  local bots = {}
  for i = 0, robots - 1 do
    local x = 1 + (i * 7) % (W - 2)
    local y = 1 + (i * 3) % (H - 2)
    if room[y * W + x] == 0 then
      room[y * W + x] = 9
      bots[#bots + 1] = { x = x, y = y, dir = i % 4, swept = 0, bumps = 0 }
    end
  end
  local dust = 0
  for _ = 1, rounds do
    for i = 1, #bots do
      local b = bots[i]
      local kind, p, q = look(room, b)
      seed = next_seed(seed)
      if kind == "moved" then
        room[b.y * W + b.x] = 0
        room[q * W + p] = 9
        b.x, b.y = p, q
        if seed % 5 == 0 then b.dir = (b.dir + 1) % 4 end
      elseif kind == "swept" then
        room[p] = q - 1
        b.swept = b.swept + 1
      else
        b.dir = (b.dir + 1 + seed % 3) % 4
        b.bumps = b.bumps + 1
      end
    end
    -- dust settles on a few floor cells
    for _ = 1, 6 do
      seed = next_seed(seed)
      local at = seed % (W * H)
      local c = room[at]
      if c < 3 then
        room[at] = c + 1
        dust = dust + 1
      end
    end
  end
  local swept, bumps, sum = 0, 0, 0
  for i = 1, #bots do
    local b = bots[i]
    swept = swept + b.swept
    bumps = bumps + b.bumps
    sum = (sum * 131 + b.y * W + b.x) % 1000003
  end
  print(string.format("%d robots, %d rounds: swept %d bumps %d", #bots, rounds, swept, bumps))
  print(string.format("  dust settled %d places %d", dust, sum))
end

run(4242, 24, 180000)
run(777, 60, 72000)
