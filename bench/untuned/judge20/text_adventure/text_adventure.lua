-- A text adventure as a state machine: typed lines are parsed into
-- commands, and each command takes the game's state to the next one with
-- a message. A random player wanders, takes, drops and uses things.

-- Rooms and places are numbered from 0, as the messages show them.
local ROOMS = {
  [0] = {name = "hall", exits = {{"north", 1}, {"east", 3}, {"down", 2}}},
  {name = "kitchen", exits = {{"south", 0}, {"east", 4}}},
  {name = "cellar", exits = {{"up", 0}, {"north", 5}}},
  {name = "garden", exits = {{"west", 0}, {"north", 4}}},
  {name = "tower", exits = {{"west", 1}, {"south", 3}, {"down", 5}}},
  {name = "vault", exits = {{"up", 4}, {"south", 2}}},
}
local ITEMS = {"lamp", "key", "coin", "rope", "bread"}
local LINES = {"go north", "go south", "go east", "go west", "go up", "go down",
               "take lamp", "take key", "take coin", "take rope", "take bread",
               "drop coin", "drop rope", "drop key", "use lamp", "use key", "use rope",
               "eat bread", "look", "dance", "go north", "go east", "take coin", "look around"}

local function next_seed(x) return (x * 16807) % 2147483647 end

local function parse(line)
  local words = {}
  for w in line:gmatch("[^ ]+") do words[#words + 1] = w end
  local verb, arg = words[1], words[2] or ""
  if verb == "go" or verb == "take" or verb == "drop" or verb == "use" or verb == "eat" then
    return {kind = verb, arg = arg}
  elseif verb == "look" then
    return {kind = "look"}
  end
  return {kind = "unknown", arg = verb}
end

local function item_index(name)
  for i, it in ipairs(ITEMS) do
    if it == name then return i end
  end
  return -1
end

local function carried(st, name)
  local i = item_index(name)
  if i < 0 then return false end
  return st.places[i] == -1
end

local function put(st, name, where, points, msg)
  st.places[item_index(name)] = where
  st.score = st.score + points
  st.said = msg
end

local function enter(st, room, msg)
  st.hunger = st.hunger + 1
  if st.hunger > 30 then st.score = st.score - 1 end
  st.room = room
  st.moves = st.moves + 1
  st.said = msg
end

local function go(st, dir)
  local exit
  for _, p in ipairs(ROOMS[st.room].exits) do
    if p[1] == dir then exit = p; break end
  end
  if not exit then
    st.said = string.format("You cannot go %s from the %s.", dir, ROOMS[st.room].name)
    return
  end
  local to = exit[2]
  if to == 5 and not st.unlocked then
    st.said = "The vault door is locked."
    return
  end
  enter(st, to, string.format("You go %s to the %s.", dir, ROOMS[to].name))
end

local function take(st, name)
  local i = item_index(name)
  if i < 0 then st.said = string.format("There is no %s anywhere.", name); return end
  if st.places[i] ~= st.room then st.said = string.format("There is no %s here.", name); return end
  if st.room == 2 and not st.lamp then st.said = "It is too dark to find anything."; return end
  put(st, name, -1, 1, string.format("Taken: %s.", name))
end

local function drop(st, name)
  if not carried(st, name) then
    st.said = string.format("You are not carrying the %s.", name)
  elseif name == "coin" and st.room == 5 then
    put(st, name, 3, 10, "The coin falls into the hoard and a new one rolls to the garden.")
  else
    put(st, name, st.room, 0, string.format("Dropped %s in the %s.", name, ROOMS[st.room].name))
  end
end

local function use_item(st, name)
  if not carried(st, name) then st.said = string.format("You have no %s.", name); return end
  if name == "lamp" then
    st.said = st.lamp and "The lamp goes out." or "The lamp is now on."
    st.lamp = not st.lamp
  elseif name == "key" then
    if st.room == 4 then
      st.unlocked = true
      st.said = "You unlock the vault door below."
    else
      st.said = "There is no lock here."
    end
  elseif name == "rope" then
    if st.room == 3 then enter(st, 4, "You climb the rope into the tower.")
    else st.said = "Nothing to climb here." end
  else
    st.said = "Nothing happens."
  end
end

local function eat(st, name)
  if name ~= "bread" then st.said = string.format("You cannot eat the %s.", name); return end
  if not carried(st, name) then st.said = "You have nothing to eat."; return end
  put(st, name, 1, 0, "You eat the bread; more is baking in the kitchen.")
  st.hunger = 0
end

local function look(st)
  local room = ROOMS[st.room]
  local dirs, here = {}, {}
  for _, p in ipairs(room.exits) do dirs[#dirs + 1] = p[1] end
  for i, it in ipairs(ITEMS) do
    if st.places[i] == st.room then here[#here + 1] = it end
  end
  st.said = string.format("%s: exits %s; items %s.", room.name, table.concat(dirs, ","), table.concat(here, ","))
end

local function step(st, cmd)
  local k = cmd.kind
  if k == "go" then go(st, cmd.arg)
  elseif k == "take" then take(st, cmd.arg)
  elseif k == "drop" then drop(st, cmd.arg)
  elseif k == "use" then use_item(st, cmd.arg)
  elseif k == "eat" then eat(st, cmd.arg)
  elseif k == "look" then look(st)
  else st.said = string.format("I do not know how to %s.", cmd.arg) end
end

local st = {room = 0, lamp = false, unlocked = false, score = 0, moves = 0, hunger = 0,
            places = {0, 2, 5, 3, 1}, said = ""}
local seed = 99
local chars, locked_tries = 0, 0
for turn = 1, 1800000 do
  seed = next_seed(seed)
  local line = LINES[seed % #LINES + 1]
  step(st, parse(line))
  chars = chars + #st.said
  if st.said == "The vault door is locked." then locked_tries = locked_tries + 1 end
  if turn % 300000 == 0 then
    print(string.format("turn %d in %s score %d moves %d hunger %d", turn, ROOMS[st.room].name,
                        st.score, st.moves, st.hunger))
    print("  " .. st.said)
  end
end
print(string.format("chars %d locked tries %d lamp %s unlocked %s", chars, locked_tries,
                    tostring(st.lamp), tostring(st.unlocked)))
look(st)
print(st.said)
