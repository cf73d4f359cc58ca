-- Towers of Hanoi: the moves of a tower of discs, counted recursively, with
-- the pegs' heights kept in a list.
local function move_tower(n, from, to, via, pegs)
  if n == 0 then return pegs end
  pegs = move_tower(n - 1, from, via, to, pegs)
  pegs[from] = pegs[from] - 1
  pegs[to] = pegs[to] + 1
  pegs[3] = pegs[3] + 1
  return move_tower(n - 1, via, to, from, pegs)
end
local n = 18
local pegs = move_tower(n, 0, 1, 2, {[0] = n, 0, 0, 0})
print("moves " .. pegs[3] .. " pegs " .. pegs[0] .. " " .. pegs[1] .. " " .. pegs[2])
