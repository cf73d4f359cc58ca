-- A small web router: generated request paths split on "/", each part
-- unescaped, normalised with a stack and matched against route patterns
-- with ":name" and "*rest" parts.
local function fmt(x) return string.format("%d", x) end

local function nxt(s) return (s * 16807) % 2147483647 end

local function hex_value(c)
  local i = string.find("0123456789abcdef", string.lower(c), 1, true)
  if i == nil then return -1 else return i - 1 end
end

local function unescape(part, tbl)
  if not string.find(part, "%", 1, true) then return part end
  local out = ""
  local i = 1
  local n = #part
  while i <= n do
    local c = string.sub(part, i, i)
    if c == "%" and i + 2 <= n then
      local hi = hex_value(string.sub(part, i + 1, i + 1))
      local lo = hex_value(string.sub(part, i + 2, i + 2))
      local v = hi * 16 + lo
      if hi >= 0 and lo >= 0 and v >= 32 and v < 127 then
        out = out .. string.sub(tbl, v - 31, v - 31)
        i = i + 3
      else
        out = out .. c
        i = i + 1
      end
    else
      out = out .. c
      i = i + 1
    end
  end
  return out
end

local function split(s, sep)
  local out = {}
  local start = 1
  while true do
    local at = string.find(s, sep, start, true)
    if not at then
      out[#out + 1] = string.sub(s, start)
      return out
    end
    out[#out + 1] = string.sub(s, start, at - 1)
    start = at + #sep
  end
end

local function normalise(path, tbl)
  local pieces = split(path, "/")
  local stack = {}
  for i = 1, #pieces do
    local p = unescape(pieces[i], tbl)
    if p == ".." then
      if #stack > 0 then stack[#stack] = nil end
    elseif p ~= "" and p ~= "." then
      stack[#stack + 1] = p
    end
  end
  return stack
end

local function match_route(route, parts)
  local pat = route.parts
  local caught = 1
  local i = 1
  while i <= #pat do
    local want = pat[i]
    if string.sub(want, 1, 1) == "*" then
      for j = i, #parts do caught = caught + #parts[j] + 1 end
      return caught
    end
    if i > #parts then return 0 end
    if string.sub(want, 1, 1) == ":" then
      caught = caught + #parts[i]
    elseif want ~= parts[i] then
      return 0
    end
    i = i + 1
  end
  if i == #parts + 1 then return caught else return 0 end
end

local tbl = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
local patterns = {"/users/:id", "/users/:id/posts/:post", "/users/:id/posts/:post/edit", "/shop/items/:sku",
                  "/shop/cart", "/static/*rest", "/api/v2/:kind/:key", "/api/v2/:kind/:key/history", "/about", "/"}
local routes = {}
for i = 1, #patterns do routes[#routes + 1] = {name = patterns[i], parts = normalise(patterns[i], tbl)} end
local words = {"users", "posts", "shop", "items", "cart", "static", "api", "v2", "edit", "history", "about",
               "css", "img", "a%2Fb", "%7Ejo", "Caf%C3", "x%41y", "..", ".", "", "42", "1337", "z%20z", "%2e%2E"}
local heads = {"users", "shop", "static", "api", "about", "users", "api", "static"}
local hits = {}
for k = 1, #routes + 1 do hits[k] = 0 end
local caught = 0
local seed = 4242
for n = 0, 559999 do
  seed = nxt(seed)
  local path = "/" .. heads[seed % #heads + 1]
  seed = nxt(seed)
  local depth = seed % 5
  for d = 1, depth do
    seed = nxt(seed)
    path = path .. "/" .. words[seed % #words + 1]
  end
  local parts = normalise(path, tbl)
  local found = #routes + 1
  local r = 1
  while r <= #routes and found == #routes + 1 do
    local got = match_route(routes[r], parts)
    if got > 0 then
      found = r
      caught = caught + got
    end
    r = r + 1
  end
  hits[found] = hits[found] + 1
  if n % 80000 == 0 then
    print("path " .. path .. " -> " .. table.concat(parts, "/") .. " route " .. fmt(found - 1))
  end
end
for r = 1, #routes do print(routes[r].name .. " " .. fmt(hits[r])) end
print("unmatched " .. fmt(hits[#routes + 1]) .. " caught " .. fmt(caught))
