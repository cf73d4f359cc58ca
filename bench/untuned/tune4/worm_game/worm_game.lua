-- A worm crawls over a field strewn with rocks and food. Its body is a ring
-- buffer of cell numbers (an array, the place of its head and its length).
-- Every step asks the field what lies ahead and gets back a variant: the
-- worm crawled on, it fed (and grows by the food's worth), it turned away
-- from a rock, or it died (on a wall or on itself, and where). The caller
-- matches the outcome, keeps the tallies and the last few deaths.

local function next_seed(s) return s * 48271 % 2147483647 end

local function filled(n, v)
  local xs = {}
  for i = 1, n do xs[i] = v end
  return xs
end

local function ahead(cell, d, w, h)
  local x, y = cell % w, math.floor(cell / w)
  if d == 0 then if x + 1 < w then return cell + 1 else return -1 end
  elseif d == 1 then if y + 1 < h then return cell + w else return -1 end
  elseif d == 2 then if x > 0 then return cell - 1 else return -1 end
  else if y > 0 then return cell - w else return -1 end end
end

local function step(field, w, h, cell, d)
  local nxt = ahead(cell, d, w, h)
  if nxt < 0 then return { kind = "died", why = "wall", at = cell } end
  local c = field[nxt + 1]
  if c == 1 then return { kind = "died", why = "self", at = nxt } end
  if c == 2 then return { kind = "turned" } end
  if c >= 3 then return { kind = "fed", cell = nxt, worth = c - 2 } end
  return { kind = "crawled", cell = nxt }
end

local function empty_cell(field, n, seed)
  local i = seed % n
  while field[i + 1] ~= 0 do i = (i + 1) % n end
  return i
end

local function play(w, h, rocks, steps, seed)
  local n = w * h
  local field, body = filled(n, 0), filled(n, 0)
  for _ = 1, rocks do
    seed = next_seed(seed)
    field[empty_cell(field, n, seed) + 1] = 2
  end
  seed = next_seed(seed)
  local cell = empty_cell(field, n, seed)
  field[cell + 1] = 1
  body[1] = cell
  local hd, size, grow = 0, 1, 2
  for _ = 1, 6 do
    seed = next_seed(seed)
    field[empty_cell(field, n, seed) + 1] = 3 + seed % 4
  end
  local d = 0
  local crawls, meals, eaten, turns, walls, bites, longest = 0, 0, 0, 0, 0, 0, 1
  local turned = { kind = "turned" }
  local deaths = { turned, turned, turned, turned }
  for _ = 1, steps do
    seed = next_seed(seed)
    if seed % 7 == 0 then d = (d + 1 + (math.floor(seed / 7) % 2) * 2) % 4 end
    local r = step(field, w, h, cell, d)
    local kind = r.kind
    if kind == "turned" then
      turns = turns + 1
      d = (d + 1) % 4
    elseif kind == "died" then
      deaths[(walls + bites) % 4 + 1] = r
      if r.why == "wall" then walls = walls + 1 else bites = bites + 1 end
      for i = 0, size - 1 do field[body[(hd - i + n) % n + 1] + 1] = 0 end
      cell = empty_cell(field, n, seed)
      field[cell + 1] = 1
      hd = 0
      body[1] = cell
      size, grow = 1, 2
    else
      cell = r.cell
      local worth = kind == "fed" and r.worth or 0
      if worth > 0 then
        meals = meals + 1
        eaten = eaten + worth
        grow = grow + worth
      else
        crawls = crawls + 1
      end
      hd = (hd + 1) % n
      body[hd + 1] = cell
      field[cell + 1] = 1
      if grow > 0 then
        grow = grow - 1
        size = size + 1
      else
        field[body[(hd - size + n) % n + 1] + 1] = 0
      end
      if size > longest then longest = size end
      if worth > 0 then
        field[empty_cell(field, n, seed) + 1] = 3 + seed % 4
      end
    end
  end
  print(string.format("field %dx%d with %d rocks: %d crawls, %d meals worth %d, %d turns", w, h, rocks, crawls, meals, eaten, turns))
  local last = ""
  for i = 1, 4 do
    local r = deaths[i]
    if r.kind == "died" then last = last .. string.format(" %s@%d", r.why, r.at) else last = last .. " -" end
  end
  print(string.format("  deaths: %d walls, %d bites; longest %d; last%s", walls, bites, longest, last))
end

play(30, 20, 40, 3000000, 1234)
play(16, 12, 12, 2400000, 99)
play(50, 40, 200, 3000000, 31337)
