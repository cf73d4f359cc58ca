-- Random arithmetic expressions over two unknowns, x and y, built from
-- seeds by a small random generator and evaluated by a recursive walk at
-- a grid of points, all arithmetic modulo a prime; each expression prints
-- its size, depth and the sum of its values over the grid. The three
-- levels at the top are always operators.
local function fmt(x) return string.format("%d", x) end

local NUM, X, Y, ADD, SUB, MUL, PICK = 1, 2, 3, 4, 5, 6, 7
local M = 10007

local function next_seed(s) return (s * 48271) % 2147483647 end

local function addm(a, b) return (a + b) % M end
local function subm(a, b) return (a - b + M) % M end
local function mulm(a, b) return (a * b) % M end

-- An expression at most d deep drawn from seed s; a child's seed is drawn
-- from its parent's, so the same seed always gives the same expression.
local function build(s, d)
  local t = next_seed(s)
  local k = t % 10
  if d == 0 or (k < 3 and d < 7) then
    if k == 0 then return {X} elseif k == 1 then return {Y} else return {NUM, t % 50} end
  end
  local a = build(next_seed(t + 1), d - 1)
  local b = build(next_seed(t + 2), d - 1)
  if k < 5 then return {ADD, a, b} end
  if k < 7 then return {SUB, a, b} end
  if k < 9 then return {MUL, a, b} end
  return {PICK, build(next_seed(t + 3), d - 1), a, b}
end

local function eval(e, x, y)
  local tag = e[1]
  if tag == NUM then return e[2]
  elseif tag == X then return x
  elseif tag == Y then return y
  elseif tag == ADD then return addm(eval(e[2], x, y), eval(e[3], x, y))
  elseif tag == SUB then return subm(eval(e[2], x, y), eval(e[3], x, y))
  elseif tag == MUL then return mulm(eval(e[2], x, y), eval(e[3], x, y))
  else
    if eval(e[2], x, y) % 2 == 0 then return eval(e[3], x, y) else return eval(e[4], x, y) end
  end
end

local function size(e)
  local tag = e[1]
  if tag == ADD or tag == SUB or tag == MUL then return 1 + size(e[2]) + size(e[3])
  elseif tag == PICK then return 1 + size(e[2]) + size(e[3]) + size(e[4])
  else return 1 end
end

local function deeper(a, b) if a > b then return a else return b end end

local function depth(e)
  local tag = e[1]
  if tag == ADD or tag == SUB or tag == MUL then return 1 + deeper(depth(e[2]), depth(e[3]))
  elseif tag == PICK then return 1 + deeper(depth(e[2]), deeper(depth(e[3]), depth(e[4])))
  else return 0 end
end

local seed = 2024
local grand = 0
local nodes = 0
for n = 1, 200 do
  seed = next_seed(seed)
  local e = build(seed, 9)
  local total = 0
  for x = 0, 29 do
    for y = 0, 29 do
      total = (total + eval(e, x * 37 + 1, y * 53 + 2)) % 1000000007
    end
  end
  nodes = nodes + size(e)
  grand = (grand + total) % 1000000007
  print("expression " .. fmt(n) .. ": size " .. fmt(size(e)) .. ", depth " .. fmt(depth(e)) .. ", sum " .. fmt(total))
end
print("nodes " .. fmt(nodes) .. ", grand sum " .. fmt(grand))
