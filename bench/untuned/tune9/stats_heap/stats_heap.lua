-- Twin of main.tovu: the same latencies, heap sort and report.
local function next_seed(s) return (s * 69621.0) % 2147483647.0 end

local function latencies(n, seed)
  local xs = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local u = s / 2147483647
    s = next_seed(s)
    local v = s / 2147483647
    xs[i] = 5 + math.floor(u * u * 400) + math.floor(v * 30) / 4
  end
  return xs
end

-- zero-based positions over a one-based table
local function larger_child(xs, i, n)
  local l = 2 * i + 1
  local r = l + 1
  if r < n then
    if xs[r + 1] > xs[l + 1] then return r else return l end
  end
  return l
end

local function sift_down(xs, start, n)
  local i = start
  local going = true
  while going do
    local c = larger_child(xs, i, n)
    if c < n and xs[c + 1] > xs[i + 1] then
      xs[i + 1], xs[c + 1] = xs[c + 1], xs[i + 1]
      i = c
    else
      going = false
    end
  end
  return xs
end

local function heap_sort(xs)
  local n = #xs
  for i = math.floor(n / 2) - 1, 0, -1 do sift_down(xs, i, n) end
  for e = n - 1, 1, -1 do
    xs[1], xs[e + 1] = xs[e + 1], xs[1]
    sift_down(xs, 0, e)
  end
  return xs
end

local function copy(xs) local out = {} for i = 1, #xs do out[i] = xs[i] end return out end

local function rank(sorted, p) return sorted[math.floor(p / 100 * (#sorted - 1)) + 1] end

local function report(service, seed)
  print("service " .. service)
  local xs = latencies(300000, seed)
  local n = #xs
  local store = {sum = 0, max = 0}
  for _, x in ipairs(xs) do
    store.sum = store.sum + x
    if x > store.max then store.max = x end
  end
  local mean = store.sum / n
  store.squares = 0
  for _, x in ipairs(xs) do store.squares = store.squares + (x - mean) * (x - mean) end
  local sd = math.sqrt(store.squares / n)

  local sorted = heap_sort(copy(xs))
  local stats = {{"mean", mean}, {"sd", sd}, {"min", sorted[1]}, {"max", store.max}}
  for _, p in ipairs({50, 90, 95, 99, 99.9}) do
    stats[#stats + 1] = {"p" .. (p == math.floor(p) and string.format("%d", p) or tostring(p)), rank(sorted, p)}
  end
  for _, st in ipairs(stats) do print(string.format("%s %.2f", st[1], st[2])) end

  local counts = {}
  for k = 0, 419 do counts[k] = 0 end
  for i = 1, n do
    local k = math.floor(xs[i])
    counts[k] = counts[k] + 1
  end
  local most = 0
  for k = 0, 419 do if counts[k] > most then most = counts[k] end end
  local mode
  for k = 0, 419 do
    if mode == nil and counts[k] == most then mode = k end
  end
  print(string.format("mode %d ms (%d requests)", mode, counts[mode]))

  local edges = {0, 10, 25, 50, 100, 200, 300, 500}
  for b = 1, #edges - 1 do
    local lo, hi = edges[b], edges[b + 1]
    local c = 0
    for i = 1, n do
      local x = sorted[i]
      if x >= lo and x < hi then c = c + 1 end
    end
    local share = c * 100 / n
    print(string.format("%d to %d ms: %d (%.1f%%) %s", lo, hi, c, share, string.rep("=", math.floor(share / 2))))
  end
  local slow = 0
  for i = 1, n do if xs[i] > mean + 2 * sd then slow = slow + 1 end end
  print(string.format("%d requests slower than mean + 2 sd", slow))
end

for k = 0, 3 do report(k, 777 + k * 1013) end
