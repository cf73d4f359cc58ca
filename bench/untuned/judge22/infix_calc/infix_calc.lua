-- An infix calculator: random expressions written out as text, read back
-- into tokens, turned to postfix by the shunting-yard method and evaluated
-- on a stack of numbers.

local OPS = {"+", "-", "*", "/"}
local COUNT = 60000

local function next_seed(seed) return (seed * 16807) % 2147483647 end

-- A random expression of at most 2^depth numbers from 1 to 20.
local function gen_expr(seed, depth)
  local s = next_seed(seed)
  if depth == 0 or s % 5 == 0 then
    s = next_seed(s)
    return string.format("%d", 1 + s % 20), s
  end
  local left, ls = gen_expr(s, depth - 1)
  s = next_seed(ls)
  local op = OPS[s % 4 + 1]
  local sep = (s % 3 == 0) and " " or ""
  local right, rs = gen_expr(s, depth - 1)
  local text = left .. sep .. op .. sep .. right
  s = next_seed(rs)
  if s % 3 == 0 then text = "(" .. text .. ")" end
  return text, s
end

local function is_digit(c) return c >= "0" and c <= "9" end

local function tokenize(s)
  local toks = {}
  local n = #s
  local i = 1
  while i <= n do
    local c = s:sub(i, i)
    if is_digit(c) then
      local v = 0
      while i <= n and is_digit(s:sub(i, i)) do
        v = v * 10 + (s:byte(i) - 48)
        i = i + 1
      end
      toks[#toks + 1] = {kind = "num", v = v + 0.0}
    else
      if c == "(" then
        toks[#toks + 1] = {kind = "open"}
      elseif c == ")" then
        toks[#toks + 1] = {kind = "close"}
      elseif c ~= " " then
        toks[#toks + 1] = {kind = "op", op = c}
      end
      i = i + 1
    end
  end
  return toks
end

local function prec(op)
  if op == "+" or op == "-" then return 1 else return 2 end
end

local function to_postfix(toks)
  local out, stack = {}, {}
  for _, t in ipairs(toks) do
    if t.kind == "num" then
      out[#out + 1] = t
    elseif t.kind == "open" then
      stack[#stack + 1] = "("
    elseif t.kind == "close" then
      while stack[#stack] ~= "(" do
        out[#out + 1] = {kind = "op", op = stack[#stack]}
        stack[#stack] = nil
      end
      stack[#stack] = nil
    else
      -- all four operators group to the left
      while #stack > 0 and stack[#stack] ~= "(" and prec(stack[#stack]) >= prec(t.op) do
        out[#out + 1] = {kind = "op", op = stack[#stack]}
        stack[#stack] = nil
      end
      stack[#stack + 1] = t.op
    end
  end
  while #stack > 0 do
    out[#out + 1] = {kind = "op", op = stack[#stack]}
    stack[#stack] = nil
  end
  return out
end

-- Division by (nearly) zero gives 0 rather than infinity.
local function apply(op, a, b)
  if op == "+" then return a + b
  elseif op == "-" then return a - b
  elseif op == "*" then return a * b
  elseif math.abs(b) < 0.000001 then return 0.0
  else return a / b end
end

local function evaluate(post)
  local vals, top = {}, 0
  for _, t in ipairs(post) do
    if t.kind == "num" then
      top = top + 1
      vals[top] = t.v
    else
      vals[top - 1] = apply(t.op, vals[top - 1], vals[top])
      top = top - 1
    end
  end
  return vals[1]
end

local function postfix_text(post)
  local parts = {}
  for i, t in ipairs(post) do
    parts[i] = t.kind == "num" and string.format("%d", t.v) or t.op
  end
  return table.concat(parts, " ")
end

local seed = 20270102
local sum, tokens, biggest, negatives = 0.0, 0, 0.0, 0
for k = 0, COUNT - 1 do
  local text
  text, seed = gen_expr(seed, 5)
  local toks = tokenize(text)
  local post = to_postfix(toks)
  local v = evaluate(post)
  if k < 6 then
    print(text)
    print("  => " .. postfix_text(post) .. " = " .. string.format("%.6f", v))
  end
  sum = sum + v
  tokens = tokens + #toks
  if math.abs(v) > math.abs(biggest) then biggest = v end
  if v < 0 then negatives = negatives + 1 end
end
print(string.format("expressions %d tokens %d negative %d", COUNT, tokens, negatives))
print(string.format("sum %.6f largest %.6f", sum, biggest))
