-- An assembler and a register machine: three small programs in an
-- assembly text (labels, registers r0 to r7, numbers) are assembled into
-- instructions and run; each prints what it wrote out, its step count and
-- its registers at the end.

local function collatz_source()
  return table.concat({
    "; total and longest Collatz chains of 1 .. 14999",
    "        set r0, 1",
    "        set r5, 0",
    "        set r6, 0",
    "        set r7, 0",
    "next:",
    "        mov r1, r0",
    "        set r2, 0",
    "loop:",
    "        jeq r1, 1, done",
    "        rem r4, r1, 2",
    "        jeq r4, 0, even",
    "        mul r1, r1, 3",
    "        add r1, r1, 1",
    "        jmp count",
    "even:",
    "        div r1, r1, 2",
    "count:",
    "        add r2, r2, 1",
    "        jmp loop",
    "done:",
    "        add r5, r5, r2",
    "        jlt r2, r6, skip   ; not longer than the best",
    "        jeq r2, r6, skip",
    "        mov r6, r2",
    "        mov r7, r0",
    "skip:",
    "        add r0, r0, 1",
    "        jlt r0, 15000, next",
    "        out r5",
    "        out r6",
    "        out r7",
    "        halt",
  }, "\n")
end

local function primes_source()
  return table.concat({
    "; primes below 40000 by trial division, and the sum of the last 100",
    "        set r0, 2          ; candidate",
    "        set r1, 0          ; count",
    "        set r7, 0          ; sum of the large ones",
    "cand:",
    "        set r2, 2          ; divisor",
    "try:",
    "        mul r3, r2, r2",
    "        jlt r0, r3, prime",
    "        rem r4, r0, r2",
    "        jeq r4, 0, composite",
    "        add r2, r2, 1",
    "        jmp try",
    "prime:",
    "        add r1, r1, 1",
    "        jlt r0, 39000, composite",
    "        add r7, r7, r0",
    "composite:",
    "        add r0, r0, 1",
    "        jlt r0, 40000, cand",
    "        out r1",
    "        out r7",
    "        halt",
  }, "\n")
end

local function gcd_source()
  return table.concat({
    "; sum of gcd(i, j) for 1 <= i, j < 200 by subtraction",
    "        set r0, 1",
    "        set r7, 0",
    "outer:",
    "        set r1, 1",
    "inner:",
    "        mov r2, r0",
    "        mov r3, r1",
    "euclid:",
    "        jeq r2, r3, found",
    "        jlt r2, r3, less",
    "        sub r2, r2, r3",
    "        jmp euclid",
    "less:",
    "        sub r3, r3, r2",
    "        jmp euclid",
    "found:",
    "        add r7, r7, r2",
    "        add r1, r1, 1",
    "        jlt r1, 200, inner",
    "        add r0, r0, 1",
    "        jlt r0, 200, outer",
    "        out r7",
    "        halt",
  }, "\n")
end

-- The words of one line: comments cut, commas read as blanks.
local function words_of(line)
  local cut = line:find(";", 1, true)
  if cut then line = line:sub(1, cut - 1) end
  local words = {}
  for w in line:gsub(",", " "):gmatch("%S+") do words[#words + 1] = w end
  return words
end

local function find_label(labels, name)
  local pc = labels[name]
  if pc == nil then
    print("unknown label " .. name)
    return 0
  end
  return pc
end

local function operand(word)
  if word:sub(1, 1) == "r" then return { reg = true, n = tonumber(word:sub(2)) } end
  return { reg = false, n = tonumber(word) }
end

local function register(word) return tonumber(word:sub(2)) end

local function instruction(w, labels)
  local op = w[1]
  if op == "set" or op == "mov" then
    return { op = op, d = register(w[2]), a = operand(w[3]) }
  elseif op == "add" or op == "sub" or op == "mul" or op == "div" or op == "rem" then
    return { op = op, d = register(w[2]), a = operand(w[3]), b = operand(w[4]) }
  elseif op == "jmp" then
    return { op = op, t = find_label(labels, w[2]) }
  elseif op == "jeq" or op == "jlt" then
    return { op = op, a = operand(w[2]), b = operand(w[3]), t = find_label(labels, w[4]) }
  elseif op == "out" then
    return { op = op, a = operand(w[2]) }
  end
  if op ~= "halt" then print("unknown instruction " .. op) end
  return { op = "halt" }
end

local function assemble(source)
  local lines = {}
  for line in (source .. "\n"):gmatch("(.-)\n") do lines[#lines + 1] = words_of(line) end
  -- First pass: where every label points.
  local labels, pc = {}, 0
  for _, w in ipairs(lines) do
    if #w > 0 then
      if w[1]:sub(-1) == ":" then
        labels[w[1]:sub(1, -2)] = pc
      else
        pc = pc + 1
      end
    end
  end
  -- Second pass: the instructions, numbered from 0 like the jumps.
  local code, n = {}, 0
  for _, w in ipairs(lines) do
    if #w > 0 and w[1]:sub(-1) ~= ":" then
      code[n] = instruction(w, labels)
      n = n + 1
    end
  end
  return code, n
end

local function value(regs, a)
  if a.reg then return regs[a.n + 1] end
  return a.n
end

local function run(name, source)
  local code, count = assemble(source)
  local regs = { 0, 0, 0, 0, 0, 0, 0, 0 }
  local out = {}
  local pc, steps = 0, 0
  while pc >= 0 do
    local ins = code[pc]
    local op = ins.op
    pc = pc + 1
    if op == "set" or op == "mov" then
      regs[ins.d + 1] = value(regs, ins.a)
    elseif op == "add" then
      regs[ins.d + 1] = value(regs, ins.a) + value(regs, ins.b)
    elseif op == "sub" then
      regs[ins.d + 1] = value(regs, ins.a) - value(regs, ins.b)
    elseif op == "mul" then
      regs[ins.d + 1] = value(regs, ins.a) * value(regs, ins.b)
    elseif op == "div" then
      regs[ins.d + 1] = math.floor(value(regs, ins.a) / value(regs, ins.b))
    elseif op == "rem" then
      regs[ins.d + 1] = value(regs, ins.a) % value(regs, ins.b)
    elseif op == "jmp" then
      pc = ins.t
    elseif op == "jeq" then
      if value(regs, ins.a) == value(regs, ins.b) then pc = ins.t end
    elseif op == "jlt" then
      if value(regs, ins.a) < value(regs, ins.b) then pc = ins.t end
    elseif op == "out" then
      out[#out + 1] = string.format("%d", value(regs, ins.a))
    else
      pc = -1
    end
    steps = steps + 1
  end
  local shown = {}
  for i = 1, 8 do shown[i] = string.format("%d", regs[i]) end
  print(string.format("%s: %d instructions, %d steps", name, count, steps))
  print("  out " .. table.concat(out, " "))
  print("  regs " .. table.concat(shown, " "))
end

run("collatz", collatz_source())
run("primes", primes_source())
run("gcd", gcd_source())
