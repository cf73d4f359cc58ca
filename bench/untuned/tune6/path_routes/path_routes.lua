-- Request URLs made up from parts by a small generator, taken apart as a
-- web server would (path and query, "/", "&" and "=", unescaping one
-- character at a time, "." and ".." folded), matched against a table of
-- compiled segment patterns and one of text patterns; the caught names go
-- into a key-value store the handler reads back.
local store = {}
local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, a) local v = (store[k] or 0) + a; store[k] = v; return v end

local function rand(s) return (s * 48271) % 2147483647 end

-- A "%xx" escape's byte, or -1 when the two characters are no hex.
local function escape_code(h)
  if not string.find(h, "^[0-9A-Fa-f][0-9A-Fa-f]$") then return -1 end
  return tonumber(h, 16)
end

local function unescape(s)
  local out = ""
  local i = 1
  local n = #s
  while i <= n do
    local c = string.sub(s, i, i)
    if c == "+" then
      out = out .. " "
      i = i + 1
    elseif c == "%" and i + 2 <= n then
      local code = escape_code(string.sub(s, i + 1, i + 2))
      if code >= 32 and code <= 126 then
        out = out .. string.char(code)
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

local function path_segments(path)
  local raw = split(path, "/")
  local segs = {}
  local count = 0
  for r = 1, #raw do
    local seg = unescape(raw[r])
    if seg == ".." then
      if count > 0 then count = count - 1 end
    elseif seg ~= "." and seg ~= "" then
      count = count + 1
      segs[count] = seg
    end
  end
  local out = {}
  for k = 1, count do out[k] = segs[k] end
  return out
end

