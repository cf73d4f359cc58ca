# Chains: linked lists made of pairs, taken apart by position; the
# Takeuchi function on list lengths, whose result is a list's length.
import sys

SIZE = 200
sys.setrecursionlimit(10000)


def make(n):
    if n == 0:
        return None
    return (n, make(n - 1))


def rest(c):
    if c is not None:
        return c[1]
    return c


def is_shorter(x, y):
    if y is not None:
        if x is not None:
            return is_shorter(x[1], y[1])
        return True
    return False


def count(c):
    if c is not None:
        return 1 + count(c[1])
    return 0


def tak(x, y, z):
    if is_shorter(y, x):
        return tak(tak(rest(x), y, z), tak(rest(y), z, x), tak(rest(z), x, y))
    return z


total = 0
for _ in range(SIZE):
    total += count(tak(make(15), make(10), make(6)))
print("length " + str(total))
