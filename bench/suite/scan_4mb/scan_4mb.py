# A text of 4 million characters (one in ten not ASCII) read character by
# character with an index.
t = "abcdé fgh " * 400000
spaces = accents = 0
i = 0
while i < len(t):
    c = t[i]
    if c == " ":
        spaces += 1
    if c == "é":
        accents += 1
    i += 1
print("%d characters, %d spaces, %d accents" % (len(t), spaces, accents))
