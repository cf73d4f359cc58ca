-- Fills and fully justifies generated paragraphs of made-up words to several line
-- widths: words go on a line while they fit, and the spare room is spread over the
-- gaps, left gaps first. Also finds the least ragged breaks by dynamic programming,
-- and prints a sample paragraph and figures for each width.

local PARAGRAPHS = 2000
local SYLLABLES = { "ka", "lo", "mi", "ten", "ra", "su", "vel", "on", "dar", "is",
  "pe", "qua", "ri", "no", "ha", "zu", "ex", "ma", "to", "le" }
local seed = 99991

local function rand_int(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function make_paragraphs()
  local paras = {}
  for p = 1, PARAGRAPHS do
    local words = {}
    local count = 20 + rand_int(100)
    local capital = true
    for w = 1, count do
      local r = rand_int(10)
      local parts = 1
      if r >= 3 then parts = 2 end
      if r >= 7 then parts = 3 end
      if r == 9 then parts = 4 end
      local word = ""
      for s = 1, parts do
        word = word .. SYLLABLES[rand_int(#SYLLABLES) + 1]
      end
      if capital then
        word = string.upper(word:sub(1, 1)) .. word:sub(2)
        capital = false
      end
      local q = rand_int(20)
      if w == count or q == 0 then
        word = word .. "."
        capital = true
      elseif q < 3 then
        word = word .. ","
      end
      words[#words + 1] = word
    end
    paras[#paras + 1] = words
  end
  return paras
end

-- Lays out one paragraph; answers its lines and figures about them.
local function justify(words, width, stats)
  local lines = {}
  local i = 1
  local n = #words
  while i <= n do
    local j = i
    local used = #words[i]
    while j + 1 <= n and used + 1 + #words[j + 1] <= width do
      j = j + 1
      used = used + 1 + #words[j]
    end
    local gaps = j - i
    local line = words[i]
    local col = #words[i]
    stats.check = (stats.check * 31 + 1) % 1000003
    if j == n or gaps == 0 then
      for k = i + 1, j do
        line = line .. " " .. words[k]
        stats.check = (stats.check * 31 + col + 2) % 1000003
        col = col + 1 + #words[k]
      end
    else
      local letters = used - gaps
      local spaces = width - letters
      local base = math.floor(spaces / gaps)
      local extra = spaces % gaps
      for k = i + 1, j do
        local gap = base
        if k - i <= extra then gap = base + 1 end
        if gap > stats.widest then stats.widest = gap end
        line = line .. string.rep(" ", gap) .. words[k]
        stats.check = (stats.check * 31 + col + gap + 1) % 1000003
        col = col + gap + #words[k]
      end
      stats.padding = stats.padding + spaces - gaps
      local slack = width - used
      stats.badness = stats.badness + slack * slack
      if #line ~= width then stats.wrong = stats.wrong + 1 end
    end
    lines[#lines + 1] = line
    stats.lines = stats.lines + 1
    i = j + 1
  end
  return lines
end

-- The least total of squared slack over all lines but the last; answers it and
-- the number of lines of that layout.
local function best_breaks(words, width)
  local n = #words
  local cost, lines_from = {}, {}
  cost[n + 1] = 0
  lines_from[n + 1] = 0
  for i = n, 1, -1 do
    local used = -1
    local best, best_lines = -1, 0
    local j = i
    while j <= n and used + 1 + #words[j] <= width do
      used = used + 1 + #words[j]
      local c
      if j == n then
        c = 0
      else
        local slack = width - used
        c = slack * slack + cost[j + 1]
      end
      if best < 0 or c < best then
        best = c
        best_lines = 1 + lines_from[j + 1]
      end
      j = j + 1
    end
    cost[i] = best
    lines_from[i] = best_lines
  end
  return cost[1], lines_from[1]
end

local paras = make_paragraphs()
local word_count = 0
for _, words in ipairs(paras) do word_count = word_count + #words end
print("paragraphs " .. #paras .. ", words " .. word_count)

for _, width in ipairs({ 28, 40, 56, 72 }) do
  local stats = { lines = 0, padding = 0, widest = 0, badness = 0, wrong = 0, check = 0 }
  local sample = nil
  local best_total, best_lines = 0, 0
  for p, words in ipairs(paras) do
    local lines = justify(words, width, stats)
    if p == 1 then sample = lines end
    local c, l = best_breaks(words, width)
    best_total = best_total + c
    best_lines = best_lines + l
  end
  print("width " .. width .. ": lines " .. stats.lines .. ", padding " .. stats.padding
    .. ", widest gap " .. stats.widest .. ", badness " .. stats.badness .. ", wrong "
    .. stats.wrong .. ", checksum " .. stats.check)
  print("  least ragged: lines " .. best_lines .. ", badness " .. best_total)
  if width == 40 then
    for _, line in ipairs(sample) do print("  |" .. line .. string.rep(" ", width - #line) .. "|") end
  end
end
