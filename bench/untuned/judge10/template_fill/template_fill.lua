-- Mail-merge template renderer: fills {name} placeholders in letter
-- templates from each customer's fields, with a few filters written as
-- {name|upper}, {name|pad6} and {count|plural:item}; {{ writes a brace.

local templates = {
  "Dear {title} {last|upper}, your order {order|pad6} of {count} {count|plural:crate} left {city} on {day}.",
  "Hello {first}! {count} {count|plural:parcel} {{tracked}} are on the way to {city|upper}; code {code}.",
  "{first} {last}, {city} store: balance {balance} due {day}. Ref {order|pad6}-{code|upper}. {note}",
  "Reminder for {title} {last}: {count|plural:box} waiting since {day} at the {city} depot.",
}

local firsts = { "anna", "boris", "chen", "dara", "emil", "fatou", "gita", "hugo", "ines", "jonas" }
local lasts = { "smith", "okafor", "lindqvist", "moreau", "tanaka", "silva", "novak", "haddad" }
local cities = { "lyon", "osaka", "accra", "quito", "perth", "turku", "lagos" }
local days = { "monday", "tuesday", "wednesday", "thursday", "friday" }
local titles = { "mr", "ms", "dr", "mx" }
local codes = { "ax", "bq", "cz", "dk" }

local function next_rand(s) return (s * 16807) % 2147483647 end

local function pick(xs, s) return xs[s % #xs + 1] end

-- Gives the fields of one made-up customer, and the seed.
local function make_customer(n, seed)
  local f = {}
  local s = next_rand(seed)
  f.first = pick(firsts, s)
  s = next_rand(s)
  f.last = pick(lasts, s)
  s = next_rand(s)
  f.city = pick(cities, s)
  s = next_rand(s)
  f.day = pick(days, s)
  s = next_rand(s)
  f.title = pick(titles, s)
  s = next_rand(s)
  f.count = tostring(s % 4)
  s = next_rand(s)
  f.balance = string.format("%.2f", (s % 100000) / 100)
  s = next_rand(s)
  f.order = tostring(n)
  f.code = pick(codes, s) .. (s % 1000)
  return f, s
end

local function apply_filter(value, filter)
  if filter == "" then return value end
  if filter == "upper" then return string.upper(value) end
  if filter:sub(1, 3) == "pad" then
    local width = tonumber(filter:sub(4))
    if #value >= width then return value end
    return string.rep("0", width - #value) .. value
  end
  if filter:sub(1, 7) == "plural:" then
    local noun = filter:sub(8)
    if value == "1" then return noun end
    return noun .. "s"
  end
  return value
end

-- Fills one placeholder body such as "last|upper".
local function fill(fields, body)
  local bar = string.find(body, "|", 1, true)
  local key, filter = body, ""
  if bar then key, filter = body:sub(1, bar - 1), body:sub(bar + 1) end
  local v = fields[key]
  if v == nil then return "[" .. key .. "?]" end
  return apply_filter(v, filter)
end

local function render(template, fields)
  local out = ""
  local i = 1
  local n = #template
  while i <= n do
    local c = template:sub(i, i)
    local nxt = template:sub(i + 1, i + 1)
    if c == "{" and nxt == "{" then
      out = out .. "{"
      i = i + 2
    elseif c == "{" then
      local close = string.find(template, "}", i, true)
      out = out .. fill(fields, template:sub(i + 1, close - 1))
      i = close + 1
    elseif c == "}" and nxt == "}" then
      out = out .. "}"
      i = i + 2
    else
      out = out .. c
      i = i + 1
    end
  end
  return out
end

local function count_of(text, piece)
  local n, at = 0, 1
  while true do
    local p = string.find(text, piece, at, true)
    if not p then return n end
    n = n + 1
    at = p + #piece
  end
end

local customers = 10000
local seed = 4242
local letters, chars, missing, check = 0, 0, 0, 0
local sample = {}
for k = 0, customers - 1 do
  local fields
  fields, seed = make_customer(1000 + k, seed)
  for t = 1, #templates do
    local text = render(templates[t], fields)
    letters = letters + 1
    chars = chars + #text
    missing = missing + count_of(text, "?]")
    local comma = string.find(text, ",", 1, true)
    comma = comma and comma - 1 or -1
    check = (check * 31 + #text + comma) % 1000003
    if k == customers - 1 then sample[#sample + 1] = text end
  end
end
print("letters " .. letters .. " chars " .. chars .. " missing fields " .. missing)
print("checksum " .. check)
for _, line in ipairs(sample) do print(line) end
