# Formatting: a report of rows built with format, numbers with two
# decimals, padded columns made by repetition, and the result measured.
rows = []
checksum = 0
for i in range(100000):
    price = (i % 1000) / 8
    name = "item" + str(i % 500)
    pad = "." * (12 - len(name))
    row = "%s%s %.2f x%d" % (name, pad, price, i % 9)
    checksum += len(row)
    rows.append(row)
text = "\n".join(rows)
print(rows[-1] + " | " + str(checksum) + " " + str(len(text)))
