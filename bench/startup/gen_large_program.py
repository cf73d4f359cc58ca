#!/usr/bin/env python3
"""Writes a large program of plain functions, in tovu and in Lua, of the same
shape: N functions of six lines each, and an entry that prints one line
after calling only the first function. It measures how start-up grows with
code that is never run.

    gen_large_program.py OUT_DIR [--bytes N]

OUT_DIR/tovu/main.tovu and OUT_DIR/large.lua; --bytes (default 1,048,576)
is the size of the tovu file, which stops at the first function past it.
"""
import argparse
import os


def tovu_function(i: int) -> str:
    return (
        f"fn step_{i}(a, b) {{\n"
        f"    bind x = a * {i % 97 + 3} + b  // scaled input, then offset\n"
        f"    bind y = x - {i % 89 + 7} * a\n"
        f"    if y > {i % 13 + 10} {{ return y - a }}\n"
        f"    return x + y * 2 - b\n"
        f"}}\n"
    )


def lua_function(i: int) -> str:
    return (
        f"function step_{i}(a, b)\n"
        f"    local x = a * {i % 97 + 3} + b  -- scaled input, then offset\n"
        f"    local y = x - {i % 89 + 7} * a\n"
        f"    if y > {i % 13 + 10} then return y - a end\n"
        f"    return x + y * 2 - b\n"
        f"end\n"
    )


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--bytes", type=int, default=1 << 20)
    args = ap.parse_args()
    tovu, lua = [], []
    size, n = 0, 0
    while size < args.bytes:
        t = tovu_function(n)
        tovu.append(t)
        lua.append(lua_function(n))
        size += len(t.encode())
        n += 1
    tovu.append("bind start = do {\n    print(step_0(1, 2))\n}\n")
    lua.append("print(step_0(1, 2))\n")
    os.makedirs(os.path.join(args.out, "tovu"), exist_ok=True)
    with open(os.path.join(args.out, "tovu", "main.tovu"), "w", encoding="utf-8") as f:
        f.write("".join(tovu))
    with open(os.path.join(args.out, "large.lua"), "w", encoding="utf-8") as f:
        f.write("".join(lua))
    print(n)


if __name__ == "__main__":
    main()
