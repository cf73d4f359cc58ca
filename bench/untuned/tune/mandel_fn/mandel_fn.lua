-- Mandelbrot: each point's escape count from a function of its own.
local function escape(cr, ci, limit)
  local x, y = 0, 0
  for k = 0, limit - 1 do
    local x2, y2 = x * x, y * y
    if x2 + y2 > 4 then return k end
    y = 2 * x * y + ci
    x = x2 - y2 + cr
  end
  return limit
end
local w, h, total, inside = 800, 600, 0, 0
for row = 0, h - 1 do
  local ci = row * 2.4 / h - 1.2
  for col = 0, w - 1 do
    local k = escape(col * 3.2 / w - 2.2, ci, 80)
    total = total + k
    if k == 80 then inside = inside + 1 end
  end
end
print("inside " .. inside .. " total " .. total)
