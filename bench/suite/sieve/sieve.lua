-- Sieve of Eratosthenes: the primes below a bound, counted, several times.
local function sieve(n)
  local flags = {}
  for i = 0, n do flags[i] = true end
  local count = 0
  for i = 2, n do
    if flags[i] then
      count = count + 1
      local k = i + i
      while k <= n do flags[k] = false; k = k + i end
    end
  end
  return count
end
local total = 0
for _ = 1, 5 do total = total + sieve(200000) end
print("primes " .. total)
