-- Builds a fixed-width report text from generated records (padded columns,
-- money amounts), joins the lines, then counts characters, lines and a
-- checksum of the bytes.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

local function pad_left(s, width)
  return string.rep(" ", width - #s) .. s
end

local function pad_right(s, width)
  return s .. string.rep(" ", width - #s)
end

local function money(cents)
  local whole = math.floor(cents / 100)
  local rest = cents % 100
  if rest < 10 then
    return whole .. ".0" .. rest
  end
  return whole .. "." .. rest
end

local syllables = { "ka", "lo", "mi", "ne", "ru", "ta", "vo", "zi" }

local function make_name(seed)
  local parts = math.floor(seed / 8) % 3 + 2
  local name = ""
  local s = seed
  for k = 0, parts - 1 do
    name = name .. syllables[s % 8 + 1]
    s = math.floor(s / 8) + k * 7
  end
  return name:sub(1, 1):upper() .. name:sub(2)
end

local categories = { "tools", "food", "books", "garden", "toys" }
local lines = {}
lines[#lines + 1] = pad_right("item", 14) .. pad_left("qty", 5) .. pad_left("price", 10) .. pad_left("amount", 12) .. "  kind"
lines[#lines + 1] = string.rep("-", 47)
local seed = 4242
local grand, units = 0, 0
for i = 1, 24000 do
  seed = next_seed(seed)
  local name = make_name(seed)
  seed = next_seed(seed)
  local qty = 1 + seed % 99
  seed = next_seed(seed)
  local price = 50 + seed % 9950
  local amount = qty * price
  local kind = categories[math.floor(seed / 16) % 5 + 1]
  local line = pad_right(name, 14) .. pad_left(tostring(qty), 5) .. pad_left(money(price), 10) .. pad_left(money(amount), 12) .. "  " .. kind
  lines[#lines + 1] = line
  grand = grand + amount
  units = units + qty
end
lines[#lines + 1] = string.rep("-", 47)
lines[#lines + 1] = pad_right("total", 14) .. pad_left(tostring(units), 5) .. pad_left("", 10) .. pad_left(money(grand), 12)
local report = table.concat(lines, "\n")
local n = #report
local sum, spaces = 0, 0
for j = 1, n do
  local c = string.byte(report, j)
  if c == 32 then
    spaces = spaces + 1
  end
  sum = (sum + c * ((j - 1) % 13 + 1)) % 1000003
end
local count = 1
for _ in report:gmatch("\n") do count = count + 1 end
print(lines[1])
print(lines[3])
print(lines[#lines])
print("characters: " .. n)
print("lines: " .. count)
print("spaces: " .. spaces)
print("byte checksum: " .. sum)
