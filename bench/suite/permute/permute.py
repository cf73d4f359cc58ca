# Permutations: every ordering of a list made by swaps (Heap's method),
# counted, with a checksum of the first element of each.
count = 0
total = 0

def permute(k, xs):
    global count, total
    if k == 1:
        count += 1
        total += xs[0]
        return
    permute(k - 1, xs)
    for i in range(k - 1):
        j = i if k % 2 == 0 else 0
        xs[j], xs[k - 1] = xs[k - 1], xs[j]
        permute(k - 1, xs)

permute(9, [i + 1 for i in range(9)])
print("permutations %d sum %d" % (count, total))
