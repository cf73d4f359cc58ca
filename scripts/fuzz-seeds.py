#!/usr/bin/env python3
"""Writes the starting seed corpora under fuzz/corpus/<target>/seed-*.

Seeds come from the golden programs (tests/programs, tests/jit_programs) and
small fixtures written here after the tests' own cases. Running it again only
adds seeds whose content is new; the fuzz script grows the corpora from there.
"""
import hashlib
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
MAX_SEED = 8192


def put(target, data, name=None):
    if isinstance(data, str):
        data = data.encode("utf-8")
    if len(data) > MAX_SEED:
        return
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    digest = hashlib.sha1(data).hexdigest()
    for existing in os.listdir(folder):
        if existing.endswith(digest[:12]):
            return
    label = (name or "x").replace("/", "_")[:40]
    with open(os.path.join(folder, f"seed-{label}-{digest[:12]}"), "wb") as f:
        f.write(data)


def golden_programs():
    for top in ("tests/programs", "tests/jit_programs"):
        base = os.path.join(ROOT, top)
        if not os.path.isdir(base):
            continue
        for case in sorted(os.listdir(base)):
            folder = os.path.join(base, case, "tovu")
            main = os.path.join(folder, "main.tovu")
            if not os.path.isfile(main):
                continue
            modules = []
            for dirpath, _, files in os.walk(folder):
                for f in sorted(files):
                    path = os.path.join(dirpath, f)
                    if path != main:
                        modules.append((os.path.relpath(path, folder), open(path, "rb").read()))
            yield case, open(main, "rb").read(), modules


def lang():
    for case, main, modules in golden_programs():
        packed = main
        for rel, text in modules:
            packed += b"\n//@ " + rel.encode() + b"\n" + text
        put("lang_parse", packed, case)
        put("lang_typeck", main, case)
    put("lang_parse", 'use "lib/util" as u\nbind main = do { u::f(1) }\n//@ lib/util.tovu\nuse "../a"\nfn f(x) { x + 1 }\n//@ a.tovu\nuse "lib/util"\nfn g() {}\n', "imports")
    for text in ["fn f(x) { x + 1 } bind y = f(2)",
                 "fn id(x) { x } bind a = id(1) bind b = id(\"s\")",
                 "bind xs = [1, 2, 3] bind n = for x in xs { x * 2 }",
                 "fn f(a, b) { if a < b { a } else { b } } bind m = match 3 { 1 => \"one\", _ => \"many\" }",
                 "bind c = |x| x + 1 bind d = c(2) bind e = c(\"no\")"]:
        put("lang_typeck", text, "typeck")


def diag():
    msgs = [(0, "en", "unexpected token at top level: Semicolon", "main.tovu", ["main"]),
            (2 | 0x80, "ko", "name 'x' not found", "tovu/main.tovu", ["main", "f", "g"]),
            (5, " FA ", "no entry point: expected `main`", "", []),
            (1, "th", "expected number, got \"a\"", "m.tovu", ["f"]),
            (7 | 0x80, "he", "division by zero", "\u05e7.tovu", ["main"]),
            (3, "ja", "index 5 out of range for list of length 2", "x", ["a", "b"])]
    for lang_byte, lang_text, message, file, trace in msgs:
        data = bytes([lang_byte]) + "\0".join([lang_text, message, file] + trace).encode()
        put("lang_diag", data, "report")


def regex():
    cases = [("g", "a+", "caaab"), ("i", "(?<year>\\d{4})-(?<m>\\d\\d)", "on 2024-05-01"),
             ("", "[^]", "x"), ("", "[]", "x"), ("m", "^\\w+$", "one\ntwo"), ("s", "a.b", "a\nb"),
             ("u", "\\u{1F600}|\\u0041", "A\U0001F600"), ("", "(a)|\\k<n>(?<n>b)", "ab"),
             ("", "[\\[\\]]\\/\\v", "[/\x0b"), ("gi", "(?=a)a(?!b)", "aab"), ("y", "(x*)*y", "xxxxxxxxxxxxxxxxxxxxxxxxxx")]
    for flags, pattern, subject in cases:
        put("regex", b"\x00" + "\0".join([flags, pattern, subject]).encode(), "re")


