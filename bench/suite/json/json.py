# JSON-like text: a list of records written as text, then read back by a
# scanner that walks the text character by character, summing the numbers
# and counting the strings.
def write(n):
    parts = ['{"id": %d, "name": "n%d", "score": %d}' % (i, i % 50, i % 91) for i in range(n)]
    return "[" + ", ".join(parts) + "]"

def read(t):
    total = strings = number = 0
    in_number = in_string = False
    i = 0
    while i < len(t):
        c = t[i]
        if in_string:
            if c == '"':
                in_string = False
        else:
            if c == '"':
                in_string = True
                strings += 1
            if c in "0123456789":
                number = number * 10 + int(c)
                in_number = True
            elif in_number:
                total += number
                number = 0
                in_number = False
        i += 1
    return "%d strings, sum %d" % (strings, total)

t = write(20000)
print(str(len(t)) + " " + read(t))
