words = ["alpha", "beta", "gamma", "delta"]
total = 0
i = 0
while i < 200000:
    w = words[i % 4]
    if "a" in w:
        total = total + len(w)
    total = total + len(words)
    i = i + 1
print(total)