def codec():
    for text in ["00ff10Ab", "zz", "+7f 0a", "  12 +x 34 "]:
        put("codec_decode", b"\x00" + text.encode(), "hex")
    for text in ["mzxw6ytboi", "MZXW6YQ", "my"]:
        put("codec_decode", b"\x01" + text.encode(), "base32")
    for text in ["Zm9vYmFy", "Zm9vYg==", "Zm8=", "-_-_", "YQ"]:
        put("codec_decode", b"\x02" + text.encode(), "base64")
    put("codec_decode", b"\x03\x01\x00\x04" + bytes([0x96, 0x01, 0x7f, 0x80, 0x80, 0x01, 1, 2, 3, 4, 5, 6, 7, 8]), "ints")
    for text in ["115792089237316195423570985008687907853269984665640564039457584007913129639935 1",
                 "12345678901234567890 98765432109876543210", "0 0", "007 3"]:
        put("codec_decode", b"\x04" + text.encode(), "u256")
    for text in ["text/plain;base64,aGVsbG8=", ",a%20b%2", "image/png;charset=x,%00", "//localhost/tmp/a%20b?q#f",
                 "///etc/x", "//host/x", "/a/%00"]:
        put("codec_uri", text, "uri")
    for payload in [b"", b"hello hello hello", bytes(range(256)) * 4]:
        for bound_byte, shift in [(255, 0), (1, 12), (7, 3)]:
            put("codec_inflate", bytes([bound_byte, shift]) + zlib.compress(payload), "zlib")
    put("codec_inflate", bytes([255, 19]) + zlib.compress(b"\0" * 60000, 9), "bomb")


def values():
    def num(x):
        return b"\x00" + struct.pack("<d", x)

    def text(s):
        s = s.encode()
        return b"\x02" + bytes([len(s)]) + s
    put("value_display", num(3.0) + num(0.5) + num(1e16) + num(float("nan")) + num(float("-inf")) + b"\x05\x05", "numbers")
    put("value_display", text("a\"b\\\n") + b"\x03\x01\x04\x05\x03" + b"\x06\x07", "list")
    put("value_display", num(1) + text("x") + b"\x08" + bytes([5]) + b"Point" + b"\x02" + bytes([1]) + b"x" + bytes([1]) + b"y", "struct")
    put("value_display", num(2) + b"\x09" + bytes([6]) + b"Option" + bytes([4]) + b"Some" + b"\x01", "variant")
    put("value_display", (b"\x04" + b"\x05\x01") * 200, "deep")


