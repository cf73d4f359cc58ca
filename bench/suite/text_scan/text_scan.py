# Text scanning: a long text read character by character, counting words,
# digits and vowels, then the same over a text with accented letters.
def make_text(n, word):
    return " ".join(word + str(i % 10) for i in range(n))

def scan(t):
    words = digits = vowels = 0
    in_word = False
    i = 0
    while i < len(t):
        c = t[i]
        if c == " ":
            in_word = False
        else:
            if not in_word:
                words += 1
            in_word = True
        if c in "0123456789":
            digits += 1
        if c in ("a", "e", "i", "o", "u", "é"):
            vowels += 1
        i += 1
    return "%d words, %d digits, %d vowels" % (words, digits, vowels)

print(scan(make_text(200000 // 8, "banana")))
print(scan(make_text(200000 // 8, "café")))
