-- LZ77 over a made-up text: each position looks back through a sliding
-- window for the longest earlier copy; the tokens are either a literal
-- character or a (distance, length) reference. Every packing is unpacked
-- again and checked against the original.

local function next_seed(s) return (s * 48271) % 2147483647 end

-- The text as a list of one-character strings, and the seed after it.
local function make_text(words, count, seed)
  local chars = {}
  local s = seed
  local in_sentence = 0
  for _ = 1, count do
    s = next_seed(s)
    local w = words[s % #words + 1]
    for j = 1, #w do chars[#chars + 1] = w:sub(j, j) end
    in_sentence = in_sentence + 1
    s = next_seed(s)
    if in_sentence > 4 and s % 7 == 0 then
      chars[#chars + 1] = "."
      in_sentence = 0
    elseif s % 11 == 0 then
      chars[#chars + 1] = ","
    end
    chars[#chars + 1] = " "
  end
  return chars, s
end

-- The longest match for pos (1-based) within the window: length, distance.
local function longest(chars, pos, window, max_len)
  local n = #chars
  local from = pos - window
  if from < 1 then from = 1 end
  local best_len, best_dist = 0, 0
  for cand = from, pos - 1 do
    local l = 0
    while l < max_len and pos + l <= n and chars[cand + l] == chars[pos + l] do
      l = l + 1
    end
    if l > best_len then
      best_len = l
      best_dist = pos - cand
    end
  end
  return best_len, best_dist
end

local function pack(chars, window, max_len)
  local tokens = {}
  local pos = 1
  while pos <= #chars do
    local l, d = longest(chars, pos, window, max_len)
    if l >= 3 then
      tokens[#tokens + 1] = { kind = "ref", dist = d, len = l }
      pos = pos + l
    else
      tokens[#tokens + 1] = { kind = "lit", char = chars[pos] }
      pos = pos + 1
    end
  end
  return tokens
end

local function unpack_tokens(tokens)
  local out = {}
  for _, t in ipairs(tokens) do
    if t.kind == "lit" then
      out[#out + 1] = t.char
    else
      for _ = 1, t.len do out[#out + 1] = out[#out + 1 - t.dist] end
    end
  end
  return out
end

local function same_chars(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do
    if a[i] ~= b[i] then return false end
  end
  return true
end

local function report(chars, window, max_len)
  local tokens = pack(chars, window, max_len)
  local lits, refs, covered, longest_ref, check = 0, 0, 0, 0, 0
  for _, t in ipairs(tokens) do
    if t.kind == "lit" then
      lits = lits + 1
    else
      refs = refs + 1
      covered = covered + t.len
      if t.len > longest_ref then longest_ref = t.len end
      check = (check * 31 + t.dist * 64 + t.len) % 1000003
    end
  end
  local bits = lits * 9 + refs * 17
  local back = unpack_tokens(tokens)
  local verdict = "mismatch"
  if same_chars(back, chars) then verdict = "ok" end
  print(string.format("window %d max %d: %d tokens, %d literals, %d refs covering %d, longest %d", window, max_len, #tokens, lits, refs, covered, longest_ref))
  print(string.format("  packed %d bytes from %d, ratio %.4f, check %d, unpacked %s", math.ceil(bits / 8), #chars, bits / 8 / #chars, check, verdict))
end

local words = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then", "runs",
                "into", "a", "forest", "where", "old", "trees", "whisper", "about", "rain", "river", "stone",
                "light", "morning", "evening", "bread", "market", "window", "letter", "garden" }
local chars = make_text(words, 7000, 7919)
print(string.format("text of %d characters", #chars))
print(table.concat(chars, "", 1, 60))
report(chars, 128, 24)
report(chars, 512, 32)
report(chars, 2048, 48)
report(chars, 8192, 64)
