-- A tiny stack machine: assembles programs written as lines of text into
-- instruction records (resolving labels), then interprets them with a value
-- stack, a call stack and a few memory slots, printing what each outputs.

local function takes_label(op)
  return op == "jmp" or op == "jz" or op == "jnz" or op == "call"
end

local function trim(s) return (s:gsub("^%s+", ""):gsub("%s+$", "")) end

local function split_words(line)
  local words = {}
  for w in line:gmatch("[^ ]+") do words[#words + 1] = w end
  return words
end

-- Addresses count from 0, as the jump targets do.
local function assemble(lines)
  local labels = {}
  local raw = {}
  for i = 1, #lines do
    local line = trim(lines[i])
    if line:sub(-1) == ":" then
      labels[line:sub(1, -2)] = #raw
    elseif #line > 0 then
      raw[#raw + 1] = split_words(line)
    end
  end
  local code = {}
  for i = 1, #raw do
    local words = raw[i]
    local op = words[1]
    local arg = 0
    if #words >= 2 then
      if takes_label(op) then
        arg = labels[words[2]]
        if arg == nil then print("unknown label " .. words[2]); arg = 0 end
      else
        arg = tonumber(words[2])
      end
    end
    code[i] = { op = op, arg = arg }
  end
  return code
end

local function arith(op, a, b)
  if op == "add" then return a + b end
  if op == "sub" then return a - b end
  if op == "mul" then return a * b end
  if op == "div" then return math.floor(a / b) end
  if op == "mod" then return a % b end
  if op == "lt" then return a < b and 1 or 0 end
  if op == "gt" then return a > b and 1 or 0 end
  if op == "eq" then return a == b and 1 or 0 end
  print("unknown operation " .. op)
  return 0
end

-- The stacks are 1-based here: sp is the number of values held.
local function run(code)
  local stack, calls, mem = {}, {}, {}
  for i = 1, 16 do mem[i] = 0 end
  local sp, csp = 0, 0
  local out = {}
  local pc = 0
  local steps = 0
  local running = true
  while running do
    local ins = code[pc + 1]
    local op = ins.op
    pc = pc + 1
    steps = steps + 1
    if op == "push" then
      sp = sp + 1
      stack[sp] = ins.arg
    elseif op == "load" then
      sp = sp + 1
      stack[sp] = mem[ins.arg + 1]
    elseif op == "store" then
      mem[ins.arg + 1] = stack[sp]
      sp = sp - 1
    elseif op == "dup" then
      stack[sp + 1] = stack[sp]
      sp = sp + 1
    elseif op == "drop" then
      sp = sp - 1
    elseif op == "swap" then
      stack[sp], stack[sp - 1] = stack[sp - 1], stack[sp]
    elseif op == "over" then
      stack[sp + 1] = stack[sp - 1]
      sp = sp + 1
    elseif op == "jmp" then
      pc = ins.arg
    elseif op == "jz" then
      if stack[sp] == 0 then pc = ins.arg end
      sp = sp - 1
    elseif op == "jnz" then
      if stack[sp] ~= 0 then pc = ins.arg end
      sp = sp - 1
    elseif op == "call" then
      csp = csp + 1
      calls[csp] = pc
      pc = ins.arg
    elseif op == "ret" then
      pc = calls[csp]
      csp = csp - 1
    elseif op == "out" then
      out[#out + 1] = stack[sp]
      sp = sp - 1
    elseif op == "halt" then
      running = false
    else
      local b = stack[sp]
      local a = stack[sp - 1]
      sp = sp - 1
      stack[sp] = arith(op, a, b)
    end
  end
  return { out = out, steps = steps }
end

local function sum_of_squares(n)
  return {
    "push 0", "store 0", "push 0", "store 1",
    "loop:",
    "load 0", "push " .. n, "lt", "jz done",
    "load 0", "push 1", "add", "store 0",
    "load 1", "load 0", "dup", "mul", "add", "push 1000007", "mod", "store 1",
    "jmp loop",
    "done:",
    "load 1", "out", "halt"
  }
end

local function gcd_table(k)
  return {
    "push 0", "store 2", "push 1", "store 0",
    "outer:",
    "load 0", "push " .. (k + 1), "lt", "jz finish",
    "push 1", "store 1",
    "inner:",
    "load 1", "push " .. (k + 1), "lt", "jz next_i",
    "load 0", "load 1", "call gcd", "load 2", "add", "store 2",
    "load 1", "push 1", "add", "store 1",
    "jmp inner",
    "next_i:",
    "load 0", "push 1", "add", "store 0",
    "jmp outer",
    "finish:",
    "load 2", "out", "halt",
    "gcd:",
    "dup", "jz gcd_end", "swap", "over", "mod", "jmp gcd",
    "gcd_end:",
    "drop", "ret"
  }
end

local function prime_count(limit)
  return {
    "push 2", "store 0", "push 0", "store 2",
    "next_n:",
    "load 0", "push " .. limit, "lt", "jz finish",
    "push 2", "store 1",
    "try_d:",
    "load 1", "load 1", "mul", "load 0", "gt", "jnz is_prime",
    "load 0", "load 1", "mod", "jz not_prime",
    "load 1", "push 1", "add", "store 1",
    "jmp try_d",
    "is_prime:",
    "load 2", "push 1", "add", "store 2",
    "not_prime:",
    "load 0", "push 1", "add", "store 0",
    "jmp next_n",
    "finish:",
    "load 2", "out", "halt"
  }
end

local function fib_program(n)
  return {
    "push " .. n, "call fib", "out", "halt",
    "fib:",
    "dup", "push 2", "lt", "jnz fib_base",
    "dup", "push 1", "sub", "call fib",
    "swap", "push 2", "sub", "call fib",
    "add",
    "fib_base:",
    "ret"
  }
end

local function collatz_program(limit)
  return {
    "push 1", "store 0", "push 0", "store 3", "push 0", "store 4",
    "next_start:",
    "load 0", "push " .. limit, "lt", "jz finish",
    "load 0", "store 1", "push 0", "store 2",
    "step:",
    "load 1", "push 1", "gt", "jz chain_done",
    "load 1", "push 2", "mod", "jz even",
    "load 1", "push 3", "mul", "push 1", "add", "store 1",
    "jmp counted",
    "even:",
    "load 1", "push 2", "div", "store 1",
    "counted:",
    "load 2", "push 1", "add", "store 2",
    "jmp step",
    "chain_done:",
    "load 2", "load 3", "gt", "jz not_better",
    "load 2", "store 3", "load 0", "store 4",
    "not_better:",
    "load 0", "push 1", "add", "store 0",
    "jmp next_start",
    "finish:",
    "load 4", "out", "load 3", "out", "halt"
  }
end

local function show(name, lines)
  local code = assemble(lines)
  local result = run(code)
  local shown = {}
  for i = 1, #result.out do shown[i] = string.format("%d", result.out[i]) end
  print(string.format("%s: %d instructions, output [%s], %d steps", name, #code,
    table.concat(shown, " "), result.steps))
  return result.steps
end

local total = 0
total = total + show("sum of squares", sum_of_squares(30000))
total = total + show("gcd table", gcd_table(70))
total = total + show("prime count", prime_count(12000))
total = total + show("fibonacci", fib_program(20))
total = total + show("collatz", collatz_program(3000))
print(string.format("total steps %d", total))
