xs = []
i = 0
while i < 100000:
    xs.append(i)
    i = i + 1
print(len(xs))
