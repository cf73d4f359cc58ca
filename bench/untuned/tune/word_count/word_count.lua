-- Word counting with a table keyed by word.
local syll = {"ka", "to", "ri", "mu", "se", "lo", "an", "pe"}
local function make_text(n)
  local words, seed = {}, 3
  for _ = 1, n do
    seed = (seed * 1103 + 12345) % 65536
    local w = syll[seed % 8 + 1] .. syll[math.floor(seed / 8) % 8 + 1]
    if seed % 3 == 0 then w = w .. syll[math.floor(seed / 64) % 8 + 1] end
    words[#words + 1] = w
  end
  return table.concat(words, " ")
end
local function count_words(t)
  local counts, total, distinct = {}, 0, 0
  for w in t:gmatch("[^ ]+") do
    total = total + 1
    if counts[w] then counts[w] = counts[w] + 1 else counts[w] = 1; distinct = distinct + 1 end
  end
  local best, squares = 0, 0
  for _, c in pairs(counts) do
    if c > best then best = c end
    squares = squares + c * c
  end
  return string.format("%d words, %d distinct, most %d times, squares %d, kato %d", total, distinct, best, squares, counts["kato"] or 0)
end
print(count_words(make_text(400000)))
