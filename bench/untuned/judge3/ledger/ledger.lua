-- A ledger of account records updated by a generated stream of deposits,
-- withdrawals and transfers; a record is replaced in the list on each update.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

local function new_account(id, owner, balance, deposits, withdrawals)
  return { id = id, owner = owner, balance = balance, deposits = deposits, withdrawals = withdrawals }
end

-- account i is at index i + 1
local function open_accounts(count)
  local accounts = {}
  for i = 0, count - 1 do
    accounts[i + 1] = new_account(i, "owner-" .. i, 100 + (i * 37) % 500, 0, 0)
  end
  return accounts
end

local function deposit(acct, amount)
  return new_account(acct.id, acct.owner, acct.balance + amount, acct.deposits + 1, acct.withdrawals)
end

local function withdraw(acct, amount)
  return new_account(acct.id, acct.owner, acct.balance - amount, acct.deposits, acct.withdrawals + 1)
end

local count = 250
local accounts = open_accounts(count)
local seed = 2024
local refused_withdrawals, refused_transfers, transfers = 0, 0, 0
for step = 1, 250000 do
  seed = next_seed(seed)
  local kind = math.floor(seed / 256) % 4
  seed = next_seed(seed)
  local a = seed % count
  seed = next_seed(seed)
  local amount = 1 + math.floor(seed / 64) % 300
  if kind == 0 then
    accounts[a + 1] = deposit(accounts[a + 1], amount)
  elseif kind == 1 then
    local acct = accounts[a + 1]
    if acct.balance >= amount then
      accounts[a + 1] = withdraw(acct, amount)
    else
      refused_withdrawals = refused_withdrawals + 1
    end
  else
    seed = next_seed(seed)
    local b = seed % count
    local from = accounts[a + 1]
    if a == b then
      refused_transfers = refused_transfers + 1
    elseif from.balance < amount then
      refused_transfers = refused_transfers + 1
    else
      accounts[a + 1] = withdraw(from, amount)
      accounts[b + 1] = deposit(accounts[b + 1], amount)
      transfers = transfers + 1
    end
  end
end

local total, empty, moves, check = 0, 0, 0, 0
local richest = accounts[1]
for i = 1, count do
  local acct = accounts[i]
  total = total + acct.balance
  if acct.balance > richest.balance then
    richest = acct
  end
  if acct.balance < 10 then
    empty = empty + 1
  end
  moves = moves + acct.deposits + acct.withdrawals
  check = (check * 31 + acct.balance) % 1000003
end
print("total balance: " .. total)
print("richest: " .. richest.owner .. " with " .. richest.balance)
print("accounts under 10: " .. empty)
print("recorded moves: " .. moves)
print("transfers done: " .. transfers)
print("refused transfers: " .. refused_transfers)
print("refused withdrawals: " .. refused_withdrawals)
print("balance checksum: " .. check)
