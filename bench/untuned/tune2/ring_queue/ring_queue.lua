-- A print shop's job queue over many ticks: jobs arrive at random from
-- three desks and delay in one ring buffer of fixed size (a head index and
-- a count); each tick the printer may take the job at the head, a full
-- queue turns new jobs away, and a job that waited too long is cancelled
-- at the head. Every tick's outcome is a tagged result the main loop reads.

local CAP = 48
local PATIENCE = 90

local function next_seed(s) return (s * 48271) % 2147483647 end

-- What happens this tick; the queue itself is changed by the caller.
local function tick(jobs, born, head, count, now, r)
  local k = r % 100
  if k < 47 then
    if count == CAP then return "refused", r % 3 end
    return "queued", (head + count) % CAP, r % 3
  end
  if count == 0 then return "idle" end
  local delay = now - born[head + 1]
  if delay > PATIENCE then return "cancelled", jobs[head + 1] end
  if k < 93 then return "printed", jobs[head + 1], delay, 1 + jobs[head + 1] % 7 end
  return "idle"
end

local function run(seed, ticks)
  local jobs, born = {}, {}
  for i = 1, CAP do jobs[i] = 0; born[i] = 0 end
  local head, count, next_job = 0, 0, 1
  local pages, printed, waited, cancelled, longest, checksum = 0, 0, 0, 0, 0, 0
  local refused = { 0, 0, 0 }
  for now = 0, ticks - 1 do
    seed = next_seed(seed)
    local kind, a, b, c = tick(jobs, born, head, count, now, seed)
    if kind == "queued" then
      jobs[a + 1] = next_job * 3 + b
      born[a + 1] = now
      next_job = next_job + 1
      count = count + 1
    elseif kind == "printed" then
      count = count - 1
      head = (head + 1) % CAP
      printed = printed + 1
      pages = pages + c
      waited = waited + b
      if b > longest then longest = b end
      checksum = (checksum * 31 + a) % 1000003
    elseif kind == "cancelled" then
      count = count - 1
      head = (head + 1) % CAP
      checksum = (checksum * 7 + a) % 1000003
      cancelled = cancelled + 1
    elseif kind == "refused" then
      refused[a + 1] = refused[a + 1] + 1
    end
  end
  local d = string.format
  print(d("ticks %d jobs %d printed %d pages %d", ticks, next_job - 1, printed, pages))
  print(d("  waited %d longest %d cancelled %d left %d", waited, longest, cancelled, count))
  print(d("  refused %d %d %d checksum %d", refused[1], refused[2], refused[3], checksum))
end

run(12345, 6000000)
run(98765, 6000000)
