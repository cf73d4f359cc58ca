-- Minesweeper boards: mines, neighbour counts and one click's flood
-- reveal with a stack.
local function nxt(s) return (s * 16807) % 2147483647 end
local w, h, seed, opened_total = 30, 16, 11, 0
for game = 0, 2999 do
  local mines = {}
  for i = 0, w * h - 1 do mines[i] = 0 end
  local m = 0
  while m < 40 do
    seed = nxt(seed); local c = seed % (w * h)
    if mines[c] == 0 then mines[c] = 1; m = m + 1 end
  end
  local counts = {}
  for y = 0, h - 1 do for x = 0, w - 1 do
    local n = 0
    for dy = -1, 1 do for dx = -1, 1 do
      local yy, xx = y + dy, x + dx
      if yy >= 0 and yy < h and xx >= 0 and xx < w then n = n + mines[yy * w + xx] end
    end end
    counts[y * w + x] = n
  end end
  local open = {}
  for i = 0, w * h - 1 do open[i] = false end
  seed = nxt(seed)
  local sc = seed % (w * h)
  if mines[sc] == 0 then
    local stack = {sc}
    while #stack > 0 do
      local cell = table.remove(stack)
      if not open[cell] then
        open[cell] = true
        opened_total = opened_total + 1
        if counts[cell] == 0 then
          local cy, cx = math.floor(cell / w), cell % w
          for dy = -1, 1 do for dx = -1, 1 do
            local yy, xx = cy + dy, cx + dx
            if yy >= 0 and yy < h and xx >= 0 and xx < w then
              if not open[yy * w + xx] then stack[#stack + 1] = yy * w + xx end
            end
          end end
        end
      end
    end
  end
end
print(string.format("%d", opened_total))
