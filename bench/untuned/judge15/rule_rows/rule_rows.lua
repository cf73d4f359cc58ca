-- One-dimensional cellular automata over rows of text: a sentence is spelt
-- out in five bits a letter to make the first row, and each of a handful of
-- the classic rules rewrites the row, wrapping at the ends, for many
-- generations. Each rule reports a few rows, its live cells and a checksum.

local letters = "abcdefghijklmnopqrstuvwxyz .,'"

local function bits_of(n)
  local out = ""
  local v = n
  for _ = 1, 5 do
    if v % 2 == 1 then out = "#" .. out else out = "." .. out end
    v = math.floor(v / 2)
  end
  return out
end

local function first_row(sentence)
  local row = ""
  for i = 1, #sentence do
    local code = string.find(letters, sentence:sub(i, i), 1, true)
    if code == nil then code = 27 end
    row = row .. bits_of(code)
  end
  return row
end

-- outputs[4*left + 2*centre + right + 1] is the new cell for that neighbourhood.
local function rule_table(rule)
  local out = {}
  local v = rule
  for k = 1, 8 do
    if v % 2 == 1 then out[k] = "#" else out[k] = "." end
    v = math.floor(v / 2)
  end
  return out
end

local function alive(c)
  if c == "#" then return 1 end
  return 0
end

local function step(row, tbl)
  local n = #row
  local cells = {}
  for i = 0, n - 1 do
    local left = row:sub((i + n - 1) % n + 1, (i + n - 1) % n + 1)
    local right = row:sub((i + 1) % n + 1, (i + 1) % n + 1)
    local code = 4 * alive(left) + 2 * alive(row:sub(i + 1, i + 1)) + alive(right)
    cells[#cells + 1] = tbl[code + 1]
  end
  return table.concat(cells, "")
end

local function population(row)
  local count = 0
  for i = 1, #row do
    if row:sub(i, i) == "#" then count = count + 1 end
  end
  return count
end

local sentence = "the quick brown fox jumps over the lazy dog, twice."
local seed_row = first_row(sentence)
print(string.format("width %d live %d", #seed_row, population(seed_row)))
print(seed_row:sub(1, 80))
local rules = {30, 45, 73, 90, 105, 110, 150, 184}
local generations = 3000
for r = 1, #rules do
  local rule = rules[r]
  local tbl = rule_table(rule)
  local row = seed_row
  local check = 0
  local most = 0
  for g = 1, generations do
    row = step(row, tbl)
    local pop = population(row)
    if pop > most then most = pop end
    check = (check * 31 + pop * g) % 1000003
    if g % 750 == 0 then
      print(string.format("rule %d gen %d live %d: %s", rule, g, pop, row:sub(1, 64)))
    end
  end
  print(string.format("rule %d: most live %d, checksum %d", rule, most, check))
end
