-- Statistics of generated numbers: the same steps as main.tovu.

local function fmt(x) return string.format("%.14g", x) end

local function pick(seed)
  local nxt = (seed * 69621) % 2147483647
  return { seed = nxt, value = math.floor(nxt / 2147483647 * 100000) / 100 }
end

local function fold(xs, n, start, f)
  local acc = start
  local i = 0
  while i < n do
    acc = f(acc, xs[i])
    i = i + 1
  end
  return acc
end

local function stars(n)
  local s = ""
  local i = 0
  while i < n do
    s = s .. "#"
    i = i + 1
  end
  return s
end

local function label(m)
  if m.tag == "Low" then return "low " .. fmt(m.q)
  elseif m.tag == "Mid" then return "mid " .. fmt(m.q)
  else return "high " .. fmt(m.q) end
end

local n = 600000
local rounds = 3
for r = 0, rounds - 1 do
  local seed = 1000 + r * 7919
  local xs = {}
  for i = 0, n - 1 do xs[i] = 0 end
  for i = 0, n - 1 do
    local p = pick(seed)
    xs[i] = p.value
    seed = p.seed
  end
  local total = fold(xs, n, 0, function(a, x) return a + x end)
  local mean = total / n
  local sq = fold(xs, n, 0, function(a, x) return a + (x - mean) * (x - mean) end)
  local sd = math.sqrt(sq / n)
  local lo = fold(xs, n, xs[0], function(a, x) if x < a then return x else return a end end)
  local hi = fold(xs, n, xs[0], function(a, x) if x > a then return x else return a end end)
  print("round " .. fmt(r) .. " mean " .. fmt(math.floor(mean * 100) / 100) .. " sd " .. fmt(math.floor(sd * 100) / 100) .. " lo " .. fmt(lo) .. " hi " .. fmt(hi))

  local src = {}
  for i = 0, n - 1 do src[i] = xs[i] end
  local dst = {}
  for i = 0, n - 1 do dst[i] = 0 end
  local width = 1
  while width < n do
    local lo_at = 0
    while lo_at < n do
      local mid = (lo_at + width < n) and (lo_at + width) or n
      local e = (lo_at + 2 * width < n) and (lo_at + 2 * width) or n
      local a, b, k = lo_at, mid, lo_at
      while k < e do
        if a < mid then
          if b < e then
            if src[a] <= src[b] then
              dst[k] = src[a]; a = a + 1
            else
              dst[k] = src[b]; b = b + 1
            end
          else
            dst[k] = src[a]; a = a + 1
          end
        else
          dst[k] = src[b]; b = b + 1
        end
        k = k + 1
      end
      lo_at = e
    end
    src, dst = dst, src
    width = width * 2
  end
  local sorted = src

  for _, q in ipairs({ 0.1, 0.5, 0.9 }) do
    local at = math.floor(q * (n - 1))
    local m
    if q < 0.25 then m = { tag = "Low", q = q } elseif q > 0.75 then m = { tag = "High", q = q } else m = { tag = "Mid", q = q } end
    print("  " .. label(m) .. " = " .. fmt(sorted[at]))
  end

  local bins = 10
  local counts = {}
  for i = 0, bins - 1 do counts[i] = 0 end
  local span = (hi - lo) / bins
  for i = 0, n - 1 do
    local c = math.floor((sorted[i] - lo) / span)
    if c >= bins then c = bins - 1 end
    counts[c] = counts[c] + 1
  end
  local top = fold(counts, bins, 0, function(a, c) if c > a then return c else return a end end)
  for b = 0, bins - 1 do
    print("  " .. fmt(math.floor((lo + b * span) * 10) / 10) .. " | " .. stars(math.floor(counts[b] * 30 / top)) .. " " .. fmt(counts[b]))
  end
end
