-- Subtitle re-timing: a film's subtitles are written out as SRT text, then
-- round after round read back, stretched or shifted to another cut of the
-- film, tidied (close cues merged, overlaps trimmed, cues too fast to read
-- held longer) and written out again.

local CUES = 26000
local ROUNDS = 12
local WRAP = 40

local WORDS = {"the", "night", "is", "young", "we", "should", "go", "home", "now",
  "listen", "to", "me", "where", "were", "you", "last", "summer", "nobody", "knows",
  "what", "happened", "on", "that", "boat", "I", "never", "said", "it", "was", "easy",
  "keep", "your", "voice", "down", "they", "are", "coming", "back", "tomorrow"}

local seed = 90210
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function stamp(ms)
  local h = math.floor(ms / 3600000)
  local m = math.floor(ms / 60000) % 60
  local s = math.floor(ms / 1000) % 60
  return string.format("%02d:%02d:%02d,%03d", h, m, s, ms % 1000)
end

local function parse_stamp(t)
  return tonumber(t:sub(1, 2)) * 3600000 + tonumber(t:sub(4, 5)) * 60000
       + tonumber(t:sub(7, 8)) * 1000 + tonumber(t:sub(10, 12))
end

-- a line longer than WRAP breaks at the last blank that leaves the first part short enough
local function wrapped(text)
  if #text <= WRAP then return text end
  for i = WRAP + 1, 1, -1 do
    if text:sub(i, i) == " " then
      return text:sub(1, i - 1) .. "\n" .. text:sub(i + 1)
    end
  end
  return text
end

local function write_srt(cues)
  local parts = {}
  for n, c in ipairs(cues) do
    parts[#parts + 1] = string.format("%d\n%s --> %s\n%s\n\n", n, stamp(c.begin), stamp(c.finish), wrapped(c.text))
  end
  return table.concat(parts)
end

local function read_srt(srt)
  local cues = {}
  local stage, cur = 0, nil
  for line in srt:gmatch("([^\n]*)\n") do
    if line == "" then
      if cur then cues[#cues + 1] = cur; cur = nil end
      stage = 0
    elseif stage == 0 then
      stage = 1
    elseif stage == 1 then
      cur = {begin = parse_stamp(line:sub(1, 12)), finish = parse_stamp(line:sub(18, 29)), text = ""}
      stage = 2
    else
      if cur.text == "" then cur.text = line else cur.text = cur.text .. " " .. line end
    end
  end
  if cur then cues[#cues + 1] = cur end
  return cues
end

local function retime(cues, round)
  local out = {}
  for _, c in ipairs(cues) do
    local b, f = c.begin, c.finish
    if round % 3 == 1 then
      b, f = math.floor(b * 25 / 24 + 0.5), math.floor(f * 25 / 24 + 0.5)
    elseif round % 3 == 2 then
      b, f = math.floor(b * 24 / 25 + 0.5), math.floor(f * 24 / 25 + 0.5)
    else
      local shift = -600
      if round % 2 == 0 then shift = 850 end
      b, f = math.max(0, b + shift), math.max(0, f + shift)
    end
    out[#out + 1] = {begin = b, finish = f, text = c.text}
  end
  return out
end

-- a scene of the given length, from the given time, is cut out of the film
local function cut_scene(cues, from, length)
  local out, dropped = {}, 0
  local upto = from + length
  for _, c in ipairs(cues) do
    local b, f = c.begin, c.finish
    if f <= from then
      -- before the cut: as it was
    elseif b >= upto then
      b, f = b - length, f - length
    elseif b >= from and f <= upto then
      b, f = -1, -1
    elseif b < from then
      f = from
    else
      b, f = from, f - length
    end
    if f - b >= 300 then
      out[#out + 1] = {begin = b, finish = f, text = c.text}
    else
      dropped = dropped + 1
    end
  end
  return out, dropped
end

local function merge_close(cues)
  local out, merged = {}, 0
  local cur = cues[1]
  for i = 2, #cues do
    local nxt = cues[i]
    if nxt.begin - cur.finish < 120 and #cur.text + 1 + #nxt.text <= 60 then
      cur = {begin = cur.begin, finish = nxt.finish, text = cur.text .. " " .. nxt.text}
      merged = merged + 1
    else
      out[#out + 1] = cur
      cur = nxt
    end
  end
  out[#out + 1] = cur
  return out, merged
end

local function tidy(cues)
  local trimmed, slowed = 0, 0
  for i = 1, #cues do
    local c = cues[i]
    local limit = nil
    if i < #cues then limit = cues[i + 1].begin - 80 end
    if limit and c.finish > limit then
      c.finish = math.max(limit, c.begin + 200)
      trimmed = trimmed + 1
    end
    local chars = #c.text
    if chars * 1000 > 21 * (c.finish - c.begin) then
      local want = c.begin + math.floor((chars * 1000 + 20) / 21)
      if limit and want > limit then want = limit end
      if want > c.finish then
        c.finish = want
        slowed = slowed + 1
      end
    end
  end
  return trimmed, slowed
end

-- the film's subtitles as first written
local cues = {}
local t = 1000
for _ = 1, CUES do
  local gap = 100 + rand(1500)
  if rand(5) == 0 then gap = rand(150) end
  local words = {}
  for w = 1, 2 + rand(8) do words[w] = WORDS[rand(#WORDS) + 1] end
  local text = table.concat(words, " ")
  local b = t + gap
  local f = b + 300 + 40 * #text + rand(900)
  cues[#cues + 1] = {begin = b, finish = f, text = text}
  t = f
end
local srt = write_srt(cues)
print(string.format("written: %d cues, %d characters", #cues, #srt))

for round = 1, ROUNDS do
  local read = read_srt(srt)
  local timed = retime(read, round)
  local from = rand(timed[#timed].finish)
  local kept, dropped = cut_scene(timed, from, 20000 + rand(40000))
  local joined, merged = merge_close(kept)
  local trimmed, slowed = tidy(joined)
  srt = write_srt(joined)
  local sum = 0
  for _, c in ipairs(joined) do sum = (sum + c.begin % 997 + c.finish % 991) % 1000003 end
  print(string.format("round %d: cut at %s, %d cues, dropped %d, merged %d, trimmed %d, held %d, ends %s, %d characters, sum %d",
    round, stamp(from), #joined, dropped, merged, trimmed, slowed, stamp(joined[#joined].finish), #srt, sum))
end

local lines = {}
for line in srt:gmatch("([^\n]*)\n") do
  lines[#lines + 1] = line
  if #lines == 14 then break end
end
for _, line in ipairs(lines) do print(line) end
