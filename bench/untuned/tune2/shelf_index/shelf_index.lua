-- A lending shelf kept as a table: rows, an index from number to row,
-- and totals per genre found by a walk over group records.
local function nxt(s) return (s * 16807) % 2147483647 end
local function fmt(x) return string.format("%d", x) end

local function empty_shelf(ids)
  local index = {}
  for i = 0, ids - 1 do index[i] = -1 end
  return {rows = {}, index = index, groups = {}}
end

local function group_at(groups, genre)
  for g = 1, #groups do if groups[g].genre == genre then return g end end
  return -1
end

local function add_book(shelf, b)
  local g = group_at(shelf.groups, b.genre)
  if g < 0 then shelf.groups[#shelf.groups + 1] = {genre = b.genre, books = 1, loans = 0}
  else shelf.groups[g].books = shelf.groups[g].books + 1 end
  shelf.rows[#shelf.rows + 1] = b
  shelf.index[b.id] = #shelf.rows
  return shelf
end

local function lend_book(shelf, id)
  local at = shelf.index[id]
  if at < 0 then return shelf end
  local b = shelf.rows[at]
  b.loans = b.loans + 1
  local g = group_at(shelf.groups, b.genre)
  shelf.groups[g].loans = shelf.groups[g].loans + 1
  return shelf
end

local ids = 50000
local shelf = empty_shelf(ids)
local seed = 99
for i = 1, 20000 do
  seed = nxt(seed)
  local id = seed % ids
  if shelf.index[id] < 0 then
    seed = nxt(seed)
    shelf = add_book(shelf, {id = id, genre = seed % 37, pages = 50 + seed % 700, loans = 0})
  end
end
local misses = 0
for i = 1, 1500000 do
  seed = nxt(seed)
  local id = seed % ids
  if shelf.index[id] < 0 then misses = misses + 1 else shelf = lend_book(shelf, id) end
end
local most = shelf.groups[1]
for g = 2, #shelf.groups do if shelf.groups[g].loans > most.loans then most = shelf.groups[g] end end
local pages = 0
for r = 1, #shelf.rows do pages = (pages + shelf.rows[r].pages * shelf.rows[r].loans) % 1000003 end
print(fmt(#shelf.rows) .. " books, " .. fmt(#shelf.groups) .. " genres, " .. fmt(misses) .. " misses")
print("most lent genre " .. fmt(most.genre) .. " with " .. fmt(most.loans) .. " loans over " .. fmt(most.books) .. " books")
print("check " .. fmt(pages))
