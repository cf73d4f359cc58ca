-- Big whole numbers kept as lists of base-10000 limbs, lowest limb first:
-- factorials, Fibonacci numbers and powers, with their digits reported.

local BASE = 10000

local function from_int(n)
  local r = {}
  if n == 0 then r[1] = 0 end
  while n > 0 do
    r[#r + 1] = n % BASE
    n = math.floor(n / BASE)
  end
  return r
end

local function trim(a)
  while #a > 1 and a[#a] == 0 do a[#a] = nil end
  return a
end

local function add(a, b)
  local r = {}
  local carry = 0
  local n = math.max(#a, #b)
  for i = 1, n do
    local t = (a[i] or 0) + (b[i] or 0) + carry
    if t >= BASE then
      r[i] = t - BASE
      carry = 1
    else
      r[i] = t
      carry = 0
    end
  end
  if carry > 0 then r[n + 1] = carry end
  return r
end

-- k must stay below BASE.
local function mul_small(a, k)
  local r = {}
  local carry = 0
  for i = 1, #a do
    local t = a[i] * k + carry
    r[i] = t % BASE
    carry = math.floor(t / BASE)
  end
  while carry > 0 do
    r[#r + 1] = carry % BASE
    carry = math.floor(carry / BASE)
  end
  return trim(r)
end

local function mul(a, b)
  local r = {}
  for i = 1, #a + #b do r[i] = 0 end
  for i = 1, #a do
    local carry = 0
    local ai = a[i]
    for j = 1, #b do
      local t = r[i + j - 1] + ai * b[j] + carry
      r[i + j - 1] = t % BASE
      carry = math.floor(t / BASE)
    end
    r[i + #b] = r[i + #b] + carry
  end
  return trim(r)
end

local function power(base, e)
  local result = from_int(1)
  local sq = from_int(base)
  while e > 0 do
    if e % 2 == 1 then result = mul(result, sq) end
    e = math.floor(e / 2)
    if e > 0 then sq = mul(sq, sq) end
  end
  return result
end

local function same(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do
    if a[i] ~= b[i] then return false end
  end
  return true
end

local function to_text(a)
  local parts = { tostring(a[#a]) }
  for i = #a - 1, 1, -1 do
    parts[#parts + 1] = string.format("%04d", a[i])
  end
  return table.concat(parts)
end

local function digit_sum(t)
  local s = 0
  for i = 1, #t do s = s + (t:byte(i) - 48) end
  return s
end

local function trailing_zeros(t)
  local n = 0
  local i = #t
  while i >= 1 and t:sub(i, i) == "0" do
    n = n + 1
    i = i - 1
  end
  return n
end

local function report(label, a)
  local t = to_text(a)
  local head, tail = t, t
  if #t > 24 then
    head = t:sub(1, 24)
    tail = t:sub(#t - 23)
  end
  print(string.format("%s: %d digits, digit sum %d, %d trailing zeros", label, #t, digit_sum(t),
    trailing_zeros(t)))
  print("  first " .. head .. " last " .. tail)
end

-- Factorials, reporting a few along the way.
local f = from_int(1)
for n = 1, 1500 do
  f = mul_small(f, n)
  if n % 300 == 0 then report(n .. "!", f) end
end

-- Fibonacci numbers by repeated addition.
local a, b = from_int(0), from_int(1)
for n = 1, 10000 do
  a, b = b, add(a, b)
  if n % 2500 == 0 then report("fib " .. n, a) end
end

-- Powers by squaring, checked against repeated small multiplication.
for _, case in ipairs({ { 2, 6000 }, { 3, 3000 }, { 7, 2500 }, { 9999, 400 } }) do
  local base, e = case[1], case[2]
  local p = power(base, e)
  local q = from_int(1)
  for _ = 1, e do q = mul_small(q, base) end
  report(base .. "^" .. e, p)
  print("  repeated product agrees: " .. tostring(same(p, q)))
end

-- Squares of repunits show the digit pattern 123456790...
local rep = from_int(0)
for n = 1, 45 do
  rep = add(mul_small(rep, 10), from_int(1))
  if n % 9 == 0 then
    print(string.format("repunit %d squared: %s", n, to_text(mul(rep, rep))))
  end
end
