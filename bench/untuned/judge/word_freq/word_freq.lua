-- Word frequencies of a generated text, counted in a table.
local vocab = {"the", "a", "river", "stone", "light", "runs", "under", "over", "old", "bright",
               "quiet", "bird", "sings", "of", "and", "night", "falls", "green", "hill", "wind"}
local function generate(n)
  local out, seed = {}, 42
  for i = 1, n do
    seed = (seed * 75 + 74) % 65537
    local w = vocab[seed % 20 + 1]
    if seed % 5 == 0 then w = w .. "s" end
    out[i] = w
  end
  return table.concat(out, " ")
end
local counts, total, distinct = {}, 0, 0
for w in generate(300000):gmatch("%S+") do
  total = total + 1
  if counts[w] then counts[w] = counts[w] + 1 else counts[w] = 1; distinct = distinct + 1 end
end
local top, weighted = 0, 0
for w, c in pairs(counts) do
  if c > top then top = c end
  weighted = weighted + c * #w
end
print(total .. " words, " .. distinct .. " distinct, top " .. top .. ", letters " .. weighted)
print("river " .. counts["river"])
