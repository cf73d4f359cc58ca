-- A two-pass assembler for a toy machine with eight registers: made-up
-- source texts (labels, comments, mixed case, a typo now and then) are
-- read line by line, labels resolved, instructions encoded five numbers
-- each, and every program that assembles is run.

local OPS = {"mov", "add", "sub", "mul", "mod", "jmp", "jz", "jnz", "out", "halt"}
local ARITY = {2, 2, 2, 2, 2, 1, 2, 2, 1, 0}
local ARITH = {"add", "sub", "mul", "mod", "mov"}
local WRAP = 1000003
local PROGRAMS = 12000

local function next_seed(s) return (s * 16807) % 2147483647 end

local function wrap(v) return ((v % WRAP) + WRAP) % WRAP end

local function trim(s) return (s:gsub("^%s+", ""):gsub("%s+$", "")) end

local function split(s, sep)
  local parts = {}
  local from = 1
  while true do
    local i = string.find(s, sep, from, true)
    if not i then break end
    parts[#parts + 1] = s:sub(from, i - 1)
    from = i + #sep
  end
  parts[#parts + 1] = s:sub(from)
  return parts
end

-- One arithmetic line in one of several hand-written styles.
local function arith_line(seed)
  seed = next_seed(seed)
  local op = ARITH[seed % #ARITH + 1]
  seed = next_seed(seed)
  local dst = "r" .. string.format("%d", seed % 6)
  seed = next_seed(seed)
  local src = string.format("%d", 1 + seed % 99)
  if op == "mod" then
    src = string.format("%d", 2 + seed % 97)
  elseif seed % 3 == 0 then
    src = "r" .. string.format("%d", seed % 6)
  end
  seed = next_seed(seed)
  if seed % 7 == 0 then op = string.upper(op) end
  local line = "  " .. op .. " " .. dst .. ", " .. src
  if seed % 4 == 0 then line = "    " .. op .. "   " .. dst .. ",   " .. src end
  if seed % 5 == 0 then line = line .. "    ; " .. op .. " into " .. dst end
  return line, seed
end

local function gen_program(p, seed)
  local lines = {"; program " .. string.format("%d", p), "", "start:"}
  seed = next_seed(seed)
  local blocks = 3 + seed % 6
  for b = 0, blocks - 1 do
    seed = next_seed(seed)
    if seed % 10 < 5 then
      for _ = 1, 3 do
        local line
        line, seed = arith_line(seed)
        lines[#lines + 1] = line
      end
    else
      local label = string.format("loop_%d_%d", p, b)
      seed = next_seed(seed)
      lines[#lines + 1] = "  mov r6, " .. string.format("%d", 20 + seed % 80)
      lines[#lines + 1] = label .. ":"
      for _ = 1, 2 do
        local line
        line, seed = arith_line(seed)
        lines[#lines + 1] = line
      end
      lines[#lines + 1] = "  sub r6, 1"
      lines[#lines + 1] = "  jnz r6, " .. label
    end
    seed = next_seed(seed)
    if seed % 3 == 0 then lines[#lines + 1] = "  out r" .. string.format("%d", seed % 6) end
  end
  lines[#lines + 1] = "  jz r7, done"
  lines[#lines + 1] = "  out r7"
  lines[#lines + 1] = "done:"
  lines[#lines + 1] = "  out r0"
  lines[#lines + 1] = "  HALT"
  -- Now and then a slip of the pen.
  seed = next_seed(seed)
  local slip = seed % 40
  if slip == 0 then
    lines[4] = "  ad r1, 2"
  elseif slip == 1 then
    lines[#lines + 1] = "  jmp finish"
  elseif slip == 2 then
    lines[#lines + 1] = "  add 4, r1"
  elseif slip == 3 then
    lines[#lines + 1] = "  out"
  end
  return table.concat(lines, "\n"), seed
end

local function all_digits(t)
  return #t > 0 and t:find("^%d+$") ~= nil
end

local function parse_operand(t)
  if #t == 0 then return {kind = "bad"} end
  if t:sub(1, 1) == "r" then
    local rest = t:sub(2)
    if all_digits(rest) then
      local n = tonumber(rest)
      if n < 8 then return {kind = "reg", value = n} end
    end
    return {kind = "bad"}
  end
  if all_digits(t) then return {kind = "imm", value = tonumber(t)} end
  return {kind = "label", name = t}
end

local function op_index(name)
  for i = 1, #OPS do
    if OPS[i] == name then return i - 1 end
  end
  return -1
end

local function find_symbol(symbols, name)
  for i = 1, #symbols do
    if symbols[i].name == name then return symbols[i].addr end
  end
  return -1
end

-- Operand to kind, value: 0 none, 1 register, 2 number; -1 kind on error.
local function encode(operand, symbols)
  if operand.kind == "reg" then return 1, operand.value end
  if operand.kind == "imm" then return 2, operand.value end
  if operand.kind == "label" then
    local addr = find_symbol(symbols, operand.name)
    if addr < 0 then return -1, 0 end
    return 2, addr
  end
  return -1, 0
end

-- Gives the code, or nil and the error text.
local function assemble(source)
  local lines = split(source, "\n")
  local symbols, instrs, operands = {}, {}, {}
  for i = 1, #lines do
    local line = lines[i]
    local semi = string.find(line, ";", 1, true)
    if semi then line = line:sub(1, semi - 1) end
    line = trim(line)
    if #line > 0 then
      if line:sub(-1) == ":" then
        symbols[#symbols + 1] = {name = line:sub(1, -2), addr = #instrs}
      else
        local sp = string.find(line, " ", 1, true)
        local name, rest = line, ""
        if sp then
          name = line:sub(1, sp - 1)
          rest = trim(line:sub(sp + 1))
        end
        local op = op_index(string.lower(name))
        if op < 0 then return nil, "unknown instruction " .. name end
        local parts = {}
        if #rest > 0 then parts = split(rest, ",") end
        if #parts ~= ARITY[op + 1] then return nil, "wrong operand count for " .. name end
        instrs[#instrs + 1] = {op = op, args = #parts}
        for k = 1, #parts do
          operands[#operands + 1] = parse_operand(trim(parts[k]))
        end
        for _ = #parts + 1, 2 do
          operands[#operands + 1] = {kind = "bad"}
        end
      end
    end
  end
  local code = {}
  for i = 0, #instrs - 1 do
    local ins = instrs[i + 1]
    local a, b = operands[i * 2 + 1], operands[i * 2 + 2]
    local ak, av, bk, bv = 0, 0, 0, 0
    if ins.args >= 1 then ak, av = encode(a, symbols) end
    if ins.args >= 2 then bk, bv = encode(b, symbols) end
    if ak < 0 or bk < 0 then return nil, string.format("bad operand in instruction %d", i) end
    if ins.op ~= 5 and ins.args >= 1 and a.kind ~= "reg" then
      return nil, string.format("needs a register in instruction %d", i)
    end
    code[#code + 1] = ins.op
    code[#code + 1] = ak
    code[#code + 1] = av
    code[#code + 1] = bk
    code[#code + 1] = bv
  end
  return code, ""
end

-- Gives the sum of outputs, how many and the steps.
local function run(code, limit)
  local regs = {[0] = 0, 0, 0, 0, 0, 0, 0, 0}
  local n = #code / 5
  local pc, steps, outs, count = 0, 0, 0, 0
  while pc < n do
    if steps >= limit then pc = n end
    local base = pc * 5 + 1
    local op = code[base]
    local av = code[base + 2]
    local bv = code[base + 4]
    if code[base + 3] == 1 then bv = regs[bv] end
    pc = pc + 1
    if op == 0 then
      regs[av] = bv
    elseif op == 1 then
      regs[av] = wrap(regs[av] + bv)
    elseif op == 2 then
      regs[av] = wrap(regs[av] - bv)
    elseif op == 3 then
      regs[av] = wrap(regs[av] * bv)
    elseif op == 4 then
      if bv > 0 then regs[av] = regs[av] % bv end
    elseif op == 5 then
      pc = av
    elseif op == 6 then
      if regs[av] == 0 then pc = bv end
    elseif op == 7 then
      if regs[av] ~= 0 then pc = bv end
    elseif op == 8 then
      outs = (outs + regs[av]) % WRAP
      count = count + 1
    else
      pc = n
    end
    steps = steps + 1
  end
  return outs, count, steps
end

local seed = 4242
local ok_count, failed, total_lines, total_words, total_out, total_steps, code_check = 0, 0, 0, 0, 0, 0, 0
for p = 0, PROGRAMS - 1 do
  local source
  source, seed = gen_program(p, seed)
  total_lines = total_lines + #split(source, "\n")
  local code, err = assemble(source)
  if not code then
    failed = failed + 1
    if failed <= 20 then print(string.format("program %d: %s", p, err)) end
  else
    ok_count = ok_count + 1
    total_words = total_words + #code
    for i = 1, #code do
      code_check = (code_check * 7 + code[i] + 1) % WRAP
    end
    local outs, count, steps = run(code, 100000)
    total_out = (total_out + outs) % WRAP
    total_steps = total_steps + steps
    if p % 500 == 0 then
      print(string.format("program %d: %d words, %d outputs summing to %d, %d steps", p, #code, count, outs, steps))
    end
  end
end
print(string.format("assembled %d, refused %d, source lines %d, code words %d", ok_count, failed, total_lines, total_words))
print(string.format("code check %d, outputs %d, steps %d", code_check, total_out, total_steps))
