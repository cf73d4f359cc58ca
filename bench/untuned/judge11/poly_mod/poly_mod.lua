-- Polynomial arithmetic modulo a prime: pseudo-random polynomials are added,
-- multiplied, differentiated, divided by a monic polynomial and evaluated,
-- and a few checksums of the results are printed.

local P = 10007

-- A small multiplicative generator (Park-Miller); the state stays below 2^31.
local function next_seed(s) return (s * 16807) % 2147483647 end

-- Drops the zero coefficients at the top, keeping at least one.
local function trim(cs)
  while #cs > 1 and cs[#cs] == 0 do cs[#cs] = nil end
  return cs
end

local function poly(name, coef) return { name = name, coef = coef } end

local function degree(p) return #p.coef - 1 end

local function poly_add(a, b)
  local n = math.max(#a.coef, #b.coef)
  local out = {}
  for i = 1, n do
    out[i] = ((a.coef[i] or 0) + (b.coef[i] or 0)) % P
  end
  return poly(a.name .. "+" .. b.name, trim(out))
end

local function poly_scale(a, k)
  local out = {}
  for i, c in ipairs(a.coef) do out[i] = (c * k) % P end
  return poly(k .. "*" .. a.name, trim(out))
end

local function poly_mul(a, b)
  local la, lb = #a.coef, #b.coef
  local out = {}
  for k = 1, la + lb - 1 do out[k] = 0 end
  for i = 1, la do
    local ai = a.coef[i]
    if ai ~= 0 then
      for j = 1, lb do
        local k = i + j - 1
        out[k] = (out[k] + ai * b.coef[j]) % P
      end
    end
  end
  return poly(a.name .. "*" .. b.name, trim(out))
end

local function derivative(a)
  local out = {}
  for i = 2, #a.coef do out[i - 1] = (a.coef[i] * (i - 1)) % P end
  if #out == 0 then out[1] = 0 end
  return poly(a.name .. "'", trim(out))
end

-- Remainder of a divided by a monic polynomial m (its top coefficient is 1).
local function poly_rem(a, m)
  local r = {}
  for i, c in ipairs(a.coef) do r[i] = c end
  local dm = degree(m)
  for top = #r - 1, dm, -1 do
    local lead = r[top + 1]
    if lead ~= 0 then
      local shift = top - dm
      for j = 0, dm do
        local k = shift + j + 1
        r[k] = (r[k] + (P - lead) * m.coef[j + 1]) % P
      end
    end
  end
  local keep = {}
  for i = 1, math.min(dm, #r) do keep[i] = r[i] end
  if #keep == 0 then keep[1] = 0 end
  return poly(a.name .. " mod " .. m.name, trim(keep))
end

-- Horner's rule.
local function eval_at(a, x)
  local acc = 0
  for i = #a.coef, 1, -1 do acc = (acc * x + a.coef[i]) % P end
  return acc
end

local function show_poly(a)
  local parts = {}
  for i = #a.coef - 1, 0, -1 do
    local c = a.coef[i + 1]
    if c ~= 0 then
      if i == 0 then parts[#parts + 1] = tostring(c)
      elseif i == 1 then parts[#parts + 1] = c .. "x"
      else parts[#parts + 1] = c .. "x^" .. i end
    end
  end
  if #parts == 0 then return "0" end
  return table.concat(parts, " + ")
end

-- Builds a polynomial of the given degree from the generator; answers the
-- polynomial and the generator's next state.
local function random_poly(name, deg, seed, monic)
  local s = seed
  local cs = {}
  for i = 1, deg + 1 do
    s = next_seed(s)
    cs[i] = s % P
  end
  if monic then cs[deg + 1] = 1 end
  if cs[deg + 1] == 0 then cs[deg + 1] = 1 end
  return poly(name, cs), s
end

local rounds = 5000
local seed = 12345
local sum_eval, sum_deg, sum_rem, zero_rems, longest_name = 0, 0, 0, 0, 0
for r = 0, rounds - 1 do
  local a, b, m
  a, seed = random_poly("a", 10 + r % 9, seed, false)
  b, seed = random_poly("b", 8 + r % 7, seed, false)
  m, seed = random_poly("m", 3 + r % 5, seed, true)
  local prod = poly_mul(a, b)
  local both = poly_add(poly_scale(a, 3), derivative(prod))
  local sq = poly_mul(both, both)
  local rem = poly_rem(sq, m)
  sum_deg = (sum_deg + degree(sq) + degree(rem)) % 1000000007
  for x = 1, 5 do
    sum_eval = (sum_eval * 31 + eval_at(sq, x * 17 + r)) % 1000003
  end
  -- Reducing the remainder plus a multiple of m again gives the same value.
  local again = poly_rem(poly_add(rem, poly_mul(m, b)), m)
  if eval_at(again, 7) ~= eval_at(rem, 7) then print("mismatch at round " .. r) end
  sum_rem = (sum_rem + eval_at(rem, r % 101)) % 1000003
  if degree(rem) == 0 and rem.coef[1] == 0 then zero_rems = zero_rems + 1 end
  longest_name = math.max(longest_name, #rem.name)
end
local small = poly_mul(poly("u", {1, 1}), poly("v", {P - 1, 0, 2}))
print("polynomials: " .. rounds .. " rounds")
print("evaluation checksum: " .. sum_eval)
print("degree sum: " .. sum_deg .. ", remainder checksum: " .. sum_rem .. ", zero remainders: " .. zero_rems)
print("longest name: " .. longest_name .. ", sample: " .. show_poly(small))
