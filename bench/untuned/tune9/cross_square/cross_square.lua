-- Word squares: a grid of four rows, each a text, filled with words so
-- that every column reads as a word too. The words, their prefixes and
-- the lists of words by first letter live in one table standing for a
-- key-value store; a row is tried from the candidates of each first
-- letter its column allows.

local LETTERS = "aeioulnrst"
local store = {}

local function next_rand(s) return (s * 16807) % 2147483647 end

local function make_words(count)
  local s = 12345
  local words = {}
  while #words < count do
    local w = ""
    for k = 1, 4 do
      s = next_rand(s)
      local i = s % 10 + 1
      w = w .. LETTERS:sub(i, i)
    end
    if store["w:" .. w] == nil then
      store["w:" .. w] = 1
      words[#words + 1] = w
    end
  end
  return words
end

local function index_words(words)
  for _, w in ipairs(words) do
    for p = 1, 4 do store["p:" .. w:sub(1, p)] = 1 end
    local key = "first:" .. w:sub(1, 1)
    local l = store[key]
    if l == nil then l = {}; store[key] = l end
    l[#l + 1] = w
  end
end

local function column_text(rows, c)
  local parts = {}
  for i, r in ipairs(rows) do parts[i] = r:sub(c, c) end
  return table.concat(parts, "")
end

local function fits_columns(rows, w)
  local c = 1
  local good = true
  while good and c <= 4 do
    if store["p:" .. column_text(rows, c) .. w:sub(c, c)] == nil then good = false end
    c = c + 1
  end
  return good
end

local function push(rows, w)
  local out = {}
  for i = 1, #rows do out[i] = rows[i] end
  out[#out + 1] = w
  return out
end

local function fill(rows, found, limit)
  store.nodes = (store.nodes or 0) + 1
  if #rows == 4 then
    if found == 0 then store.first_square = table.concat(rows, "/") end
    return found + 1
  end
  local head = column_text(rows, 1)
  local l = 1
  while l <= #LETTERS and found < limit do
    local letter = LETTERS:sub(l, l)
    if store["p:" .. head .. letter] ~= nil then
      local cands = store["first:" .. letter] or {}
      local i = 1
      while i <= #cands and found < limit do
        local w = cands[i]
        if fits_columns(rows, w) then
          found = fill(push(rows, w), found, limit)
        end
        i = i + 1
      end
    end
    l = l + 1
  end
  return found
end

local words = make_words(600)
index_words(words)
print("words " .. #words .. ", first " .. words[1] .. ", last " .. words[#words])
local total = 0
for n = 0, 49 do
  store.first_square = "none"
  local got = fill({words[n * 7 + 1]}, 0, 80)
  total = total + got
  if n % 5 == 0 then print(words[n * 7 + 1] .. ": " .. got .. " squares, first " .. store.first_square) end
end
print("squares " .. total .. ", nodes " .. store.nodes)
