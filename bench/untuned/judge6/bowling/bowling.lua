-- Plays many ten-pin bowling games for players of different skill, writes each
-- game as a score sheet ("X 7/ 9- ..."), reads the sheet back and scores it.
-- Prints each player's average, best and worst games, and a histogram of scores.

local GAMES = 9000
local seed = 4242

local function rand_int(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function roll(pins, skill)
  if rand_int(100) < skill then return pins end
  return rand_int(pins + 1)
end

local function play_game(skill)
  local rolls = {}
  for f = 1, 9 do
    local a = roll(10, skill)
    rolls[#rolls + 1] = a
    if a < 10 then rolls[#rolls + 1] = roll(10 - a, skill) end
  end
  local a = roll(10, skill)
  rolls[#rolls + 1] = a
  if a == 10 then
    local b = roll(10, skill)
    rolls[#rolls + 1] = b
    if b == 10 then
      rolls[#rolls + 1] = roll(10, skill)
    else
      rolls[#rolls + 1] = roll(10 - b, skill)
    end
  else
    local b = roll(10 - a, skill)
    rolls[#rolls + 1] = b
    if a + b == 10 then rolls[#rolls + 1] = roll(10, skill) end
  end
  return rolls
end

local function mark(n)
  if n == 0 then return "-" end
  return tostring(n)
end

local function sheet_of(rolls)
  local frames = {}
  local i = 1
  for f = 1, 9 do
    local a = rolls[i]
    if a == 10 then
      frames[#frames + 1] = "X"
      i = i + 1
    else
      local b = rolls[i + 1]
      if a + b == 10 then
        frames[#frames + 1] = mark(a) .. "/"
      else
        frames[#frames + 1] = mark(a) .. mark(b)
      end
      i = i + 2
    end
  end
  local a, b, c = rolls[i], rolls[i + 1], rolls[i + 2]
  local last
  if a == 10 then
    last = "X"
    if b == 10 then
      last = last .. "X"
      if c == 10 then last = last .. "X" else last = last .. mark(c) end
    else
      last = last .. mark(b)
      if b + c == 10 then last = last .. "/" else last = last .. mark(c) end
    end
  else
    last = mark(a)
    if a + b == 10 then
      last = last .. "/"
      if c == 10 then last = last .. "X" else last = last .. mark(c) end
    else
      last = last .. mark(b)
    end
  end
  frames[#frames + 1] = last
  return table.concat(frames, " ")
end

local function rolls_of_sheet(sheet)
  local rolls = {}
  local prev = 0
  for i = 1, #sheet do
    local ch = sheet:sub(i, i)
    local n = -1
    if ch == "X" then
      n = 10
    elseif ch == "/" then
      n = 10 - prev
    elseif ch == "-" then
      n = 0
    elseif ch ~= " " then
      n = tonumber(ch)
    end
    if n >= 0 then
      rolls[#rolls + 1] = n
      prev = n
    end
  end
  return rolls
end

local function score(rolls)
  local total, i = 0, 1
  for f = 1, 10 do
    if rolls[i] == 10 then
      total = total + 10 + rolls[i + 1] + rolls[i + 2]
      i = i + 1
    elseif rolls[i] + rolls[i + 1] == 10 then
      total = total + 10 + rolls[i + 2]
      i = i + 2
    else
      total = total + rolls[i] + rolls[i + 1]
      i = i + 2
    end
  end
  return total
end

local function count_marks(sheet)
  local strikes, spares = 0, 0
  for i = 1, #sheet do
    local ch = sheet:sub(i, i)
    if ch == "X" then strikes = strikes + 1 end
    if ch == "/" then spares = spares + 1 end
  end
  return strikes, spares
end

local function two_digits(n)
  if n < 10 then return "0" .. n end
  return tostring(n)
end

local skills = { 15, 35, 55, 75, 88 }
local buckets = {}
for b = 0, 6 do buckets[b] = 0 end
local mismatches = 0
for p, skill in ipairs(skills) do
  local total, best, worst = 0, -1, 301
  local best_sheet, worst_sheet = "", ""
  local strikes, spares, perfect = 0, 0, 0
  for g = 1, GAMES do
    local rolls = play_game(skill)
    local sheet = sheet_of(rolls)
    local s = score(rolls_of_sheet(sheet))
    if s ~= score(rolls) then mismatches = mismatches + 1 end
    local x, sp = count_marks(sheet)
    strikes = strikes + x
    spares = spares + sp
    total = total + s
    if s > best then
      best = s
      best_sheet = sheet
    end
    if s < worst then
      worst = s
      worst_sheet = sheet
    end
    if s == 300 then perfect = perfect + 1 end
    local b = math.floor(s / 50)
    buckets[b] = buckets[b] + 1
  end
  local avg = math.floor(total * 100 / GAMES)
  print("player " .. p .. " (skill " .. skill .. "): average " .. math.floor(avg / 100) .. "."
    .. two_digits(avg % 100) .. ", best " .. best .. ", worst " .. worst .. ", strikes "
    .. strikes .. ", spares " .. spares .. ", perfect games " .. perfect)
  print("  best  " .. best_sheet)
  print("  worst " .. worst_sheet)
end
local parts = {}
for b = 0, 6 do
  local label
  if b == 6 then label = "300" else label = (b * 50) .. "-" .. (b * 50 + 49) end
  parts[#parts + 1] = label .. ": " .. buckets[b]
end
print("scores " .. table.concat(parts, ", "))
print("sheet check mismatches " .. mismatches)
