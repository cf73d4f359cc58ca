-- Statistics written straight through: the same steps as main.tovu.
local n = 600000
for _, first_seed in ipairs({424242, 1717, 99}) do
  print("series " .. first_seed)
  local seed = first_seed
  local xs = {}
  for i = 0, n - 1 do
    seed = (seed * 48271) % 2147483647
    xs[i] = (seed % 1000000) / 5000 + 0.3
  end
  local total, squares = 0, 0
  for i = 0, n - 1 do
    total = total + xs[i]
    squares = squares + xs[i] * xs[i]
  end
  local mean = total / n
  local sd = math.sqrt(squares / n - mean * mean)
  local label = (sd / mean > 0.5) and "wide" or "narrow"
  print(string.format("n %d mean %.4f sd %.4f (%s)", n, mean, sd, label))

  local src = xs
  local dst = {}
  for k = 0, n - 1 do dst[k] = 0 end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + width * 2, n)
      local a, b, k = lo, mid, lo
      while k < hi do
        local take_a
        if a >= mid then take_a = false elseif b >= hi then take_a = true else take_a = src[a] <= src[b] end
        if take_a then dst[k] = src[a]; a = a + 1 else dst[k] = src[b]; b = b + 1 end
        k = k + 1
      end
      lo = hi
    end
    src, dst = dst, src
    width = width * 2
  end
  local sorted = src
  for _, q in ipairs({0.05, 0.25, 0.5, 0.75, 0.95}) do
    print(string.format("quantile %.2f = %.3f", q, sorted[math.floor(q * (n - 1))]))
  end
  local bins = 12
  local lo = sorted[0]
  local step = (sorted[n - 1] - lo) / bins
  local counts = {}
  for b = 0, bins - 1 do counts[b] = 0 end
  for i = 0, n - 1 do
    local k = math.min(math.floor((sorted[i] - lo) / step), bins - 1)
    counts[k] = counts[k] + 1
  end
  local most = 1
  for b = 0, bins - 1 do if counts[b] > most then most = counts[b] end end
  local marks = {[0] = "#", [1] = "=", [2] = "-"}
  for b = 0, bins - 1 do
    local size = math.floor(counts[b] * 40 / most)
    print(string.format("%.1f %s %d", lo + b * step, string.rep(marks[b % 3], size), counts[b]))
  end
end
