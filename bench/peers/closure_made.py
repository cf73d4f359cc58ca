def apply(f, x):
    return f(x)


total = 0
i = 0
while i < 300000:
    k = i % 7
    total = apply(lambda x: x + k, total) - 2
    i += 1
print(total)
