-- A sudoku solved by backtracking over a table of 81 numbers.
local floor = math.floor
local function fits(g, cell, d)
  local r, c = floor(cell / 9), cell % 9
  for k = 0, 8 do
    if g[r * 9 + k] == d then return false end
    if g[k * 9 + c] == d then return false end
  end
  local br, bc = r - r % 3, c - c % 3
  for i = 0, 2 do
    for j = 0, 2 do
      if g[(br + i) * 9 + bc + j] == d then return false end
    end
  end
  return true
end
local function solve(g, tries)
  local cell = 0
  while cell < 81 and g[cell] ~= 0 do cell = cell + 1 end
  if cell == 81 then return g, tries end
  for d = 1, 9 do
    if fits(g, cell, d) then
      g[cell] = d
      local got, t = solve(g, tries + 1)
      if got then return got, t end
      g[cell] = 0
      tries = tries + 1
    end
  end
  return nil, tries
end
local puzzles = {"530070000600195000098000060800060003400803001700020006060000280000419005000080079",
                 "000000907000420180000705026100904000050000040000507009920108000034059000507000000",
                 "100007090030020008009600500005300900010080002600004000300000010040000007007000300",
                    "800000000003600000070090200050007000000045700000100030001000068008500010090000400"}
for p = 1, #puzzles do
  local g = {}
  for i = 1, 81 do g[i - 1] = tonumber(puzzles[p]:sub(i, i)) end
  local got, tries = solve(g, 0)
  local row = ""
  for k = 0, 8 do row = row .. got[k] end
  print("puzzle " .. (p - 1) .. " first row " .. row .. " after " .. tries .. " tries")
end
