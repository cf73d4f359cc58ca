-- Huffman coding: writes a few texts from a small vocabulary, builds a
-- code for each from its letter counts, packs the text into bytes with
-- that code and decodes the bytes again to check the round trip.

local function next_rand(s) return (s * 48271) % 2147483647 end

local words = {
  "the", "of", "and", "to", "in", "a", "is", "that", "for", "it",
  "as", "was", "with", "be", "by", "on", "not", "he", "this", "are",
  "or", "his", "from", "at", "which", "but", "have", "an", "had", "they",
  "you", "were", "their", "one", "all", "we", "can", "her", "has", "there",
  "quick", "zephyr", "jumps", "over", "lazy", "vexing", "boxes", "quartz",
}

local alphabet = "abcdefghijklmnopqrstuvwxyz .,\n"

-- A text of n words; the skew favours the words near the front.
local function make_text(seed, n, spread)
  local s = seed
  local parts = {}
  for _ = 1, n do
    s = next_rand(s)
    local i = s % spread
    s = next_rand(s)
    local j = s % (i + 1)
    parts[#parts + 1] = words[j + 1]
    s = next_rand(s)
    local k = s % 20
    if k == 0 then
      parts[#parts + 1] = ". "
    elseif k == 1 then
      parts[#parts + 1] = ", "
    elseif k == 2 then
      parts[#parts + 1] = "\n"
    else
      parts[#parts + 1] = " "
    end
  end
  return table.concat(parts)
end

-- Trees are leaves {sym = i} or nodes {left = a, right = b}.
local function build_tree(counts)
  local pool = {}
  for i = 1, #counts do
    if counts[i] > 0 then
      pool[#pool + 1] = { weight = counts[i], id = i - 1, tree = { sym = i - 1 } }
    end
  end
  local next_id = #counts
  while #pool > 1 do
    -- Take the two lightest; ties go to the smaller id.
    local function take()
      local best = 1
      for i = 2, #pool do
        local a, b = pool[i], pool[best]
        if a.weight < b.weight or (a.weight == b.weight and a.id < b.id) then
          best = i
        end
      end
      local e = pool[best]
      table.remove(pool, best)
      return e
    end
    local a = take()
    local b = take()
    pool[#pool + 1] = { weight = a.weight + b.weight, id = next_id,
                        tree = { left = a.tree, right = b.tree } }
    next_id = next_id + 1
  end
  return pool[1].tree
end

local function assign_codes(tree, prefix, codes)
  if tree.sym then
    if #prefix == 0 then prefix = { 0 } end
    codes[tree.sym + 1] = prefix
  else
    local l, r = {}, {}
    for i = 1, #prefix do l[i] = prefix[i]; r[i] = prefix[i] end
    l[#l + 1] = 0
    r[#r + 1] = 1
    assign_codes(tree.left, l, codes)
    assign_codes(tree.right, r, codes)
  end
end

local function code_text(bits)
  local t = {}
  for i = 1, #bits do t[i] = tostring(bits[i]) end
  return table.concat(t)
end

local function sym_name(i)
  local c = alphabet:sub(i + 1, i + 1)
  if c == " " then return "SP" end
  if c == "\n" then return "NL" end
  return c
end

local function run(label, seed, n, spread)
  local text = make_text(seed, n, spread)
  local index = {}
  for i = 1, #alphabet do index[alphabet:sub(i, i)] = i - 1 end
  local nsym = #alphabet
  local counts = {}
  for i = 1, nsym do counts[i] = 0 end
  local syms = {}
  for i = 1, #text do
    local k = index[text:sub(i, i)]
    syms[i] = k
    counts[k + 1] = counts[k + 1] + 1
  end
  local tree = build_tree(counts)
  local codes = {}
  assign_codes(tree, {}, codes)

  -- Pack the bits, high bit first, into bytes.
  local bytes = {}
  local acc, nbits, total = 0, 0, 0
  for i = 1, #syms do
    local code = codes[syms[i] + 1]
    for j = 1, #code do
      acc = acc * 2 + code[j]
      nbits = nbits + 1
      total = total + 1
      if nbits == 8 then
        bytes[#bytes + 1] = acc
        acc, nbits = 0, 0
      end
    end
  end
  if nbits > 0 then
    for _ = nbits + 1, 8 do acc = acc * 2 end
    bytes[#bytes + 1] = acc
  end
  local check = 0
  for i = 1, #bytes do check = (check * 31 + bytes[i]) % 1000000007 end

  -- Decode exactly `total` bits by walking the tree.
  local node = tree
  local decoded = {}
  local seen = 0
  for i = 1, #bytes do
    local b = bytes[i]
    local weight = 128
    while weight >= 1 and seen < total do
      local bit = math.floor(b / weight) % 2
      weight = math.floor(weight / 2)
      seen = seen + 1
      if bit == 0 then node = node.left else node = node.right end
      if node.sym then
        decoded[#decoded + 1] = node.sym
        node = tree
      end
    end
  end
  local wrong = 0
  if #decoded ~= #syms then wrong = -1 else
    for i = 1, #syms do
      if decoded[i] ~= syms[i] then wrong = wrong + 1 end
    end
  end

  local used = 0
  for i = 1, nsym do
    if counts[i] > 0 then used = used + 1 end
  end
  print(string.format("== %s: %d chars, %d symbols", label, #syms, used))
  local line = {}
  for i = 1, nsym do
    if counts[i] > 0 then
      line[#line + 1] = sym_name(i - 1) .. "=" .. counts[i] .. ":" .. code_text(codes[i])
      if #line == 6 then
        print("  " .. table.concat(line, " "))
        line = {}
      end
    end
  end
  if #line > 0 then print("  " .. table.concat(line, " ")) end
  local plain = #syms * 8
  print(string.format("  bits %d, bytes %d, plain %d, saved %d per mille", total, #bytes, plain,
    math.floor((plain - total) * 1000 / plain)))
  print(string.format("  checksum %d, decoded %d, mismatches %d", check, #decoded, wrong))
end

run("skewed", 12345, 60000, 12)
run("middle", 777, 60000, 30)
run("broad", 2024, 60000, 48)
run("short", 99, 300, 48)
