-- Run-length coding of a generated text: runs of letters made by a small
-- pseudo-random generator, encoded as "3a2b...", decoded back and compared.
local function make_text(runs)
  local letters = "abcdefgh"
  local parts = {}
  local seed = 3
  for i = 1, runs do
    seed = (seed * 1109 + 12345) % 65536
    local k = math.floor(seed / 512) % 8 + 1
    local letter = letters:sub(k, k)
    seed = (seed * 1109 + 12345) % 65536
    local count = 1 + math.floor(seed / 1024) % 6
    if seed % 7 == 0 then count = count + 10 end
    parts[#parts + 1] = string.rep(letter, count)
  end
  return table.concat(parts)
end

-- Where the run of c that starts at i ends.
local function run_end(text, i, c)
  local n = #text
  local j = i + 1
  while j <= n do
    if text:sub(j, j) ~= c then return j end
    j = j + 1
  end
  return n + 1
end

local function encode(text)
  local parts = {}
  local n = #text
  local i = 1
  while i <= n do
    local c = text:sub(i, i)
    local j = run_end(text, i, c)
    parts[#parts + 1] = (j - i) .. c
    i = j
  end
  return table.concat(parts)
end

local function decode(code)
  local digits = "0123456789"
  local parts = {}
  local count = 0
  for i = 1, #code do
    local c = code:sub(i, i)
    local d = digits:find(c, 1, true)
    if d then
      count = count * 10 + (d - 1)
    else
      parts[#parts + 1] = string.rep(c, count)
      count = 0
    end
  end
  return table.concat(parts)
end

local function checksum(code)
  local alphabet = "0123456789abcdefgh"
  local sum = 0
  for i = 1, #code do
    sum = (sum * 31 + alphabet:find(code:sub(i, i), 1, true)) % 1000003
  end
  return sum
end

local text = make_text(150000)
local code = encode(text)
local back = decode(code)
print("text " .. #text .. " encoded " .. #code .. " decoded " .. #back)
print("round trip " .. (back == text and "equal" or "different"))
print("checksum " .. checksum(code))
