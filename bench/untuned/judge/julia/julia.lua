-- A Julia set on a grid: escape times summed, with a checksum.
local cr, ci, size = -0.8, 0.156, 640
local sum, picture = 0, 0
for py = 0, size - 1 do
  for px = 0, size - 1 do
    local zr = 3 * px / size - 1.5
    local zi = 3 * py / size - 1.5
    local n = 0
    while true do
      local zr2, zi2 = zr * zr, zi * zi
      if zr2 + zi2 > 4 or n >= 120 then break end
      zi = 2 * zr * zi + ci
      zr = zr2 - zi2 + cr
      n = n + 1
    end
    sum = sum + n
    picture = (picture * 31 + n) % 1000003
  end
end
print("sum " .. sum .. " picture " .. picture)
