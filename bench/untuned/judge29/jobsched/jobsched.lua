-- A priority scheduler for a small compute farm: jobs of five priorities
-- arrive over time, four workers take the most urgent ready job from a heap
-- and run it for a time slice; a job that outlives its slice goes back one
-- level lower. The report gives waits, turnarounds and missed deadlines.

local JOBS = 500000
local WORKERS = 4
local TEAMS = { "ads", "billing", "search", "mail", "maps", "video" }
local MAX_LEVEL = 9

local seed = 1
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function make_jobs()
  local xs = {}
  local t = 0
  for i = 0, JOBS - 1 do
    if i % 2000 >= 40 then t = t + rnd(11) end
    local priority = rnd(5) + 1
    local work = rnd(30) + 3
    local deadline = t + work * 3 + (6 - priority) * 40
    xs[i] = { id = i, team = rnd(#TEAMS), priority = priority, arrive = t, work = work, deadline = deadline }
  end
  return xs
end

local function earlier(a, b)
  if a.level ~= b.level then return a.level < b.level end
  return a.seq < b.seq
end

-- a binary heap kept in h[1..n]
local heap, hn = {}, 0

local function heap_push(item)
  hn = hn + 1
  heap[hn] = item
  local i = hn
  while i > 1 do
    local p = math.floor(i / 2)
    if earlier(heap[i], heap[p]) then
      heap[i], heap[p] = heap[p], heap[i]
      i = p
    else
      break
    end
  end
end

local function heap_pop()
  local top = heap[1]
  heap[1] = heap[hn]
  heap[hn] = nil
  hn = hn - 1
  local i = 1
  while true do
    local l, r, s = 2 * i, 2 * i + 1, i
    if l <= hn and earlier(heap[l], heap[s]) then s = l end
    if r <= hn and earlier(heap[r], heap[s]) then s = r end
    if s == i then break end
    heap[i], heap[s] = heap[s], heap[i]
    i = s
  end
  return top
end

local function slice_for(level) return 2 * (level + 1) end

local function average(total, n)
  if n == 0 then return "-" end
  return string.format("%.2f", total / n)
end

seed = 4242
local jobs = make_jobs()
local left, level, first, done_at, slices = {}, {}, {}, {}, {}
for i = 0, JOBS - 1 do
  left[i] = jobs[i].work
  level[i] = 5 - jobs[i].priority
  first[i] = -1
  done_at[i] = -1
  slices[i] = 0
end
local current, slice_left, busy = {}, {}, {}
for w = 0, WORKERS - 1 do current[w] = -1; slice_left[w] = 0; busy[w] = 0 end
local seq, next_job, finished, longest, tick = 0, 0, 0, 0, 0
while finished < JOBS do
  while next_job < JOBS and jobs[next_job].arrive <= tick do
    heap_push({ level = level[next_job], seq = seq, id = next_job })
    seq = seq + 1
    next_job = next_job + 1
  end
  if hn > longest then longest = hn end
  if tick % 250000 == 0 then
    print(string.format("tick %d: waiting %d, finished %d", tick, hn, finished))
  end
  for w = 0, WORKERS - 1 do
    if current[w] < 0 and hn > 0 then
      local j = heap_pop().id
      current[w] = j
      slice_left[w] = slice_for(level[j])
      slices[j] = slices[j] + 1
      if first[j] < 0 then first[j] = tick end
    end
    local j = current[w]
    if j >= 0 then
      left[j] = left[j] - 1
      slice_left[w] = slice_left[w] - 1
      busy[w] = busy[w] + 1
      if left[j] == 0 then
        done_at[j] = tick + 1
        finished = finished + 1
        current[w] = -1
      elseif slice_left[w] == 0 then
        level[j] = math.min(level[j] + 1, MAX_LEVEL)
        heap_push({ level = level[j], seq = seq, id = j })
        seq = seq + 1
        current[w] = -1
      end
    end
  end
  tick = tick + 1
end
print(string.format("all %d jobs done at tick %d, longest queue %d", JOBS, tick, longest))

for p = 5, 1, -1 do
  local n, wait, turn, worst, missed, sl = 0, 0, 0, 0, 0, 0
  for i = 0, JOBS - 1 do
    local job = jobs[i]
    if job.priority == p then
      n = n + 1
      wait = wait + first[i] - job.arrive
      local t = done_at[i] - job.arrive
      turn = turn + t
      if t > worst then worst = t end
      if done_at[i] > job.deadline then missed = missed + 1 end
      sl = sl + slices[i]
    end
  end
  print(string.format("priority %d: %d jobs, wait %s, turnaround %s, worst %d, missed %d, slices %d",
    p, n, average(wait, n), average(turn, n), worst, missed, sl))
end
for t = 0, #TEAMS - 1 do
  local n, work, missed = 0, 0, 0
  for i = 0, JOBS - 1 do
    local job = jobs[i]
    if job.team == t then
      n = n + 1
      work = work + job.work
      if done_at[i] > job.deadline then missed = missed + 1 end
    end
  end
  print(string.format("team %s: %d jobs, %d units of work, %d late", TEAMS[t + 1], n, work, missed))
end
for w = 0, WORKERS - 1 do
  print(string.format("worker %d: busy %d ticks, %s%%", w, busy[w], average(busy[w] * 100, tick)))
end
