-- Mandelbrot: points of a grid iterated until they leave the circle of
-- radius 2 or reach the limit; the points inside counted, with a checksum.
local n, inside, sum = 600, 0, 0
for y = 0, n - 1 do
  local ci = 2 * y / n - 1
  for x = 0, n - 1 do
    local cr = 2 * x / n - 1.5
    local zr, zi, k = 0.0, 0.0, 0
    while k < 50 and zr * zr + zi * zi <= 4 do
      local t = zr * zr - zi * zi + cr
      zi = 2 * zr * zi + ci
      zr = t
      k = k + 1
    end
    if k == 50 then inside = inside + 1 end
    sum = sum + k
  end
end
print("inside " .. inside .. " iterations " .. sum)
