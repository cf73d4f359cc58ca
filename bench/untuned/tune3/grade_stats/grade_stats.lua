-- Exam statistics for a school: every exam gives a score to each of many
-- students, drawn from an LCG as the mean of three uniform draws (so the
-- scores gather around the middle). For each exam the program prints the
-- mean, the standard deviation, the lowest and highest score, the median
-- and quartiles after a sort, a histogram of ten buckets, how many scored
-- more than one deviation above the mean and the best moving average of
-- fifty students in a row.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_scores(n, seed)
  local xs = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local a = s / 2147483647
    s = next_seed(s)
    local b = s / 2147483647
    s = next_seed(s)
    local c = s / 2147483647
    xs[i] = (a + b + c) / 3 * 100
  end
  return xs
end

local function mean_of(xs)
  local total = 0
  for i = 1, #xs do total = total + xs[i] end
  return total / #xs
end

local function deviation(xs, m)
  local total = 0
  for i = 1, #xs do
    local d = xs[i] - m
    total = total + d * d
  end
  return math.sqrt(total / #xs)
end

-- Quicksort in place (0-based bounds), the middle item as the pivot.
local function sort_range(xs, lo, hi)
  if lo >= hi then return end
  local pivot = xs[math.floor((lo + hi) / 2) + 1]
  local i, j = lo, hi
  while i <= j do
    while xs[i + 1] < pivot do i = i + 1 end
    while xs[j + 1] > pivot do j = j - 1 end
    if i <= j then
      xs[i + 1], xs[j + 1] = xs[j + 1], xs[i + 1]
      i = i + 1
      j = j - 1
    end
  end
  sort_range(xs, lo, j)
  sort_range(xs, i, hi)
end

-- The p-th fraction of a sorted list (0-based ranks), between neighbours.
local function percentile(sorted, p)
  local rank = p * (#sorted - 1)
  local lo = math.floor(rank)
  local frac = rank - lo
  if lo + 1 >= #sorted then return sorted[lo + 1] end
  return sorted[lo + 1] + frac * (sorted[lo + 2] - sorted[lo + 1])
end

local function report(exam, xs)
  local n = #xs
  local m = mean_of(xs)
  local sd = deviation(xs, m)
  local low, high = xs[1], xs[1]
  local buckets = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }
  local above, window, best = 0, 0, 0
  local moving = {}
  for i = 0, n - 1 do
    local x = xs[i + 1]
    low = math.min(low, x)
    high = math.max(high, x)
    local b = math.min(math.floor(x / 10), 9)
    buckets[b + 1] = buckets[b + 1] + 1
    if x > m + sd then above = above + 1 end
    window = window + x
    if i >= 50 then window = window - xs[i - 50 + 1] end
    if i >= 49 then moving[#moving + 1] = window / 50 end
  end
  for k = 1, #moving do best = math.max(best, moving[k]) end
  sort_range(xs, 0, n - 1)
  local f = string.format
  print(f("exam %d students %d mean %.6f sd %.6f low %.6f high %.6f", exam, n, m, sd, low, high))
  print(f("  q1 %.6f median %.6f q3 %.6f p90 %.6f best50 %.6f",
    percentile(xs, 0.25), percentile(xs, 0.5), percentile(xs, 0.75), percentile(xs, 0.9), best))
  local parts = {}
  for k = 1, 10 do parts[k] = f("%d", buckets[k]) end
  print("  buckets " .. table.concat(parts, " ") .. f(" above %d", above))
end

for exam = 1, 40 do
  report(exam, make_scores(40000 + exam * 500, 1000 + exam * 7919))
end
