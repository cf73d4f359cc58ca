# Splitting and joining: lines of comma-separated fields split, summed,
# upper-cased and joined back.
lines = ["item%d,%d,%d,tag%d" % (i, i % 97, i % 13, i % 7) for i in range(20000)]
text = "\n".join(lines)
total = 0
out = []
for line in text.split("\n"):
    f = line.split(",")
    total += int(f[1]) + int(f[2])
    out.append(f[3].upper() + ":" + f[0])
joined = ";".join(out)
print("total %d joined %d last %s" % (total, len(joined), out[-1]))
