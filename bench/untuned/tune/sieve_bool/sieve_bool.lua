-- The sieve of Eratosthenes over a table of booleans.
local function sieve(n)
  local is_prime = {}
  for i = 0, n do is_prime[i] = true end
  is_prime[0] = false; is_prime[1] = false
  local p = 2
  while p * p <= n do
    if is_prime[p] then
      for m = p * p, n, p do is_prime[m] = false end
    end
    p = p + 1
  end
  return is_prime
end
local count, last = 0, 0
for _ = 1, 12 do
  local n = 500000
  local flags = sieve(n)
  for i = 0, n do
    if flags[i] then count = count + 1; last = i end
  end
end
print("primes " .. count .. " last " .. last)
