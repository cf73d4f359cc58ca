-- Base64 and hex codecs over generated texts: each message is encoded,
-- decoded again and checked, and the encodings are summed up.

local ALPHA = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
local B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local HEX = "0123456789abcdef"

local WORDS = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "Hello,", "World!", "base64", "{codec}", "~tilde~", "100%", "a+b=c", "\"quoted\"", "back\\slash", "x"}

local function next_seed(s) return (s * 48271) % 2147483647 end

local function find0(hay, c) return string.find(hay, c, 1, true) - 1 end

local function code_of(c) return find0(ALPHA, c) + 32 end

local function char_of(code) return string.sub(ALPHA, code - 31, code - 31) end

local function at(text, i) return string.sub(text, i + 1, i + 1) end

local function make_message(seed, nwords)
  local parts = {}
  local s = seed
  for i = 1, nwords do
    s = next_seed(s)
    parts[#parts + 1] = WORDS[s % #WORDS + 1]
  end
  return table.concat(parts, " "), s
end

local function to_codes(text)
  local codes = {}
  for i = 0, #text - 1 do
    codes[#codes + 1] = code_of(at(text, i))
  end
  return codes
end

local function b64_encode(codes)
  local out = {}
  local n = #codes
  local i = 0
  while i + 2 < n do
    local v = codes[i + 1] * 65536 + codes[i + 2] * 256 + codes[i + 3]
    out[#out + 1] = at(B64, math.floor(v / 262144))
    out[#out + 1] = at(B64, math.floor(v / 4096) % 64)
    out[#out + 1] = at(B64, math.floor(v / 64) % 64)
    out[#out + 1] = at(B64, v % 64)
    i = i + 3
  end
  local rest = n - i
  if rest == 1 then
    local v = codes[i + 1] * 65536
    out[#out + 1] = at(B64, math.floor(v / 262144))
    out[#out + 1] = at(B64, math.floor(v / 4096) % 64)
    out[#out + 1] = "=="
  end
  if rest == 2 then
    local v = codes[i + 1] * 65536 + codes[i + 2] * 256
    out[#out + 1] = at(B64, math.floor(v / 262144))
    out[#out + 1] = at(B64, math.floor(v / 4096) % 64)
    out[#out + 1] = at(B64, math.floor(v / 64) % 64)
    out[#out + 1] = "="
  end
  return table.concat(out, "")
end

local function b64_decode(text)
  local codes = {}
  local n = #text
  local i = 0
  while i < n do
    local a = find0(B64, at(text, i))
    local b = find0(B64, at(text, i + 1))
    local c = at(text, i + 2)
    local d = at(text, i + 3)
    local v = a * 262144 + b * 4096
    if c ~= "=" then v = v + find0(B64, c) * 64 end
    if d ~= "=" then v = v + find0(B64, d) end
    codes[#codes + 1] = math.floor(v / 65536)
    if c ~= "=" then codes[#codes + 1] = math.floor(v / 256) % 256 end
    if d ~= "=" then codes[#codes + 1] = v % 256 end
    i = i + 4
  end
  return codes
end

local function from_codes(codes)
  local parts = {}
  for i = 1, #codes do
    parts[#parts + 1] = char_of(codes[i])
  end
  return table.concat(parts, "")
end

local function hex_encode(codes)
  local out = {}
  for i = 1, #codes do
    local c = codes[i]
    out[#out + 1] = at(HEX, math.floor(c / 16))
    out[#out + 1] = at(HEX, c % 16)
  end
  return table.concat(out, "")
end

local function hex_decode(text)
  local codes = {}
  local i = 0
  while i < #text do
    codes[#codes + 1] = find0(HEX, at(text, i)) * 16 + find0(HEX, at(text, i + 1))
    i = i + 2
  end
  return codes
end

-- A position-weighted sum of a text's characters, kept small.
local function checksum(text)
  local sum = 0
  for i = 0, #text - 1 do
    sum = (sum * 31 + code_of(at(text, i))) % 1000003
  end
  return sum
end

local seed = 12345
local messages = 8000
local total_b64, total_hex, sum_b64, sum_hex, bad_count = 0, 0, 0, 0, 0
for m = 0, messages - 1 do
  local text
  text, seed = make_message(seed, 5 + m % 40)
  local codes = to_codes(text)
  local enc = b64_encode(codes)
  local back = from_codes(b64_decode(enc))
  if back ~= text then bad_count = bad_count + 1 end
  local hx = hex_encode(codes)
  local back2 = from_codes(hex_decode(hx))
  if back2 ~= text then bad_count = bad_count + 1 end
  total_b64 = total_b64 + #enc
  total_hex = total_hex + #hx
  sum_b64 = (sum_b64 + checksum(enc)) % 1000003
  sum_hex = (sum_hex + checksum(hx)) % 1000003
  if m % 1000 == 0 then
    print(string.format("message %d chars %d b64 %s", m, #text, string.sub(enc, 1, 24)))
  end
end
print(string.format("messages %d b64 chars %d hex chars %d", messages, total_b64, total_hex))
print(string.format("checksums %d %d mismatches %d", sum_b64, sum_hex, bad_count))
