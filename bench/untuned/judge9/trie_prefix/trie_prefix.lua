-- A trie of made-up words: every node counts the words that pass through
-- it and the words that end there. The program fills the trie, answers
-- prefix questions and walks the whole tree for a short report.

local function next_seed(s) return (s * 16807) % 2147483647 end

local parts = { "ka", "to", "ri", "mu", "sen", "la", "po", "ne", "di", "vo", "sha", "an", "el", "qu" }

-- Builds a word of one to four syllables from a seed; returns word, seed.
local function make_word(seed)
  local s = next_seed(seed)
  local count = 1 + s % 4
  local pieces = {}
  for i = 1, count do
    s = next_seed(s)
    pieces[i] = parts[s % #parts + 1]
  end
  return table.concat(pieces), s
end

local function new_node() return { kids = {}, passing = 0, ends = 0 } end

-- Index of the child reached by a character, or nil.
local function child_of(node, ch)
  for _, pair in ipairs(node.kids) do
    if pair[1] == ch then return pair[2] end
  end
  return nil
end

-- Adds a word, creating the nodes it needs.
local function insert(nodes, word)
  local cur = nodes[1]
  cur.passing = cur.passing + 1
  for i = 1, #word do
    local ch = word:sub(i, i)
    local nxt = child_of(cur, ch)
    if not nxt then
      nodes[#nodes + 1] = new_node()
      nxt = #nodes
      cur.kids[#cur.kids + 1] = { ch, nxt }
    end
    cur = nodes[nxt]
    cur.passing = cur.passing + 1
  end
  cur.ends = cur.ends + 1
end

-- The node a prefix leads to, or nil when no word starts so.
local function find_node(nodes, prefix)
  local cur = nodes[1]
  for i = 1, #prefix do
    local nxt = child_of(cur, prefix:sub(i, i))
    if not nxt then return nil end
    cur = nodes[nxt]
  end
  return cur
end

local function prefix_count(nodes, prefix)
  local node = find_node(nodes, prefix)
  if not node then return 0 end
  return node.passing
end

-- Walks the subtree under a node; returns distinct words, letters in them,
-- deepest word length, most frequent word and its count.
local function walk(nodes, node, prefix)
  local words, letters, deepest, best, best_count = 0, 0, 0, "", 0
  if node.ends > 0 then
    words, letters, deepest, best, best_count = 1, #prefix, #prefix, prefix, node.ends
  end
  for _, pair in ipairs(node.kids) do
    local w, l, d, b, bc = walk(nodes, nodes[pair[2]], prefix .. pair[1])
    words = words + w
    letters = letters + l
    deepest = math.max(deepest, d)
    if bc > best_count then best, best_count = b, bc end
  end
  return words, letters, deepest, best, best_count
end

local total, questions = 12000, 120000
local nodes = { new_node() }
local seed = 777
for _ = 1, total do
  local word
  word, seed = make_word(seed)
  insert(nodes, word)
end
local hits, misses, sum, exact = 0, 0, 0, 0
for q = 0, questions - 1 do
  local word
  word, seed = make_word(seed)
  seed = next_seed(seed)
  local prefix = word:sub(1, 1 + seed % #word)
  local c = prefix_count(nodes, prefix)
  if c > 0 then
    hits = hits + 1
    sum = (sum + c * (1 + q % 13)) % 1000000007
  else
    misses = misses + 1
  end
  local node = find_node(nodes, word)
  if node and node.ends > 0 then exact = exact + 1 end
end
local words, letters, deepest, best, best_count = walk(nodes, nodes[1], "")
print("nodes " .. #nodes .. " words " .. nodes[1].passing)
print("questions " .. questions .. " hits " .. hits .. " misses " .. misses .. " exact " .. exact .. " checksum " .. sum)
print("distinct " .. words .. " letters " .. letters .. " deepest " .. deepest)
print("commonest " .. best .. " x" .. best_count .. " under ka " .. prefix_count(nodes, "ka") .. " under sen " .. prefix_count(nodes, "sen"))
