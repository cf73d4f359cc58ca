-- Card numbers and IBANs as a clerk would type them: made up at random,
-- some mistyped, then checked (Luhn digit, network and length; mod-97 for
-- IBANs) and tallied.

local CARDS, IBANS = 200000, 80000
local LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
local NETWORK_NAMES = { "visa", "mastercard", "amex", "discover", "diners" }
local MISTAKES = { "intact", "swap", "typo", "letter", "drop" }

local NETWORKS = {
  { name = "visa", prefix = "4", length = 16 },
  { name = "mastercard", prefix = "51", length = 16 },
  { name = "mastercard", prefix = "52", length = 16 },
  { name = "mastercard", prefix = "53", length = 16 },
  { name = "mastercard", prefix = "54", length = 16 },
  { name = "mastercard", prefix = "55", length = 16 },
  { name = "amex", prefix = "34", length = 15 },
  { name = "amex", prefix = "37", length = 15 },
  { name = "discover", prefix = "6011", length = 16 },
  { name = "diners", prefix = "36", length = 14 },
}
local COUNTRIES = {
  { code = "DE", letters = 0, digits = 18 }, { code = "GB", letters = 4, digits = 14 },
  { code = "NL", letters = 4, digits = 10 }, { code = "FR", letters = 0, digits = 23 },
  { code = "IT", letters = 1, digits = 22 }, { code = "ES", letters = 0, digits = 20 },
}

local seed = 4242
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local counts = {}
local function tally(key)
  counts[key] = (counts[key] or 0) + 1
end
local function count(key) return counts[key] or 0 end

local function is_digit(c) return c >= "0" and c <= "9" end

local function luhn_total(number)
  local total = 0
  local doubled = false
  for i = #number, 1, -1 do
    local d = number:byte(i) - 48
    if doubled then
      d = d * 2
      if d > 9 then d = d - 9 end
    end
    total = total + d
    doubled = not doubled
  end
  return total
end

local function make_card()
  local network = NETWORKS[rnd(#NETWORKS) + 1]
  local body = network.prefix
  while #body < network.length - 1 do
    body = body .. tostring(rnd(10))
  end
  local check = (10 - luhn_total(body .. "0") % 10) % 10
  return body .. tostring(check)
end

-- Mistypes a text of digits or letters; kind 0 leaves it alone.
local function mistype(s, kind)
  local p = rnd(#s - 1) + 1
  if kind == 1 then
    return s:sub(1, p - 1) .. s:sub(p + 1, p + 1) .. s:sub(p, p) .. s:sub(p + 2)
  elseif kind == 2 then
    local c = s:sub(p, p)
    local d = is_digit(c) and (c:byte() - 48) or -1
    return s:sub(1, p - 1) .. tostring((d + 1 + rnd(9)) % 10) .. s:sub(p + 1)
  elseif kind == 3 then
    return s:sub(1, p - 1) .. "O" .. s:sub(p + 1)
  elseif kind == 4 then
    return s:sub(1, p - 1) .. s:sub(p + 1)
  end
  return s
end

local function grouped(s, sep)
  local parts = {}
  for i = 1, #s, 4 do parts[#parts + 1] = s:sub(i, i + 3) end
  return table.concat(parts, sep)
end

local function check_card(typed)
  local s = typed:gsub("[ %-]", "")
  if s:find("[^0-9]") then return "bad characters", false end
  local network
  for _, x in ipairs(NETWORKS) do
    if s:sub(1, #x.prefix) == x.prefix then network = x; break end
  end
  if not network then return "unknown", false end
  if #s ~= network.length then return "bad length " .. network.name, false end
  if luhn_total(s) % 10 ~= 0 then return "bad check " .. network.name, false end
  return "valid " .. network.name, true
end

local function mod97(s)
  local r = 0
  for i = 1, #s do
    local b = s:byte(i)
    if b >= 48 and b <= 57 then
      r = (r * 10 + b - 48) % 97
    else
      r = (r * 100 + b - 55) % 97
    end
  end
  return r
end

local function make_iban(country)
  local parts = {}
  for _ = 1, country.letters do
    local k = rnd(26) + 1
    parts[#parts + 1] = LETTERS:sub(k, k)
  end
  for _ = 1, country.digits do parts[#parts + 1] = tostring(rnd(10)) end
  local bban = table.concat(parts)
  local check = 98 - mod97(bban .. country.code .. "00")
  return string.format("%s%02d%s", country.code, check, bban)
end

local function check_iban(typed)
  local s = typed:gsub(" ", "")
  local code = s:sub(1, 2)
  local country
  for _, c in ipairs(COUNTRIES) do
    if c.code == code then country = c; break end
  end
  if not country then return "unknown", false end
  if #s ~= 4 + country.letters + country.digits then return "bad length " .. code, false end
  if s:find("[^0-9A-Z]", 3) then return "bad characters", false end
  if mod97(s:sub(5) .. s:sub(1, 4)) ~= 1 then return "bad check " .. code, false end
  return "valid " .. code, true
end

local function pick_mistake()
  local r = rnd(20)
  if r < 12 then return 0 elseif r < 15 then return 1 elseif r < 18 then return 2
  elseif r < 19 then return 3 else return 4 end
end

local SEPS = { [0] = " ", "-", "" }
local sum_last4 = 0
for n = 0, CARDS - 1 do
  local number = make_card()
  local kind = pick_mistake()
  local typed_digits = mistype(number, kind)
  local typed = grouped(typed_digits, SEPS[rnd(3)])
  local key, valid = check_card(typed)
  tally("card " .. key)
  if valid then
    tally("card missed " .. MISTAKES[kind + 1])
    sum_last4 = (sum_last4 + tonumber(number:sub(-4))) % 1000000007
  else
    tally("card caught " .. MISTAKES[kind + 1])
  end
  if n < 6 then print("card " .. typed .. " -> " .. key) end
end
for n = 0, IBANS - 1 do
  local country = COUNTRIES[rnd(#COUNTRIES) + 1]
  local iban = make_iban(country)
  local kind = pick_mistake()
  local typed = grouped(mistype(iban, kind), " ")
  local key, valid = check_iban(typed)
  tally("iban " .. key)
  if valid then tally("iban missed " .. MISTAKES[kind + 1])
  else tally("iban caught " .. MISTAKES[kind + 1]) end
  if n < 6 then print("iban " .. typed .. " -> " .. key) end
end

print(string.format("cards: %d, last four digits of valid ones summed: %d", CARDS, sum_last4))
for _, name in ipairs(NETWORK_NAMES) do
  print(string.format("  %s: valid %d, bad check %d, bad length %d", name,
    count("card valid " .. name), count("card bad check " .. name), count("card bad length " .. name)))
end
print(string.format("  unknown network %d, bad characters %d", count("card unknown"), count("card bad characters")))
for _, m in ipairs(MISTAKES) do
  print(string.format("  %s: caught %d, missed %d", m, count("card caught " .. m), count("card missed " .. m)))
end
print(string.format("ibans: %d", IBANS))
for _, c in ipairs(COUNTRIES) do
  local code = c.code
  print(string.format("  %s: valid %d, bad check %d, bad length %d", code,
    count("iban valid " .. code), count("iban bad check " .. code), count("iban bad length " .. code)))
end
print(string.format("  unknown country %d, bad characters %d", count("iban unknown"), count("iban bad characters")))
for _, m in ipairs(MISTAKES) do
  print(string.format("  %s: caught %d, missed %d", m, count("iban caught " .. m), count("iban missed " .. m)))
end
