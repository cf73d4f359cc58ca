-- Records and variants: a list of shapes (variants carrying records) made
-- from a simple random sequence, taken apart by tag, many times.
local function make_shapes(n)
  local shapes, seed = {}, 7
  for _ = 1, n do
    seed = (seed * 1103 + 12345) % 65536
    local k = seed % 4
    local p = {x = seed % 100, y = seed % 37}
    local s
    if k == 0 then s = {tag = "Circle", p.x, p.y}
    elseif k == 1 then s = {tag = "Rect", p.x, p.y}
    elseif k == 2 then s = {tag = "Segment", p.x, p.y}
    else s = {tag = "Empty"} end
    shapes[#shapes + 1] = s
  end
  return shapes
end
local function weight(s)
  local t = s.tag
  if t == "Circle" then return s[1] * 3 + s[2]
  elseif t == "Rect" then return s[1] * s[2]
  elseif t == "Segment" then return s[1] + s[2]
  else return 1 end
end
local shapes, total = make_shapes(20000), 0
for _ = 1, 10 do
  for i = 1, #shapes do total = total + weight(shapes[i]) end
end
print("weight " .. total)
