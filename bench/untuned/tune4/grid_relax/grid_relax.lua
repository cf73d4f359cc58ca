-- A plate of temperatures relaxed pass after pass, heaters held, edges clamped.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function plate(h, w, seed)
  local g = {}
  local s = seed
  for y = 1, h do
    local row = {}
    for x = 1, w do
      s = next_seed(s)
      row[x] = 15 + (s % 1000) / 100
    end
    g[y] = row
  end
  return g
end

local function is_heater(y, x)
  return (y == 10 and x >= 20 and x < 30) or (y >= 40 and y < 44 and x == 70) or (y == 55 and x == 12)
end

local function heater_temp(y, x)
  if y == 10 then return 90 elseif x == 70 then return 140 else return 60 end
end

local function relax(g, h, w)
  local out = {}
  local change = 0
  for y = 0, h - 1 do
    local ym = y - 1
    if ym < 0 then ym = 0 end
    local yp = y + 1
    if yp >= h then yp = h - 1 end
    local up = g[ym + 1]
    local row = g[y + 1]
    local down = g[yp + 1]
    local nxt = {}
    for x = 0, w - 1 do
      local xm = x - 1
      if xm < 0 then xm = 0 end
      local xp = x + 1
      if xp >= w then xp = w - 1 end
      local v = row[x + 1]
      local nv = 0.4 * v + 0.15 * (up[x + 1] + down[x + 1] + row[xm + 1] + row[xp + 1])
      if is_heater(y, x) then nv = heater_temp(y, x) end
      local d = nv - v
      if d < 0 then d = 0 - d end
      if d > change then change = d end
      nxt[#nxt + 1] = nv
    end
    out[#out + 1] = nxt
  end
  return out, change
end

local function report(g, h, w, pass, change)
  local total = 0
  local best, by, bx = 0, 0, 0
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local t = g[y + 1][x + 1]
      total = total + t
      if not is_heater(y, x) and t > best then
        best = t
        by = y
        bx = x
      end
    end
  end
  print("pass " .. fmt(pass) .. " change " .. real(change) .. " mean " .. real(total / (h * w)) ..
    " hottest " .. real(best) .. " at " .. fmt(by) .. "," .. fmt(bx))
  local letters = " .:-=+*#%@"
  for y = 0, h - 1, 6 do
    local line = "  "
    for x = 0, w - 1, 6 do
      local t = g[y + 1][x + 1]
      local k = math.floor((t - 15) / 8)
      if k < 0 then k = 0 end
      if k > 9 then k = 9 end
      line = line .. string.sub(letters, k + 1, k + 1)
    end
    print(line)
  end
end

local h, w = 64, 96
local g = plate(h, w, 4242)
for pass = 1, 3000 do
  local change
  g, change = relax(g, h, w)
  if pass % 500 == 0 then report(g, h, w, pass, change) end
end
