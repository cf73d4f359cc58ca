-- A URL and query-string parser with a router: request URLs (with dot
-- segments, doubled slashes and escapes to clean up) are split into scheme,
-- host, port, path, query and fragment, the path is normalised and matched
-- against route patterns with :name and *rest parts, and the hits counted.

local WORDS = {"red", "shoes", "garden", "lamp", "winter", "coat", "blue", "chair", "desk", "oak"}
local HOSTS = {"Shop.Example.com", "api.example.com", "static.example.org", "blog.example.net"}
local ESCAPES = {["20"] = " ", ["26"] = "&", ["2F"] = "/", ["3D"] = "=", ["25"] = "%", ["2B"] = "+"}

local function split_path(p)
  local parts = {}
  for seg in p:gmatch("[^/]+") do parts[#parts + 1] = seg end
  return parts
end

local ROUTES = {}
for _, p in ipairs({{"home", "/"}, {"user", "/users/:id"}, {"user_orders", "/users/:id/orders"},
    {"order", "/users/:id/orders/:order"}, {"product", "/products/:slug"}, {"search", "/search"},
    {"blog_post", "/blog/:year/:month/:slug"}, {"static", "/static/*file"}, {"api_item", "/api/v2/items/:id"}}) do
  ROUTES[#ROUTES + 1] = {name = p[1], parts = split_path(p[2])}
end

local seed = 99991
local function rnd(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function two(n) return string.format("%02d", n) end

local function word() return WORDS[rnd(#WORDS) + 1] end

local function slug()
  local a = word()
  local b = word()
  return a .. "-" .. b
end

local function template()
  local k = rnd(10)
  if k == 0 then return {} end
  if k == 1 then return {"users", string.format("%d", 1 + rnd(99999))} end
  if k == 2 then return {"users", string.format("%d", 1 + rnd(99999)), "orders"} end
  if k == 3 then
    local id = 1 + rnd(99999)
    return {"users", string.format("%d", id), "orders", string.format("%d", 1 + rnd(5000))}
  end
  if k == 4 then return {"products", slug()} end
  if k == 5 then return {"search"} end
  if k == 6 then
    local y = 2015 + rnd(10)
    local m = two(1 + rnd(12))
    return {"blog", string.format("%d", y), m, slug()}
  end
  if k == 7 then
    local dir = ({"css", "img", "js"})[rnd(3) + 1]
    return {"static", dir, word() .. "." .. dir}
  end
  if k == 8 then return {"api", "v2", "items", string.format("%d", 1 + rnd(99999))} end
  return {"unknown", slug()}
end

local function query_value(key)
  if key == "page" then return string.format("%d", 1 + rnd(20)) end
  if key == "q" then
    local a = word()
    local glue = ({"%20", "+", "%26"})[rnd(3) + 1]
    local b = word()
    return a .. glue .. b
  end
  if key == "sort" then return ({"asc", "desc"})[rnd(2) + 1] end
  if key == "lang" then return ({"en", "fr", "de"})[rnd(3) + 1] end
  return "a%2Fb%3D" .. string.format("%d", rnd(100))
end

local KEYS = {"page", "q", "sort", "lang", "ref"}

local function make_url()
  local scheme = ({"http", "https"})[rnd(2) + 1]
  local host = HOSTS[rnd(#HOSTS) + 1]
  local port = rnd(3) == 0 and ":8080" or ""
  local segs = template()
  local path = ""
  for i = 1, #segs do
    local noise = rnd(8)
    if noise == 0 then path = path .. "/." end
    if noise == 1 then path = path .. "/" end
    if noise == 2 then path = path .. "/" .. word() .. "/.." end
    path = path .. "/" .. segs[i]
  end
  if rnd(4) == 0 then path = path .. "/" end
  local url = scheme .. "://" .. host .. port .. path
  local nq = rnd(4)
  for j = 0, nq - 1 do
    local key = KEYS[rnd(#KEYS) + 1]
    local sep = j == 0 and "?" or "&"
    url = url .. sep .. key .. "=" .. query_value(key)
  end
  if rnd(5) == 0 then url = url .. "#top" end
  return url
end

-- Splits a text at the first separator: before, after, whether found.
local function cut(text, sep)
  local i = string.find(text, sep, 1, true)
  if not i then return text, "", false end
  return text:sub(1, i - 1), text:sub(i + #sep), true
end

local function decode(t)
  if not t:find("%", 1, true) and not t:find("+", 1, true) then return t end
  local out = {}
  local i = 1
  while i <= #t do
    local c = t:sub(i, i)
    if c == "%" then
      out[#out + 1] = ESCAPES[t:sub(i + 1, i + 2)]
      i = i + 3
    else
      out[#out + 1] = c == "+" and " " or c
      i = i + 1
    end
  end
  return table.concat(out)
end

local function normalise(path)
  local stack = {}
  for p in path:gmatch("[^/]*") do
    if p == ".." then
      if #stack > 0 then stack[#stack] = nil end
    elseif p ~= "" and p ~= "." then
      stack[#stack + 1] = p
    end
  end
  return stack
end

local function parse_query(q)
  local pairs_ = {}
  if q == "" then return pairs_ end
  for item in q:gmatch("[^&]+") do
    local k, v = cut(item, "=")
    pairs_[#pairs_ + 1] = {decode(k), decode(v)}
  end
  return pairs_
end

local function parse_url(u)
  local scheme, rest = cut(u, "://")
  scheme = scheme:lower()
  local fragment, query, authority, path
  rest, fragment = cut(rest, "#")
  rest, query = cut(rest, "?")
  authority, path = cut(rest, "/")
  local host, port, has_port = cut(authority, ":")
  if has_port then port = tonumber(port) elseif scheme == "https" then port = 443 else port = 80 end
  return {scheme = scheme, host = host:lower(), port = port, segs = normalise("/" .. path),
          query = parse_query(query), fragment = fragment}
end

local function match_route(pat, segs)
  local params = {}
  for i = 1, #pat do
    local p = pat[i]
    if p:sub(1, 1) == "*" then
      params[#params + 1] = {p:sub(2), table.concat(segs, "/", i)}
      return params
    end
    if i > #segs then return nil end
    if p:sub(1, 1) == ":" then
      params[#params + 1] = {p:sub(2), segs[i]}
    elseif p ~= segs[i] then
      return nil
    end
  end
  if #segs ~= #pat then return nil end
  return params
end

local function route(segs)
  for i, r in ipairs(ROUTES) do
    local ps = match_route(r.parts, segs)
    if ps then return i, ps end
  end
  return nil, {}
end

local requests = 240000
local hits = {}
for i = 1, #ROUTES + 1 do hits[i] = 0 end
local id_sum, pages, q_chars, secure = 0, 0, 0, 0
for n = 0, requests - 1 do
  local u = parse_url(make_url())
  local idx, ps = route(u.segs)
  local slot = idx or #ROUTES + 1
  hits[slot] = hits[slot] + 1
  for _, p in ipairs(ps) do
    if p[1] == "id" or p[1] == "order" then id_sum = id_sum + tonumber(p[2]) end
  end
  for _, kv in ipairs(u.query) do
    if kv[1] == "page" then pages = pages + tonumber(kv[2]) end
    if kv[1] == "q" then q_chars = q_chars + #kv[2] end
  end
  if u.port == 443 or (u.port == 8080 and u.scheme == "https") then secure = secure + 1 end
  if n % 12000 == 0 then
    local name = idx and ROUTES[idx].name or "not_found"
    local shown, qs = {}, {}
    for _, p in ipairs(ps) do shown[#shown + 1] = p[1] .. "=" .. p[2] end
    for _, p in ipairs(u.query) do qs[#qs + 1] = p[1] .. "=" .. p[2] end
    print(string.format("%d %s://%s:%d/%s -> %s [%s] ?%s #%s", n, u.scheme, u.host, u.port,
      table.concat(u.segs, "/"), name, table.concat(shown, ","), table.concat(qs, "&"), u.fragment))
  end
end
for i, r in ipairs(ROUTES) do print(string.format("%s: %d", r.name, hits[i])) end
print(string.format("not_found: %d", hits[#ROUTES + 1]))
print(string.format("id sum %d pages %d query chars %d secure %d", id_sum, pages, q_chars, secure))
