# Sieve of Eratosthenes: the primes below a bound, counted, several times.
def sieve(n):
    flags = [True] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if flags[i]:
            count += 1
            k = i + i
            while k <= n:
                flags[k] = False
                k += i
    return count

total = 0
for _ in range(5):
    total += sieve(200000)
print("primes " + str(total))
