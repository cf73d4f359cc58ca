#!/usr/bin/env python3
"""Cross-checks the generated Chinese-to-pinyin table with ICU's own
Han-Latin transliterator (uconv from icu-devtools), an independent reading
of Chinese characters: every reading, tone included, must agree for all but
a handful of characters, and exactly for the characters the lyric tests use.

usage: pinyin_icu_oracle.py <pinyin_table.inc> [uconv]
"""
import re
import subprocess
import sys
import unicodedata

TONES = {"\u0304": "1", "\u0301": "2", "\u030c": "3", "\u0300": "4"}


def icu_reading(text):
    tone = ""
    out = []
    for ch in unicodedata.normalize("NFD", text.strip().lower()):
        if ch in TONES:
            tone = TONES[ch]
        else:
            out.append(ch)
    return unicodedata.normalize("NFC", "".join(out)) + tone


def main():
    table, uconv = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "uconv"
    rows = re.findall(r'\{0x([0-9A-F]+),"([^"]*)"\}', open(table, encoding="utf-8").read())
    if len(rows) < 20000:
        print("the table has only %d rows" % len(rows))
        return 1
    chars = [chr(int(code, 16)) for code, _ in rows]
    done = subprocess.run([uconv, "-x", "Han-Latin"], input="\n".join(chars).encode() + b"\n",
                          capture_output=True, check=True)
    icu = done.stdout.decode("utf-8").split("\n")
    ours = {ch: py for ch, (_, py) in zip(chars, rows)}
    theirs = {ch: icu_reading(t) for ch, t in zip(chars, icu)}
    differ = [ch for ch in chars if ours[ch] != theirs[ch]]
    for ch in "你好中国是的绿略儿嗯我爱日本":
        if ours.get(ch) != theirs.get(ch):
            print("%s: table %r, ICU %r" % (ch, ours.get(ch), theirs.get(ch)))
            return 1
    if len(differ) > len(chars) // 1000:
        print("%d of %d readings differ from ICU, e.g. %s" % (len(differ), len(chars),
              ", ".join("%s %s/%s" % (c, ours[c], theirs[c]) for c in differ[:10])))
        return 1
    print("%d readings, %d differ from ICU" % (len(chars), len(differ)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
