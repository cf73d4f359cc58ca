# A text of ten characters times SCAN_REPEATS (one in ten not ASCII; a
# million by default) read character by character with an index.
import os
t = "abcdé fgh " * int(os.environ.get("SCAN_REPEATS", "100000"))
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
