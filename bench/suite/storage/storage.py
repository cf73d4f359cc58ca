# Storage: trees of lists built to a depth and walked, many times, for
# the cost of making and dropping many small lists.
def build(depth):
    if depth == 0:
        return []
    return [build(depth - 1), build(depth - 1), depth]

def count(t):
    if len(t) == 0:
        return 1
    return 1 + count(t[0]) + count(t[1])

total = 0
for _ in range(20):
    total += count(build(14))
print("nodes " + str(total))
