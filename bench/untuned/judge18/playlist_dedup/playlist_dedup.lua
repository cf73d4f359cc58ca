-- A music library merged from many messy playlist exports: every row is
-- tidied (case, blanks, "(Live)" and "[Radio Edit]" tags), duplicates are
-- found through a hash table of buckets, then the unique songs are
-- shuffled so that no artist plays twice in a row.
local ARTISTS = {"The Night Owls", "Mira Vale", "Copper Lake", "DJ Sola", "Hollow Pines",
  "Rue Martin", "Static Bloom", "Kasi & The Tides", "Northbound", "Lena Frost",
  "Blue Meridian", "Oak Theory"}
local WORD_A = {"Midnight", "Golden", "Broken", "Silver", "Electric", "Lonely", "Summer",
  "Paper", "Neon", "Quiet"}
local WORD_B = {"Road", "Heart", "Rain", "City", "Dream", "Fire", "River", "Sky", "Echo", "Garden"}
local WORD_C = {"", " Song", " Blues", " Again", " Tonight", " Forever", " Waltz", " Lights",
  " Parade", " Home"}
local TAGS = {" (Live)", " (Remastered 2011)", " [Radio Edit]", " (feat. Oak Theory)"}
local ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789 &|-'"
local BUCKETS = 512

local function next_seed(s) return (s * 48271) % 2147483647 end

local function two(n)
  if n < 10 then return "0" .. string.format("%d", n) end
  return string.format("%d", n)
end

local function clock(secs)
  local h = math.floor(secs / 3600)
  local m = math.floor((secs % 3600) / 60)
  return string.format("%d", h) .. ":" .. two(m) .. ":" .. two(secs % 60)
end

local function hash(text)
  local h = 0
  for i = 1, #text do
    local code = ALPHABET:find(text:sub(i, i), 1, true) or 0
    h = (h * 31 + code) % 1000003
  end
  return h
end

-- one messy row of an export
local function make_row(seed)
  seed = next_seed(seed); local artist = ARTISTS[seed % #ARTISTS + 1]
  seed = next_seed(seed); local t = seed % 1000
  local title = WORD_A[math.floor(t / 100) + 1] .. " " .. WORD_B[math.floor(t / 10) % 10 + 1] ..
    WORD_C[t % 10 + 1]
  seed = next_seed(seed); local secs = 150 + (t * 37 + #artist * 11) % 150
  local row = artist .. " - " .. title
  seed = next_seed(seed)
  local tag = seed % 8
  if tag < 4 then row = row .. TAGS[tag + 1] end
  seed = next_seed(seed)
  local case = seed % 4
  if case == 1 then row = row:upper() elseif case == 2 then row = row:lower() end
  seed = next_seed(seed)
  if seed % 3 == 0 then row = row:gsub(" ", "  ") end
  seed = next_seed(seed)
  if seed % 5 == 0 then row = "  " .. row .. " " end
  row = row .. " | " .. string.format("%d", math.floor(secs / 60)) .. ":" .. two(secs % 60)
  return row, seed
end

local function tidy(text)
  text = text:lower()
  local cut = #text + 1
  local p = text:find("(", 1, true)
  if p and p < cut then cut = p end
  p = text:find("[", 1, true)
  if p and p < cut then cut = p end
  text = text:sub(1, cut - 1)
  local words = {}
  for w in text:gmatch("%S+") do words[#words + 1] = w end
  return table.concat(words, " ")
end

local seed = 31337
local buckets = {}
for b = 1, BUCKETS do buckets[b] = {} end
local songs = {}
local rows, dups = 0, 0
for n = 1, 200000 do
  local row
  row, seed = make_row(seed)
  rows = rows + 1
  local bar = row:find(" | ", 1, true)
  local left = row:sub(1, bar - 1)
  local mins, secs = row:sub(bar + 3):match("(%d+):(%d+)")
  local length = tonumber(mins) * 60 + tonumber(secs)
  local clean = tidy(left)
  local dash = clean:find(" - ", 1, true)
  local artist = clean:sub(1, dash - 1)
  local title = clean:sub(dash + 3)
  local key = artist .. "|" .. title
  local h = hash(key)
  local bucket = buckets[h % BUCKETS + 1]
  local found = 0
  for k = 1, #bucket do
    if songs[bucket[k]].key == key then found = bucket[k] end
  end
  if found > 0 then
    songs[found].plays = songs[found].plays + 1
    dups = dups + 1
  else
    songs[#songs + 1] = {key = key, artist = artist, title = title, length = length, plays = 1, hash = h}
    bucket[#bucket + 1] = #songs
  end
end
print(string.format("rows %d unique %d duplicates %d", rows, #songs, dups))

local fullest = 0
for b = 1, BUCKETS do if #buckets[b] > fullest then fullest = #buckets[b] end end
print(string.format("fullest bucket %d", fullest))

for a = 1, #ARTISTS do
  local name = tidy(ARTISTS[a])
  local count, plays, secs = 0, 0, 0
  for i = 1, #songs do
    if songs[i].artist == name then
      count = count + 1; plays = plays + songs[i].plays; secs = secs + songs[i].length
    end
  end
  print(string.format("%s: %d songs %d plays %s", name, count, plays, clock(secs)))
end

-- shuffle, then part artists that come twice in a row
for i = #songs, 2, -1 do
  seed = next_seed(seed)
  local j = seed % i + 1
  songs[i], songs[j] = songs[j], songs[i]
end
local fixes = 0
for i = 2, #songs do
  if songs[i].artist == songs[i - 1].artist then
    local j = i + 1
    while j <= #songs and songs[j].artist == songs[i - 1].artist do j = j + 1 end
    if j <= #songs then
      songs[i], songs[j] = songs[j], songs[i]
      fixes = fixes + 1
    end
  end
end
local clashes, total, check = 0, 0, 0
for i = 1, #songs do
  if i > 1 and songs[i].artist == songs[i - 1].artist then clashes = clashes + 1 end
  total = total + songs[i].length
  check = (check * 7 + songs[i].hash) % 1000003
end
print(string.format("fixes %d clashes left %d", fixes, clashes))
local at = 0
for i = 1, 15 do
  print(string.format("%s %s - %s (%d plays)", clock(at), songs[i].artist, songs[i].title, songs[i].plays))
  at = at + songs[i].length
end
print(string.format("playlist %s check %d", clock(total), check))
