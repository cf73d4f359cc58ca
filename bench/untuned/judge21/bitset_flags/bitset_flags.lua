-- Access flags kept as bit sets: each set is a list of 24-bit words.
-- Roles grant flags, users take roles plus their own grants and revokes,
-- and a batch of audit questions counts who holds which flags.

local WORD = 24
local FLAGS = 192
local WORDS = 8

local POW = {}
do
  local p = 1
  for i = 0, WORD - 1 do
    POW[i] = p
    p = p * 2
  end
end

local floor = math.floor

local function next_rand(s) return (s * 48271) % 2147483647 end

local function bits_new()
  local bs = {}
  for i = 1, WORDS do bs[i] = 0 end
  return bs
end

local function bit_test(bs, k)
  return floor(bs[floor(k / WORD) + 1] / POW[k % WORD]) % 2 == 1
end

local function bit_set(bs, k)
  if bit_test(bs, k) then return bs end
  local w = floor(k / WORD) + 1
  bs[w] = bs[w] + POW[k % WORD]
  return bs
end

-- The bits two words share, one bit at a time from the bottom.
local function word_and(a, b)
  local r = 0
  local i = 0
  while a > 0 and b > 0 do
    if a % 2 == 1 and b % 2 == 1 then r = r + POW[i] end
    a = floor(a / 2)
    b = floor(b / 2)
    i = i + 1
  end
  return r
end

local function word_count(a)
  local n = 0
  while a > 0 do
    n = n + a % 2
    a = floor(a / 2)
  end
  return n
end

local function bits_and(x, y)
  local r = {}
  for i = 1, WORDS do r[i] = word_and(x[i], y[i]) end
  return r
end

local function bits_or(x, y)
  local r = {}
  for i = 1, WORDS do r[i] = x[i] + y[i] - word_and(x[i], y[i]) end
  return r
end

local function bits_minus(x, y)
  local r = {}
  for i = 1, WORDS do r[i] = x[i] - word_and(x[i], y[i]) end
  return r
end

local function bits_count(x)
  local n = 0
  for i = 1, WORDS do n = n + word_count(x[i]) end
  return n
end

local function bits_text(x)
  local names = {}
  for k = 0, FLAGS - 1 do
    if bit_test(x, k) then names[#names + 1] = string.format("f%d", k) end
  end
  return table.concat(names, ",")
end

local seed = 777
local roles = {}
for r = 1, 12 do
  local bs = bits_new()
  for j = 1, 30 do
    seed = next_rand(seed)
    bs = bit_set(bs, seed % FLAGS)
  end
  roles[r] = bs
end
print("role 0: " .. bits_text(roles[1]))
local users = {}
for u = 1, 5000 do
  local bs = bits_new()
  seed = next_rand(seed)
  local taken = 1 + seed % 3
  for j = 1, taken do
    seed = next_rand(seed)
    bs = bits_or(bs, roles[seed % 12 + 1])
  end
  local grants = bits_new()
  local revokes = bits_new()
  for j = 1, 5 do
    seed = next_rand(seed)
    grants = bit_set(grants, seed % FLAGS)
    seed = next_rand(seed)
    revokes = bit_set(revokes, seed % FLAGS)
  end
  users[u] = bits_minus(bits_or(bs, grants), revokes)
end
print("user 0: " .. bits_text(users[1]))
local total = 0
local common = users[1]
for u = 1, #users do
  total = total + bits_count(users[u])
  if u <= 4 then common = bits_and(common, users[u]) end
end
print(string.format("flags held: %d, shared by the first 4: %d", total, bits_count(common)))
local answers = 0
for q = 0, 1499 do
  seed = next_rand(seed)
  local a = seed % FLAGS
  seed = next_rand(seed)
  local b = seed % FLAGS
  seed = next_rand(seed)
  local c = seed % FLAGS
  local n = 0
  for u = 1, #users do
    local us = users[u]
    local ta, tb, tc = bit_test(us, a), bit_test(us, b), bit_test(us, c)
    if ta and tb and not tc then n = n + 1 end
  end
  if q < 5 then print(string.format("f%d and f%d without f%d: %d users", a, b, c, n)) end
  answers = (answers * 13 + n) % 1000000007
end
print(string.format("audit checksum %d", answers))
