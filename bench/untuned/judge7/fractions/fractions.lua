-- A calculator of exact fractions: it writes random expressions in reverse
-- Polish notation as text, then parses and evaluates each one with every
-- fraction kept in lowest terms, and reports results, failures and extremes.

local limit = 10000000

local function next_rand(s) return (s * 48271) % 2147483647 end

local function gcd(a, b)
  local x, y = math.abs(a), math.abs(b)
  while y > 0 do
    x, y = y, x % y
  end
  return x
end

-- Lowest terms with a positive denominator; too big a part is a failure.
local function reduce(n, d)
  if d == 0 then return nil, "division by zero" end
  if n == 0 then return { num = 0, den = 1 } end
  local g = gcd(n, d)
  n = math.floor(n / g)
  d = math.floor(d / g)
  if d < 0 then
    n = -n
    d = -d
  end
  if math.abs(n) > limit or d > limit then return nil, "too large" end
  return { num = n, den = d }
end

local function apply(op, a, b)
  if op == "+" then return reduce(a.num * b.den + b.num * a.den, a.den * b.den) end
  if op == "-" then return reduce(a.num * b.den - b.num * a.den, a.den * b.den) end
  if op == "*" then return reduce(a.num * b.num, a.den * b.den) end
  return reduce(a.num * b.den, a.den * b.num)
end

local function frac_text(f)
  if f.den == 1 then return tostring(f.num) end
  return f.num .. "/" .. f.den
end

local function parse_frac(tok)
  local slash = tok:find("/", 1, true)
  if slash then
    return { num = tonumber(tok:sub(1, slash - 1)), den = tonumber(tok:sub(slash + 1)) }
  end
  return { num = tonumber(tok), den = 1 }
end

local function evaluate(text)
  local stack = {}
  local depth = 0
  for tok in text:gmatch("%S+") do
    if tok == "+" or tok == "-" or tok == "*" or tok == "/" then
      local r, err = apply(tok, stack[depth - 1], stack[depth])
      if not r then return nil, err end
      depth = depth - 1
      stack[depth] = r
    else
      depth = depth + 1
      stack[depth] = parse_frac(tok)
    end
  end
  return stack[1]
end

-- Answers the expression text and the next seed.
local ops = { "+", "-", "*", "/" }
local function make_expr(seed)
  local s = next_rand(seed)
  local operands = 4 + s % 6
  local tokens = {}
  local depth, pushed = 0, 0
  while pushed < operands or depth > 1 do
    s = next_rand(s)
    local want_op = depth >= 2 and (pushed >= operands or s % 3 == 0)
    if want_op then
      s = next_rand(s)
      tokens[#tokens + 1] = ops[s % 4 + 1]
      depth = depth - 1
    else
      s = next_rand(s)
      local n = s % 25
      s = next_rand(s)
      local d = 1 + s % 12
      if d == 1 then
        tokens[#tokens + 1] = tostring(n)
      else
        tokens[#tokens + 1] = n .. "/" .. d
      end
      depth = depth + 1
      pushed = pushed + 1
    end
  end
  return table.concat(tokens, " "), s
end

-- Number of terms of the continued fraction of a fraction.
local function cf_terms(f)
  local n, d = f.num, f.den
  local terms = 0
  while d ~= 0 do
    local q = math.floor(n / d)
    n, d = d, n - q * d
    terms = terms + 1
  end
  return terms
end

local count = 40000
local seed = 2024
local good, by_zero, too_big, whole, negative = 0, 0, 0, 0, 0
local max_den, cf_total, checksum = 1, 0, 0
local high, high_text = { num = -limit, den = 1 }, ""
local low, low_text = { num = limit, den = 1 }, ""
for k = 0, count - 1 do
  local text
  text, seed = make_expr(seed)
  local f, reason = evaluate(text)
  if k < 4 then
    if f then print(text .. " = " .. frac_text(f)) else print(text .. " = error: " .. reason) end
  end
  if reason == "division by zero" then by_zero = by_zero + 1 end
  if reason == "too large" then too_big = too_big + 1 end
  if f then
    good = good + 1
    if f.den == 1 then whole = whole + 1 end
    if f.num < 0 then negative = negative + 1 end
    if f.den > max_den then max_den = f.den end
    cf_total = cf_total + cf_terms(f)
    checksum = (checksum * 7 + math.abs(f.num) % 1000003 + f.den) % 1000000007
    if f.num * high.den > high.num * f.den then
      high, high_text = f, text
    end
    if f.num * low.den < low.num * f.den then
      low, low_text = f, text
    end
  end
end
print("expressions " .. count .. ": " .. good .. " evaluated, " .. by_zero .. " divided by zero, " .. too_big .. " too large")
print("whole " .. whole .. ", negative " .. negative .. ", largest denominator " .. max_den .. ", continued-fraction terms " .. cf_total)
print("highest " .. frac_text(high) .. " from " .. high_text)
print("lowest " .. frac_text(low) .. " from " .. low_text)
print("checksum " .. checksum)