def json_and_daw():
    docs = [
        '{"a":[1,2.5,-0,1e400,"\\u00e9\\ud83d\\ude00"],"b":{"c":null,"d":true,"c":false}}',
        '[[[[[[[[[[]]]]]]]]]]', '"\\u0000"', '-12345678901234567890', '{"x":1} trailing', '{"k"',
        '  3.14159e-10 ', '[1,]', '{"\\ud800":0}',
    ]
    for d in docs:
        put("json", d, "json")
    project = open(os.path.join(ROOT, "fuzz", "seed_project.json"), "rb").read() if os.path.exists(
        os.path.join(ROOT, "fuzz", "seed_project.json")) else None
    full = ('{"name":"r","tempo_bpm":10,"master_level":3.0,"limiter":true,'
            '"tempo_map":[[-1,100],[8,500],[4,10],[2,null]],"loop_on":true,'
            '"loop_start":8,"loop_end":4,"performance_launch_quantize_beats":100,"meta":[["k","v"]],'
            '"routes":[{"kind":"send","from":0,"to":0,"amount":1},{"kind":"x","from":0,"to":7,"amount":1},'
            '{"kind":"duck","from":1,"to":0,"amount":null}],"scenes":["a"],"slots":[[5,0,-3],[0]],'
            '"master_effects":[{"name":"Nope","params":[],"bypass":false},'
            '{"name":"Reverb","params":[["mix",1.7],["nope",0.2],["size",null]],"bypass":true,"wet":3}],'
            '"master_auto":[{"param":"level","points":[[0,0.5],[4,1]]}],'
            '"tracks":[{"name":"a","color":1,"kind":"instrument","instrument":"synth","level":-1,"pan":5,'
            '"muted":false,"solo":false,"effects":[{"name":"Delay","params":[["time",0.3]],"bypass":false}],'
            '"clips":[{"name":"c","start":0,"len":4,"midi_notes":[{"start":0,"len":1,"key":200,"vel":1,'
            '"bend":[[0,0],[0.5,2]]}]},{"name":"gone","start":0,"len":4,"audio_path":"missing.wav"}],'
            '"session":[{"name":"s0","start":0,"len":4},{"name":"Loop A","start":0,"len":0.5,"audio_path":"ab.wav"}]},'
            '{"name":"b","color":1,"kind":"instrument","instrument":"sampler","config":"{\\"zones\\":[]}",'
            '"level":null,"pan":null,"muted":true,"solo":false}]}')
    put("daw_project", full, "full")
    put("daw_project", '{"name":"empty","tempo_bpm":120,"tracks":[]}', "empty")
    if project:
        put("daw_project", project, "written")
    put("json", full, "project")
    patches = [
        "# Tovu Rodiv E patch \u2014 edit freely\nname = \"Electric Grand Piano\"\ntype = synth\n"
        "wave=0.670 sub=0.150 add=1.000 fm=0.350 cutoff=0.877 reso=0.050 filt_env=0.000\n"
        "fx Chorus mix=0.350 rate=0.200 depth=0.500\n",
        "[Lead]\ntype = growl  wave=0.3\n[]\nname=Solo\n[Pad]\nfile = \"\"/s/a.wav\"\" \nfx Reverb mix = 0.2\n",
        "a=nan b=INF c=-Infinity d=1e999 e=0x10 f=inf2",
    ]
    for p in patches:
        put("daw_patch", p, "patch")
    samplers = [
        '{"name":"kit","zones":[{"name":"k","file":"kick.wav","root":36,"lo":0,"hi":40,"vlo":0,"vhi":127,'
        '"tune":0,"vol":1,"pan":0,"loop_mode":1,"loop_start":10,"loop_end":100,"one_shot":true,"start":0,"end":0,'
        '"reverse":false,"track":1,"fx":{"filter":1,"cutoff":0.5}}],"attack":0.01,"decay":0.3,"sustain":1,'
        '"release":0.2,"env":[[0,0],[0.1,1]],"env_sustain":1,"env_loop":[0,1],'
        '"pan_env":{"pts":[[0,0.5]],"sustain":null,"looped":[0,0]}}',
        '{"zones":[]}', '{"name":"x","zones":[{}],"gain":-3}',
    ]
    for s in samplers:
        put("daw_sampler", s, "sampler")


def wav():
    def riff(fmt_tag, channels, rate, bits, data, extra=b""):
        block = channels * bits // 8
        fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * block, block, bits) + extra
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        return b"RIFF" + struct.pack("<I", len(body)) + body
    put("daw_wav", riff(1, 1, 8000, 16, struct.pack("<4h", 0, 1000, -1000, 32767)), "pcm16")
    put("daw_wav", riff(1, 2, 44100, 24, bytes(range(12))), "pcm24")
    put("daw_wav", riff(3, 2, 48000, 32, struct.pack("<4f", 0.5, -0.5, float("nan"), 1e30)), "float")
    put("daw_wav", riff(3, 1, 0, 64, struct.pack("<2d", 1e300, -0.25)), "double")
    put("daw_wav", riff(1, 3, 22050, 8, bytes([0, 128, 255, 1, 2, 3])), "pcm8")
    put("daw_wav", riff(0xFFFE, 1, 22050, 16, b"\0\1\2\3", struct.pack("<HHIH", 22, 16, 4, 1) + bytes(14)), "ext")


def crypto():
    for mode in range(9):
        put("crypto_decode", bytes([mode, 0, 0, 0]), f"valid{mode}")
        put("crypto_decode", bytes([mode, 0, 0, 5, 1]), f"flip{mode}")
        put("crypto_decode", bytes([mode, 1, 0, 0]) + bytes(range(64)), f"replace{mode}")
    put("crypto_decode", b"\x07pw\0$argon2id$v=19$m=8,t=1,p=1$c29tZXNhbHQ$iekCn0Y3spW+sCcFanM2xBT63UP2sZuCR8n2/Mtl2hU", "phc")
    put("crypto_decode", b"\x07pw\0$argon2i$v=16$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaA", "phc16")


def main():
    lang()
    diag()
    regex()
    codec()
    values()
    json_and_daw()
    wav()
    crypto()
    return 0


if __name__ == "__main__":
    sys.exit(main())
