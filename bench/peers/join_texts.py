parts = []
i = 0
while i < 100000:
    parts.append(str(i % 10))
    i = i + 1
text = ",".join(parts)
print(len(text))
