-- A word grid game: letters are dealt into a five by five board and every
-- word of a small dictionary is looked for as a path of touching cells
-- (across, down or diagonal) that uses no cell twice. Many boards are
-- dealt; the words found most often are listed at the end.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function neighbours(size)
  local adj = {}
  for cell = 0, size * size - 1 do
    local r, c = math.floor(cell / size), cell % size
    local near = {}
    for dr = -1, 1 do
      for dc = -1, 1 do
        local rr, cc = r + dr, c + dc
        if (dr ~= 0 or dc ~= 0) and rr >= 0 and rr < size and cc >= 0 and cc < size then
          near[#near + 1] = rr * size + cc + 1
        end
      end
    end
    adj[cell + 1] = near
  end
  return adj
end

-- Whether word[k..] can be spelt from cell, whose letter is word[k].
local function spell_from(grid, adj, word, k, cell, used)
  if k == #word then return true end
  local now_used = {}
  for i = 1, #used do now_used[i] = used[i] end
  now_used[cell] = true
  local want = word:sub(k + 1, k + 1)
  for _, nb in ipairs(adj[cell]) do
    if not now_used[nb] and grid[nb] == want then
      if spell_from(grid, adj, word, k + 1, nb, now_used) then return true end
    end
  end
  return false
end

local function on_board(grid, adj, word, unused)
  local first = word:sub(1, 1)
  for cell = 1, #grid do
    if grid[cell] == first then
      if spell_from(grid, adj, word, 1, cell, unused) then return true end
    end
  end
  return false
end

local function points(word)
  local n = #word
  if n <= 4 then return 1 end
  if n == 5 then return 2 end
  if n == 6 then return 3 end
  return 5
end

local words = {
  "ant", "ants", "art", "arts", "ate", "bat", "bats", "bear", "beat", "bent", "bet", "bird",
  "bit", "bite", "boat", "bone", "bran", "bread", "care", "cart", "cast", "cat", "cats", "coat",
  "cone", "core", "corn", "cost", "dare", "dart", "date", "dear", "den", "dent", "dine", "dire",
  "dirt", "dote", "ear", "earn", "east", "eat", "eats", "era", "fan", "fare", "fast", "fat",
  "fate", "fear", "feat", "fin", "fine", "fire", "fit", "fore", "fort", "gate", "gear", "get",
  "gin", "grin", "grit", "hat", "hate", "hear", "heat", "hen", "her", "hero", "hire", "hit",
  "hot", "ice", "idea", "ink", "inn", "into", "iron", "lane", "last", "late", "lean", "lent",
  "let", "lid", "line", "lint", "lion", "list", "lit", "load", "lone", "lore", "lost", "lot",
  "mane", "mare", "mat", "mate", "meat", "men", "mint", "mist", "mite", "moan", "more", "most",
  "near", "neat", "nest", "net", "nine", "nor", "nose", "not", "note", "oat", "oats", "one",
  "ore", "other", "pan", "pane", "pant", "part", "past", "pat", "pea", "pear", "pen", "pet",
  "pie", "pin", "pine", "pint", "pit", "pot", "rain", "rant", "rat", "rate", "read", "rent",
  "rest", "rid", "ride", "rind", "ripe", "rise", "road", "roast", "rose", "rot", "sand", "sane",
  "sat", "sea", "seat", "sent", "set", "side", "silo", "sit", "site", "snore", "son", "sore",
  "sort", "stain", "star", "stare", "start", "state", "stern", "stone", "store", "tan", "tar", "tea",
  "tear", "ten", "tent", "tie", "tin", "tine", "tire", "toe", "ton", "tone", "tore", "train",
  "tree", "trio", "wane", "war", "wart", "water", "wear", "west", "wet", "wine", "winter", "wire",
  "wit", "write" }
local letters = "eeeeeeaaaaiiiioooonnnnrrrrttttsssslllcdgmpuhbfwy"
local size = 5
local adj = neighbours(size)
local unused = {}
for i = 1, size * size do unused[i] = false end
local hits = {}
for i = 1, #words do hits[i] = 0 end
local seed = 4242
local boards = 4200
local total_found, total_points = 0, 0
local best_board, best_points = 0, -1
for b = 0, boards - 1 do
  local grid = {}
  while #grid < size * size do
    seed = next_seed(seed)
    local at = seed % #letters + 1
    grid[#grid + 1] = letters:sub(at, at)
  end
  local found, score, longest = 0, 0, ""
  for w = 1, #words do
    local word = words[w]
    if on_board(grid, adj, word, unused) then
      found = found + 1
      score = score + points(word)
      hits[w] = hits[w] + 1
      if #word > #longest then longest = word end
    end
  end
  total_found = total_found + found
  total_points = total_points + score
  if score > best_points then
    best_points = score
    best_board = b
  end
  if b % 300 == 0 then
    print(string.format("board %d %s found %d words for %d points, longest %s", b, table.concat(grid), found, score, longest))
  end
end
print(string.format("%d boards, %d words found, %d points, best board %d with %d", boards, total_found, total_points, best_board, best_points))
print(string.format("words a board %.3f", total_found / boards))
-- The ten words found on most boards, ties in dictionary order.
local order = {}
for i = 1, #words do order[i] = i end
for i = 2, #order do
  local cur = order[i]
  local j = i - 1
  while j >= 1 and hits[order[j]] < hits[cur] do
    order[j + 1] = order[j]
    j = j - 1
  end
  order[j + 1] = cur
end
for k = 1, 10 do
  print(string.format("%d %s on %d boards", k, words[order[k]], hits[order[k]]))
end
local never = 0
for i = 1, #words do if hits[i] == 0 then never = never + 1 end end
print(string.format("%d words never found", never))
