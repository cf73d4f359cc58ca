# Closures through the list built-ins: maps and filters with captured
# values over a list of numbers, several rounds.
xs = list(range(100000))
total = 0
for round in range(10):
    k = round + 1
    ys = list(map(lambda x: x * k + 1, xs))
    zs = list(filter(lambda y: y % 3 == 0, ys))
    ws = list(map(lambda z: z - k, zs))
    for w in ws:
        total += w
print("total " + str(total))
