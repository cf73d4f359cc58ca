# Eight queens: every placement counted by backtracking over free columns
# and diagonals, several times.
def put(xs, i, v):
    copy = list(xs)
    copy[i] = v
    return copy

def place(row, n, cols, d1, d2):
    if row == n:
        return 1
    found = 0
    for c in range(n):
        if not cols[c] and not d1[row + c] and not d2[row - c + n - 1]:
            found += place(row + 1, n, put(cols, c, True), put(d1, row + c, True), put(d2, row - c + n - 1, True))
    return found

n, total = 8, 0
for _ in range(50):
    total += place(0, n, [False] * n, [False] * (2 * n), [False] * (2 * n))
print("solutions " + str(total))