local function compile(pattern)
  local segs = {}
  for _, part in ipairs(split(pattern, "/")) do
    if part ~= "" then
      local first = string.sub(part, 1, 1)
      if first == ":" then
        segs[#segs + 1] = { tag = "param", text = string.sub(part, 2) }
      elseif first == "*" then
        segs[#segs + 1] = { tag = "rest", text = string.sub(part, 2) }
      else
        segs[#segs + 1] = { tag = "lit", text = part }
      end
    end
  end
  return segs
end

local function text_parts(pattern)
  local out = {}
  for _, part in ipairs(split(pattern, "/")) do
    if part ~= "" then out[#out + 1] = part end
  end
  return out
end

local function rest_of(parts, from)
  local out = ""
  for j = from, #parts do
    if j > from then out = out .. "/" end
    out = out .. parts[j]
  end
  return out
end

local function match_segs(segs, parts)
  local caught = {}
  local i = 1
  while i <= #segs do
    local seg = segs[i]
    if seg.tag == "rest" then
      caught[#caught + 1] = { seg.text, rest_of(parts, i) }
      return caught
    elseif seg.tag == "param" then
      if i > #parts then return nil end
      caught[#caught + 1] = { seg.text, parts[i] }
    else
      if i > #parts or parts[i] ~= seg.text then return nil end
    end
    i = i + 1
  end
  if i == #parts + 1 then return caught end
  return nil
end

local function match_texts(pat, parts)
  local caught = {}
  local i = 1
  while i <= #pat do
    local want = pat[i]
    local first = string.sub(want, 1, 1)
    if first == "*" then
      caught[#caught + 1] = { string.sub(want, 2), rest_of(parts, i) }
      return caught
    end
    if i > #parts then return nil end
    if first == ":" then
      caught[#caught + 1] = { string.sub(want, 2), parts[i] }
    elseif want ~= parts[i] then
      return nil
    end
    i = i + 1
  end
  if i == #parts + 1 then return caught end
  return nil
end

local function store_caught(caught)
  for _, pair in ipairs(caught) do st_set("cap:" .. pair[1], pair[2]) end
  return #caught
end

local function read_back(caught)
  local total = 0
  for i = 1, #caught do total = total + #st_get("cap:" .. caught[i][1], "") end
  return total
end

local variant_patterns = { "/users/:id", "/users/:id/posts/:post", "/users/:id/posts/:post/edit",
                           "/api/:version/:kind/:key", "/api/:version/:kind", "/static/*path" }
local text_patterns = { "/shop/items/:sku", "/shop/cart", "/blog/:year/:slug", "/search", "/files/*path", "/" }
local routes, texts = {}, {}
for i, p in ipairs(variant_patterns) do routes[i] = { name = p, segs = compile(p) } end
for i, p in ipairs(text_patterns) do texts[i] = { name = p, segs = text_parts(p) } end
local heads = { "users", "api", "shop", "static", "blog", "search", "users", "api", "files" }
local words = { "users", "posts", "edit", "api", "v1", "v2", "items", "cart", "css", "app.js", "2026",
                "hello-world", "42", "7", "1337", "%7Ebob", "a%2Fb", "x%41y", "caf%C3%A9", ".", "..", "",
                "%2e%2e", "%2E", "shop", "blog", "b%20c" }
local keys = { "q", "page", "sort", "tag", "x%20y", "q" }
local values = { "1", "42", "asc", "desc", "a%2Bb", "caf%C3%A9", "hello+world", "%7Euser", "" }
local seed = 20270103
local urls = 240000
local unmatched, caught_chars, pairs_seen = 0, 0, 0
for n = 0, urls - 1 do
  seed = rand(seed)
  local url = "/" .. heads[seed % #heads + 1]
  seed = rand(seed)
  local depth = seed % 5
  for _ = 1, depth do
    seed = rand(seed)
    url = url .. "/" .. words[seed % #words + 1]
  end
  seed = rand(seed)
  if seed % 7 == 0 then url = url .. "/" end
  seed = rand(seed)
  local nq = seed % 4
  for k = 0, nq - 1 do
    url = url .. (k == 0 and "?" or "&")
    seed = rand(seed)
    url = url .. keys[seed % #keys + 1] .. "="
    seed = rand(seed)
    url = url .. values[seed % #values + 1]
  end

  local q = string.find(url, "?", 1, true)
  local path = q and string.sub(url, 1, q - 1) or url
  local query = q and string.sub(url, q + 1) or ""
  local parts = path_segments(path)
  if query ~= "" then
    for _, item in ipairs(split(query, "&")) do
      local kv = split(item, "=")
      local key = unescape(kv[1])
      local value = kv[2] and unescape(kv[2]) or ""
      st_add("qk:" .. key, 1)
      st_set("q:" .. key, value)
      pairs_seen = pairs_seen + 1
    end
  end

  local found, caught = nil, nil
  for r = 1, #routes do
    local got = match_segs(routes[r].segs, parts)
    if got then found = routes[r].name; caught = got; break end
  end
  if not found then
    for r = 1, #texts do
      local got = match_texts(texts[r].segs, parts)
      if got then found = texts[r].name; caught = got; break end
    end
  end
  if not found then
    unmatched = unmatched + 1
  else
    st_add("hit:" .. found, 1)
    store_caught(caught)
    caught_chars = caught_chars + read_back(caught)
  end
  if n % 30000 == 0 then
    print(url .. " -> /" .. table.concat(parts, "/") .. " " .. (found or "none"))
  end
end
for _, rt in ipairs(routes) do print(rt.name .. " " .. string.format("%d", st_get("hit:" .. rt.name, 0))) end
for _, rt in ipairs(texts) do print(rt.name .. " " .. string.format("%d", st_get("hit:" .. rt.name, 0))) end
for _, key in ipairs({ "q", "page", "sort", "tag", "x y" }) do
  print("key " .. key .. " " .. string.format("%d", st_get("qk:" .. key, 0)) .. " last " .. st_get("q:" .. key, ""))
end
print(string.format("unmatched %d caught %d pairs %d", unmatched, caught_chars, pairs_seen))
