-- A lending library's ledger: members borrow, renew and return books day
-- after day; tables keep who holds each book, when it is due, each
-- member's loans and late fees. A short report ends the run.

local MEMBERS, BOOKS, DAYS, PER_DAY = 300, 1200, 6000, 40
local LOAN_DAYS, FEE_PER_DAY = 14, 5

local function next_seed(s) return (s * 16807) % 2147483647 end

local function member_id(i) return string.format("M%04d", i) end
local function book_id(i) return string.format("B%05d", i) end

local holder, due, loans, fees, borrowed, refused = {}, {}, {}, {}, {}, {}

local function make_members(seed)
  local firsts = { "Ada", "Bo", "Cyd", "Dana", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jo" }
  local lasts = { "Reed", "Stone", "Marsh", "Hale", "Price", "Wolfe", "Lane" }
  local s = seed
  local out = {}
  for i = 0, MEMBERS - 1 do
    s = next_seed(s)
    local name = firsts[s % #firsts + 1] .. " " .. lasts[math.floor(s / 16) % #lasts + 1]
    out[i] = { id = member_id(i), name = name, limit = 2 + s % 4 }
  end
  return out, s
end

-- Lends a book; answers true and the due day, or false and a reason.
local function borrow(member, book, today)
  if (holder[book] or "") ~= "" then return false, "on loan" end
  if (loans[member.id] or 0) >= member.limit then return false, "limit reached" end
  if (fees[member.id] or 0) > 500 then return false, "unpaid fees" end
  holder[book] = member.id
  due[book] = today + LOAN_DAYS
  loans[member.id] = (loans[member.id] or 0) + 1
  borrowed[book] = (borrowed[book] or 0) + 1
  return true, today + LOAN_DAYS
end

local function renew(member, book, today)
  if (holder[book] or "") ~= member.id then return false, "not the holder" end
  if (due[book] or 0) < today then return false, "overdue" end
  due[book] = due[book] + LOAN_DAYS
  return true, due[book]
end

-- Takes a book back; answers true and the fee charged, or false and a reason.
local function give_back(book, today)
  local who = holder[book] or ""
  if who == "" then return false, "not on loan" end
  local late = today - (due[book] or 0)
  local fee = late > 0 and late * FEE_PER_DAY or 0
  holder[book] = ""
  loans[who] = (loans[who] or 0) - 1
  if fee > 0 then fees[who] = (fees[who] or 0) + fee end
  return true, fee
end

local function apply(event, members, today)
  if event.kind == "Borrow" then
    return borrow(members[tonumber(event.m:sub(2))], event.b, today)
  elseif event.kind == "Renew" then
    return renew(members[tonumber(event.m:sub(2))], event.b, today)
  else
    return give_back(event.b, today)
  end
end

local members, seed = make_members(99)
local refusals = {}
local fees_total, lent, renewed, returned, checksum = 0, 0, 0, 0, 0
for day = 0, DAYS - 1 do
  for k = 1, PER_DAY do
    seed = next_seed(seed)
    local roll = seed % 10
    seed = next_seed(seed)
    local m = member_id(seed % MEMBERS)
    seed = next_seed(seed)
    -- Popular books: a low number is drawn more often.
    local b = book_id(math.min(seed % BOOKS, math.floor(seed / 7) % BOOKS))
    -- Renewals are mostly asked for by whoever holds the book.
    local asker = holder[b] or ""
    if asker == "" or roll == 4 then asker = m end
    local event
    if roll < 4 then event = { kind = "Borrow", m = m, b = b }
    elseif roll < 6 then event = { kind = "Renew", m = asker, b = b }
    else event = { kind = "Return", b = b } end
    local good, v = apply(event, members, day)
    if not good then
      refused[v] = (refused[v] or 0) + 1
      if refused[v] == 1 then refusals[#refusals + 1] = v end
    else
      if event.kind == "Borrow" then lent = lent + 1 end
      if event.kind == "Renew" then renewed = renewed + 1 end
      if event.kind == "Return" then
        returned = returned + 1
        fees_total = fees_total + v
      end
      checksum = (checksum * 17 + v + day) % 1000000007
    end
  end
  -- Once a week every member pays off part of the fees.
  if day % 7 == 6 then
    for i = 0, MEMBERS - 1 do
      local key = member_id(i)
      local owed = fees[key] or 0
      if owed > 0 then fees[key] = owed - math.min(owed, 40) end
    end
  end
end
print("lent " .. lent .. ", renewed " .. renewed .. ", returned " .. returned .. ", fees " .. fees_total)
print("checksum " .. checksum)
for _, reason in ipairs(refusals) do
  print("refused (" .. reason .. "): " .. refused[reason])
end
local best, best_book, out_now = 0, "", 0
for i = 0, BOOKS - 1 do
  local b = book_id(i)
  local n = borrowed[b] or 0
  if n > best then best, best_book = n, b end
  if (holder[b] or "") ~= "" then out_now = out_now + 1 end
end
local owing = {}
for i = 0, MEMBERS - 1 do
  if (fees[members[i].id] or 0) > 0 then owing[#owing + 1] = members[i] end
end
print("most borrowed " .. best_book .. " (" .. best .. " times), out now " .. out_now)
print("members owing " .. #owing .. ", first of them " .. (#owing > 0 and owing[1].name or "nobody"))
