-- A 16 x 16 bit array multiplier built from logic gates, simulated gate
-- by gate on random operands. Counts how often each kind of gate switches.

local WIDTH = 16
local VECTORS = 24000

local KIND = { input = 1, ["and"] = 2, ["or"] = 3, xor = 4, ["not"] = 5 }
local KIND_NAMES = { "input", "and", "or", "xor", "not" }

-- Gates are numbered from 0, as wires.
local function new_circuit()
  return { gates = {}, n = 0 }
end

local function add(c, op, a, b)
  local id = c.n
  c.gates[id] = { op = op, a = a, b = b }
  c.n = id + 1
  return id
end

local function full_adder(c, a, b, cin)
  local x = add(c, "xor", a, b)
  local s = add(c, "xor", x, cin)
  local g = add(c, "and", a, b)
  local p = add(c, "and", x, cin)
  local cout = add(c, "or", g, p)
  return s, cout
end

local function build_multiplier(w)
  local c = new_circuit()
  for i = 0, 2 * w - 1 do add(c, "input", i) end
  local inv = add(c, "not", 0)
  local zero = add(c, "and", 0, inv)
  local product = {}
  local acc = {}
  for j = 0, w - 1 do acc[j] = add(c, "and", j, w) end
  product[#product + 1] = acc[0]
  local row_carry = zero
  for i = 1, w - 1 do
    local nxt = {}
    local carry = zero
    for j = 0, w - 1 do
      local pp = add(c, "and", j, w + i)
      local high
      if j < w - 1 then high = acc[j + 1] else high = row_carry end
      nxt[j], carry = full_adder(c, pp, high, carry)
    end
    product[#product + 1] = nxt[0]
    acc = nxt
    row_carry = carry
  end
  for j = 1, w - 1 do product[#product + 1] = acc[j] end
  product[#product + 1] = row_carry
  return c, product
end

local function depths(c)
  local d = {}
  for i = 0, c.n - 1 do
    local g = c.gates[i]
    if g.op == "input" then d[i] = 0
    elseif g.op == "not" then d[i] = 1 + d[g.a]
    else d[i] = 1 + math.max(d[g.a], d[g.b]) end
  end
  return d
end

local function evaluate(c, bits, vals)
  local gates = c.gates
  for i = 0, c.n - 1 do
    local g = gates[i]
    local op = g.op
    local v
    if op == "input" then v = bits[g.a]
    elseif op == "and" then v = vals[g.a] * vals[g.b]
    elseif op == "or" then v = vals[g.a] + vals[g.b] - vals[g.a] * vals[g.b]
    elseif op == "xor" then v = (vals[g.a] + vals[g.b]) % 2
    else v = 1 - vals[g.a] end
    vals[i] = v
  end
end

local function to_bits(a, b, w)
  local bits = {}
  local x = a
  for i = 0, w - 1 do bits[i] = x % 2; x = math.floor(x / 2) end
  x = b
  for i = w, 2 * w - 1 do bits[i] = x % 2; x = math.floor(x / 2) end
  return bits
end

local function read_number(vals, wires)
  local total, weight = 0, 1
  for i = 1, #wires do
    total = total + vals[wires[i]] * weight
    weight = weight * 2
  end
  return total
end

local function ones(vals, wires)
  local n = 0
  for i = 1, #wires do if vals[wires[i]] == 1 then n = n + 1 end end
  return n
end

local c, product = build_multiplier(WIDTH)
local kinds = {}
local kind_count = { 0, 0, 0, 0, 0 }
for i = 0, c.n - 1 do
  kinds[i] = KIND[c.gates[i].op]
  kind_count[kinds[i]] = kind_count[kinds[i]] + 1
end
print(string.format("gates: %d, product wires: %d", c.n, #product))
for k = 1, 5 do print(string.format("  %s: %d", KIND_NAMES[k], kind_count[k])) end
local d = depths(c)
local parts = {}
local deepest = 0
for i = 1, #product do parts[#parts + 1] = tostring(d[product[i]]) end
for i = 0, c.n - 1 do if d[i] > deepest then deepest = d[i] end end
print("depth of product bits: " .. table.concat(parts, " "))
print(string.format("deepest gate: %d", deepest))

local seed = 20270103
local vals, prev = {}, {}
for i = 0, c.n - 1 do vals[i] = 0 end
local toggles = { 0, 0, 0, 0, 0 }
local weights = {}
for h = 0, 2 * WIDTH do weights[h] = 0 end
local wrong, checksum = 0, 0
for v = 0, VECTORS - 1 do
  seed = (seed * 16807) % 2147483647
  local a = seed % 65536
  seed = (seed * 16807) % 2147483647
  local b = seed % 65536
  if v % 97 == 0 then a = 65535 end
  if v % 89 == 0 then b = 0 end
  for i = 0, c.n - 1 do prev[i] = vals[i] end
  evaluate(c, to_bits(a, b, WIDTH), vals)
  for i = 0, c.n - 1 do
    if vals[i] ~= prev[i] then
      local k = kinds[i]
      toggles[k] = toggles[k] + 1
    end
  end
  local p = read_number(vals, product)
  if p ~= a * b then wrong = wrong + 1 end
  checksum = (checksum + p) % 1000000007
  local h = ones(vals, product)
  weights[h] = weights[h] + 1
  if v % 2400 == 0 then
    print(string.format("vector %d: %d * %d = %d", v, a, b, p))
  end
end
print(string.format("vectors: %d, wrong products: %d, checksum: %d", VECTORS, wrong, checksum))
local all = 0
for k = 1, 5 do
  print(string.format("switches of %s gates: %d", KIND_NAMES[k], toggles[k]))
  all = all + toggles[k]
end
print(string.format("switches per vector: %.3f", all / VECTORS))
for h = 0, 2 * WIDTH do
  if weights[h] > 0 then print(string.format("products with %d one bits: %d", h, weights[h])) end
end
