-- Chains: linked lists made of tables, taken apart by their fields; the
-- Takeuchi function on list lengths, whose result is a list's length.
local size = 200

local function make(n)
  if n == 0 then return false end
  return {value = n, rest = make(n - 1)}
end

local function rest(c)
  if c then return c.rest end
  return c
end

local function is_shorter(x, y)
  if y then
    if x then return is_shorter(x.rest, y.rest) end
    return true
  end
  return false
end

local function count(c)
  if c then return 1 + count(c.rest) end
  return 0
end

local function tak(x, y, z)
  if is_shorter(y, x) then
    return tak(tak(rest(x), y, z), tak(rest(y), z, x), tak(rest(z), x, y))
  end
  return z
end

local total = 0
for _ = 1, size do total = total + count(tak(make(15), make(10), make(6))) end
print("length " .. total)
