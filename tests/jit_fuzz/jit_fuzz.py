#!/usr/bin/env python3
"""Random always-terminating tovu programs, run on the interpreter road and
on the JIT road at several MIR levels; any difference in standard
output, standard error, exit status or log is reported with the program.

    python3 tests/jit_fuzz/jit_fuzz.py --exe build/release/src/app/tovudesk \
        --seeds 0:2000 --jobs 4 --out /tmp/jit-fuzz
    python3 tests/jit_fuzz/jit_fuzz.py --exe build/ci/src/app/tovudesk \
        --modules-from build/ci --seeds 0:100   (sanitizer build)

    --print SEED       write the program of one seed to standard output
    --configs quick    levels 0 and 3 only (the slice CTest runs)
    --configs all      every TOVU_JIT_LEVEL 0-3, two levels with small
                       functions left to the interpreter and level 3
                       without freeing (default: levels 0-3 and one random
                       other setting per program)

The programs are made from the seed alone, so a seed names a program for good
(as long as this file does not change). Loops are counted by the generator's
own names, recursion goes down from small literals, and texts and lists grow
by bounded steps, so every program ends.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------- generator

NUM_LITERALS = ["0", "1", "2", "3", "4", "5", "7", "10", "16", "0.5", "0.1", "0.2", "2.5", "3.75",
                "100", "255", "1000000", "4294967296", "9007199254740992", "9007199254740993",
                "9223372036854775807", "18446744073709551616", "1000000000000000000000",
                "123456789.125", "0.000001", "1.5"]
NUM_SPECIAL = ["(1 / 0)", "(0 - 1 / 0)", "(0 / 0)", "(0 * (0 - 1))", "(0 - 0.0)", "(0 - 7)",
               "(0 - 2.5)", "(0 - 9007199254740993)"]
# Numeric built-ins and how many arguments they read; calls pass 0 to that
# many, so the defaults of the missing ones are drawn as well.
NUM_BUILTINS = [("sin", 1), ("cos", 1), ("tan", 1), ("atan", 1), ("atan2", 2), ("tanh", 1), ("exp", 1),
                ("ln", 1), ("log2", 1), ("log10", 1), ("cbrt", 1), ("int", 1), ("fract", 1), ("hypot", 2),
                ("clamp", 3), ("lerp", 3), ("smoothstep", 3), ("min", 2), ("max", 2), ("pow", 2), ("sign", 1),
                ("round", 1), ("sqrt", 1), ("pi", 0), ("tau", 0), ("Timer::now", 0), ("π", 0), ("sinus", 1),
                ("绝对值", 1), ("ограничить", 3)]
BUILTIN_TEXTS = ['""', '" 12 "', '"ff"', '"0x1f"', '"-1"', '"1e3"', '"abc"', '"日本"', "[1, 2]", "true", "(1 / 0)"]
TEXT_LITERALS = ['""', '"a"', '"héj"', '"ab c"', '"0"', '"x\\"y"', '"1.5"', '"日本"', '"\\n"', '"7"']


class Scope:
    def __init__(self, parent=None):
        self.vars = dict(parent.vars) if parent else {}
        # parameters are read, never bound again (the JIT leaves a function
        # that rebinds one to the interpreter)
        self.fixed = set(parent.fixed) if parent else set()

    def of(self, ty):
        return [n for n, t in self.vars.items() if t == ty]


class Gen:
    # With `forms`, kernels also make forms whose list field is read into
    # a name, changed and made anew (the caller keeping the old form or
    # not), and closures kept in a list and read back out; without it a
    # seed makes the program it always made.
    forms = False

    def __init__(self, seed):
        self.r = random.Random(seed)
        self.counter = 0
        self.funcs = []  # (name, [param types], return type)
        self.globals = {}
        self.closures = self.r.random() < 0.04
        self.lines = []
        self.top = False
        self.shapes = False
        self.boxes = False

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def chance(self, p):
        return self.r.random() < p

    # ---- expressions
    def num(self, sc, d):
        r = self.r
        if d <= 0 or r.random() < 0.25:
            names = sc.of("num")
            if names and r.random() < 0.6:
                return r.choice(names)
            if r.random() < 0.15:
                return r.choice(NUM_SPECIAL)
            return r.choice(NUM_LITERALS)
        k = r.random()
        if k < 0.45:
            op = r.choice(["+", "-", "*", "/", "%", "+", "-", "*"])
            return "(%s %s %s)" % (self.num(sc, d - 1), op, self.num(sc, d - 1))
        if k < 0.52:
            return "-%s" % self.atom_num(sc)
        if k < 0.62:
            f = r.choice(["abs", "floor", "ceil", "round", "sqrt", "trunc", "sign"])
            return "%s(%s)" % (f, self.num(sc, d - 1))
        if k < 0.67:
            return "%s(%s, %s)" % (r.choice(["min", "max", "pow"]), self.num(sc, d - 1), self.num(sc, d - 1))
        if k < 0.72:
            lists = sc.of("list")
            if lists:
                xs = r.choice(lists)
                c = r.random()
                if c < 0.3:
                    return "len(%s)" % xs
                if c < 0.4:
                    return "%s.len()" % xs
                if c < 0.7:
                    return "%s[0]" % xs
                if c < 0.75:
                    return "%s[%s %% len(%s)]" % (xs, r.choice(["1", "2", "1.5", "(0 - 1)"]), xs)
                if c < 0.85:
                    return "%s[len(%s) - 1]" % (xs, xs)
                return "%s[%s %% len(%s)]" % (xs, self.small_index(sc), xs)
            return "len(%s)" % self.text(sc, d - 1)
        if k < 0.77:
            return "len(%s)" % self.text(sc, d - 1)
        if k < 0.85:
            fs = [f for f in self.funcs if f[2] == "num"]
            if fs:
                return self.call(sc, r.choice(fs), d - 1)
            if r.random() < 0.5:
                # a literal read in place
                n = r.randint(1, 4)
                return "[%s][%d]" % (", ".join(self.num(sc, d - 1) for _ in range(n)), r.randint(0, n - 1))
            return self.num(sc, d - 1)
        if k < 0.885:
            return self.builtin_num(sc, d - 1)
        if k < 0.9:
            return self.match_num(sc, d - 1)
        if k < 0.92:
            return "(match (if %s { ok(%s) } else { bad(%s) }) { ok(v) => v, bad(e) => len(e) })" % (
                self.boolean(sc, d - 1), self.num(sc, d - 1), self.text(sc, d - 1))
        if k < 0.96 and not self.top:
            return "(do {\n%s\n})" % self.block_value(sc, d - 1)
        return "(if %s { %s } else { %s })" % (self.boolean(sc, d - 1), self.num(sc, d - 1), self.num(sc, d - 1))

    # Built-in calls with their edge answers: missing arguments take their
    # defaults, texts are read as numbers or by their display text, and a
    # global is read by name (the missing one gives unit, its length 0).
    def builtin_num(self, sc, d):
        r = self.r
        k = r.random()
        if k < 0.35:
            f, arity = r.choice(NUM_BUILTINS)
            n = r.randint(0, arity)
            return "%s(%s)" % (f, ", ".join(self.num(sc, d) for _ in range(n)))
        if k < 0.5:
            return "%s(%s)" % (r.choice(["to_number", "hex_to_number", "hash_str", "len"]),
                               r.choice(BUILTIN_TEXTS + [self.text(sc, d)]))
        if k < 0.6:
            return "hash_int(%s%s)" % (self.value(sc, d), r.choice(["", ", 0", ", 7", ", (0 / 0)", ", 1e300"]))
        if k < 0.7:
            return "len(%s(%s))" % (r.choice(["str", "json_escape", "html_escape", "url_decode", "base64_encode",
                                              "trim", "str_upper"]), self.value(sc, d))
        if k < 0.8:
            lists = sc.of("list") or ["[]"]
            return "len(%s)" % r.choice(["list_cat(%s, %s)" % (r.choice(lists), r.choice(lists)),
                                         "list_iota(%s)" % r.choice(["0", "3", "(0 - 2)", "2.5"]),
                                         "split(%s, %s)" % (self.text(sc, d), r.choice(['","', '""', '"a"']))])
        if k < 0.9:
            lists = sc.of("list") or ["[1]"]
            return "%s(%s)" % (r.choice(["list_min", "list_max"]), r.choice(lists))
        names = [g for g, t in self.globals.items() if t == "num"]
        if names and r.random() < 0.6:
            return '__tovu_global("%s")' % r.choice(names)
        return 'len(__tovu_global(%s))' % r.choice(['"missing"', "1", ""] + ['"%s"' % g for g in self.globals])

    def atom_num(self, sc):
        names = sc.of("num")
        if names and self.chance(0.7):
            return self.r.choice(names)
        return self.r.choice(NUM_LITERALS)

    def small_index(self, sc):
        names = [n for n in sc.of("num") if n.startswith("i")]
        if names and self.chance(0.7):
            return "floor(abs(%s))" % self.r.choice(names)
        return self.r.choice(["0", "1", "2", "3", "5"])

    def arg(self, sc, ty, d):
        if ty == "num":
            return self.num(sc, d)
        # parameters of any type get whatever is at hand
        return self.value(sc, d)

    def text(self, sc, d):
        r = self.r
        if d <= 0 or r.random() < 0.35:
            names = sc.of("text")
            if names and r.random() < 0.6:
                return r.choice(names)
            return r.choice(TEXT_LITERALS)
        k = r.random()
        if k < 0.35:
            return "(%s + %s)" % (self.text(sc, d - 1), self.value(sc, d - 1))
        if k < 0.5:
            return "(%s + %s)" % (self.num(sc, d - 1), self.text(sc, d - 1))
        if k < 0.6:
            return "%s(%s)" % (r.choice(["str_upper", "str_lower", "str_trim"]), self.text(sc, d - 1))
        if k < 0.7:
            return "substr(%s, %s, %s)" % (self.text(sc, d - 1), r.choice(["0", "1", "2"]), r.choice(["0", "1", "3"]))
        if k < 0.8:
            return 'format("{} {}", %s, %s)' % (self.value(sc, d - 1), self.value(sc, d - 1))
        if k < 0.85:
            return '("" + %s)' % self.num(sc, d - 1)
        if k < 0.9:
            fs = [f for f in self.funcs if f[2] == "text"]
            if fs:
                return self.call(sc, r.choice(fs), d - 1)
            anys = sc.of("any")
            if anys:
                return '("<" + %s + ">")' % r.choice(anys)
        return '(if %s { %s } else { %s })' % (self.boolean(sc, d - 1), self.text(sc, d - 1), self.text(sc, d - 1))

    def cond(self, sc, d):
        if self.chance(0.15):
            return "(%s)" % self.value(sc, d)
        return self.boolean(sc, d)

    def boolean(self, sc, d):
        r = self.r
        if d <= 0 or r.random() < 0.2:
            names = sc.of("bool")
            if names and r.random() < 0.5:
                return r.choice(names)
            return r.choice(["true", "false", "(%s < %s)" % (self.atom_num(sc), self.atom_num(sc))])
        k = r.random()
        if k < 0.5:
            op = r.choice(["<", "<=", ">", ">=", "==", "!="])
            return "(%s %s %s)" % (self.num(sc, d - 1), op, self.num(sc, d - 1))
        if k < 0.6:
            return "(%s %s %s)" % (self.text(sc, d - 1), r.choice(["==", "!="]), self.text(sc, d - 1))
        if k < 0.8:
            return "(%s %s %s)" % (self.boolean(sc, d - 1), r.choice(["&&", "||"]), self.boolean(sc, d - 1))
        if k < 0.9:
            return "(!%s)" % (r.choice(sc.of("bool")) if sc.of("bool") else "true")
        return "(%s == %s)" % (self.value(sc, d - 1), self.value(sc, d - 1))

    def listexpr(self, sc, d):
        r = self.r
        lists = sc.of("list")
        k = r.random()
        if lists and k < 0.3:
            return r.choice(lists)
        if lists and k < 0.5:
            return "list_push(%s, %s)" % (r.choice(lists), self.num(sc, d - 1))
        if lists and k < 0.55:
            return "%s.push(%s)" % (r.choice(lists), self.num(sc, d - 1))
        if lists and k < 0.7:
            xs = r.choice(lists)
            return "list_set(%s, 0, %s)" % (xs, self.num(sc, d - 1))
        fs = [f for f in self.funcs if f[2] == "list"]
        if fs and k < 0.8:
            return self.call(sc, r.choice(fs), d - 1)
        n = r.randint(1, 5)
        return "[%s]" % ", ".join(self.num(sc, d - 1) for _ in range(n))

    def call(self, sc, f, d):
        name, params, _ = f
        return "%s(%s)" % (name, ", ".join(self.arg(sc, t, d) for t in params))

    def value(self, sc, d):
        k = self.r.random()
        if k < 0.45:
            return self.num(sc, d)
        if k < 0.7:
            return self.text(sc, d)
        if k < 0.85:
            return self.boolean(sc, d)
        if k < 0.95 or not sc.of("any"):
            return self.listexpr(sc, d)
        # a parameter of any type through the generic operators
        return "(%s + %s)" % (self.r.choice(sc.of("any")), self.r.choice(["1", '"s"', "0.5"]))

    def match_num(self, sc, d):
        r = self.r
        arms = []
        scrut_kind = r.random()
        if scrut_kind < 0.6:
            scrut = self.num(sc, d)
            for lit in r.sample(["0", "1", "2", "3", "0.5", "7", "(0 - 1)"[1:-1] if False else "10"], r.randint(1, 3)):
                arms.append("%s => %s" % (lit, self.num(sc, d)))
        elif scrut_kind < 0.8:
            scrut = self.text(sc, d)
            for lit in r.sample(['"a"', '""', '"0"', '"héj"'], r.randint(1, 2)):
                arms.append("%s => %s" % (lit, self.num(sc, d)))
        else:
            scrut = self.boolean(sc, d)
            arms.append("true => %s" % self.num(sc, d))
        if r.random() < 0.5:
            inner = Scope(sc)
            name = self.fresh("m")
            inner.vars[name] = "num" if scrut_kind < 0.6 else "any"
            body = self.num(inner, d) if scrut_kind < 0.6 else "len(\"\" + %s)" % name
            if scrut_kind < 0.6 and r.random() < 0.5:
                body = "(%s + %s)" % (name, body)
            arms.append("%s => %s" % (name, body))
        else:
            arms.append("_ => %s" % self.num(sc, d))
        # a prefix operator cannot open a scrutinee
        return "(match (%s) { %s })" % (scrut, ", ".join(arms))

    # ---- statements
    def block_value(self, sc, d):
        inner = Scope(sc)
        out = []
        for _ in range(self.r.randint(0, 2)):
            out.extend(ended(self.stmt(inner, 1, in_loop=False, in_fn=False)))
        out.append(self.num(inner, max(d, 1)))
        return "\n".join(out)

    def bind_stmt(self, sc, d, loop_body):
        r = self.r
        existing = [n for n, t in sc.vars.items() if t in ("num", "text", "list", "bool") and n not in sc.fixed]
        # In a loop body only same-type rebinding of existing names, so the
        # types known after the loop hold on every path.
        if existing and (loop_body or r.random() < 0.5):
            name = r.choice(existing)
            ty = sc.vars[name]
        elif loop_body:
            return []
        else:
            ty = r.choice(["num", "num", "num", "text", "list", "bool"])
            name = self.fresh({"num": "n", "text": "t", "list": "xs", "bool": "b"}[ty])
        return self.bind_stmt_named(sc, name, ty, d, loop_body)

    def bind_stmt_named(self, sc, name, ty, d=2, loop_body=False):
        r = self.r
        if ty == "num":
            if name in sc.vars and r.random() < 0.5:
                e = "(%s %s %s)" % (name, r.choice(["+", "-", "*", "/", "%"]), self.num(sc, d))
            else:
                e = self.num(sc, d)
        elif ty == "text":
            if loop_body:
                e = r.choice(['(%s + %s)' % (name, r.choice(TEXT_LITERALS)),
                              'substr(%s, 0, 4)' % name, '("" + %s)' % self.num(sc, d)])
            else:
                e = self.text(sc, d)
        elif ty == "list":
            if loop_body and r.random() < 0.6:
                e = "list_push(%s, %s)" % (name, self.num(sc, d))
            else:
                e = self.listexpr(sc, d)
        else:
            e = self.boolean(sc, d)
        sc.vars[name] = ty
        return ["bind %s = %s" % (name, e)]

    def print_stmt(self, sc, d):
        parts = []
        for _ in range(self.r.randint(1, 3)):
            if parts:
                parts.append('" "')
            names = list(sc.vars)
            if names and self.chance(0.5):
                parts.append(self.r.choice(names))
            else:
                parts.append(self.value(sc, d))
        return ["print(%s)" % ", ".join(parts)]

    def stmt(self, sc, d, in_loop, in_fn, depth=0):
        r = self.r
        k = r.random()
        if k < 0.35 or depth >= 2:
            return self.bind_stmt(sc, 2, in_loop)
        if k < 0.5:
            return self.print_stmt(sc, 2)
        if k < 0.55 and depth < 2:
            return self.kernel(sc, in_fn)
        if k < 0.65:
            return self.if_stmt(sc, in_loop, in_fn, depth)
        if k < 0.75:
            return self.while_stmt(sc, in_fn, depth)
        if k < 0.87:
            return self.for_stmt(sc, in_fn, depth)
        if k < 0.92:
            inner = Scope(sc)
            body = []
            for _ in range(r.randint(1, 3)):
                body += ended(self.stmt(inner, d, in_loop, in_fn, depth + 1))
            return ["do {"] + indent(body) + ["}"]
        if k < 0.96 and in_fn:
            return ["if %s { return %s }" % (self.boolean(sc, 1), self.num(sc, 1))]
        if k < 0.962 and self.chance(0.3):
            return [self.r.choice(["print(%s - \"q\")" % self.num(sc, 1),
                                   "print([1, 2][%s])" % self.r.choice(["2", "5", "(0 - 1)", "(0 / 0)"]),
                                   "print(%s < \"a\")" % self.num(sc, 1),
                                   "print(no_such_name + 1)"])]
        if self.closures and k < 0.98:
            name = self.fresh("c")
            k2 = self.atom_num(sc)
            out = ["bind %s = |x| x * 2 + %s;" % (name, k2)]
            # Called in a loop (the JIT road copies the body there), with the
            # captured name bound again after the closure was made.
            if self.chance(0.5):
                if k2 in sc.of("num") and k2 not in sc.fixed:
                    out.append("bind %s = %s + 1;" % (k2, k2))
                w, acc = self.fresh("w"), self.fresh("n")
                out += ["bind %s = 0;" % acc, "bind %s = 0;" % w, "while %s < 3 {" % w,
                        "    bind %s = %s + %s(%s) - %s;" % (acc, acc, name, w, self.atom_num(sc)),
                        "    bind %s = %s + 1;" % (w, w), "};", "print(%s);" % acc]
            out.append("print(%s(%s), \" \", list_map([1, 2, 3], %s))" % (name, self.num(sc, 1), name))
            return out
        return self.print_stmt(sc, 1)

    # Shapes the loop passes look for: counted loops of pure arithmetic,
    # invariant work, guarded operations that fail, list literals read at
    # fixed places with aliases and stores.
    def form_kernel(self, sc):
        r = self.r
        self.boxes = True
        b, keep, w, fs = self.fresh("bx"), self.fresh("kp"), self.fresh("w"), self.fresh("fs")
        items = ", ".join(self.num(sc, 1) for _ in range(r.randint(1, 4)))
        out = ["bind %s = Bx([%s], 0);" % (b, items)]
        kept = self.chance(0.4)
        if kept:
            out.append("bind %s = %s;" % (keep, b))
        step = r.choice(["bx_step", "bx_push", "bx_show"])
        out += ["bind %s = 0;" % w, "while %s < %d {" % (w, r.randint(1, 4)),
                "    bind %s = %s(%s, %s, %s);" % (b, step, b, w, self.num(sc, 1)),
                "    bind %s = %s + 1;" % (w, w), "};"]
        out.append("print(%s%s);" % (b, (", \" \", %s" % keep) if kept else ""))
        k = self.atom_num(sc)
        out.append("bind %s = [|x| x + %s, |x| x * 2 - %s];" % (fs, k, k))
        out.append("print(list_map([1, 2, %s], %s[%d]), \" \", %s[%d](%s));" % (
            self.num(sc, 1), fs, r.randint(0, 1), fs, r.randint(0, 1), self.num(sc, 1)))
        return out

    def kernel(self, sc, in_fn):
        r = self.r
        if self.forms and r.random() < 0.3:
            return self.form_kernel(sc)
        nums = [n for n in sc.of("num") if n not in sc.fixed] or []
        out = []
        acc = self.fresh("n")
        out.append("bind %s = %s;" % (acc, r.choice(NUM_LITERALS + NUM_SPECIAL)))
        sc.vars[acc] = "num"
        nums.append(acc)
        kind = r.randint(0, 3)
        if kind == 3:
            p = self.fresh("rec")
            self.shapes = True
            a, b = self.num(sc, 1), self.num(sc, 1)
            out.append("bind %s = Pt(%s, %s);" % (p, a, b))
            out.append("bind %s = (%s + %s.x * %s.y);" % (acc, acc, p, p))
            shape = r.choice(["Sh::Ci(%s)" % self.num(sc, 1), "Sh::Re(%s, %s)" % (a, acc), "Dot"])
            out.append("print(%s, \" \", %s.x, \" \", area(%s), \" \", %s);" % (p, p, shape, acc))
            return out
        if kind == 0:
            w = self.fresh("w")
            start = r.choice(["0", "0", "1", "(0 - 4)", "0.5"])
            bound = r.choice(["4", "8", "12", "5", "16", "0", "3.5"])
            inv = self.num(sc, 1)
            body = []
            for _ in range(r.randint(1, 4)):
                tgt = r.choice(nums)
                op = r.choice(["+", "-", "*", "/", "%"])
                src = r.choice([w, inv, tgt, r.choice(NUM_LITERALS), "(%s * %s)" % (w, inv),
                                "(%s + %s)" % (inv, r.choice(NUM_LITERALS))])
                body.append("bind %s = (%s %s %s);" % (tgt, tgt, op, src))
            if r.random() < 0.3:
                texts = sc.of("text") or ['"q"']
                body.insert(r.randint(0, len(body)), "if %s > %s { bind %s = %s - 1; };" % (
                    w, r.choice(["1000", bound]), acc, r.choice(texts)))
            out += ["bind %s = %s;" % (w, start), "while %s < %s {" % (w, bound)] + indent(
                body + ["bind %s = %s + 1;" % (w, w)]) + ["};"]
            sc.vars[w] = "counter"
            out.append("print(%s, \" \", %s);" % (acc, w))
        elif kind == 1:
            i = self.fresh("i")
            a = r.choice(["0", "1", "0.5", "(0 - 3)"])
            b = r.choice(["4", "8", "6.5", "0", "3"])
            inv = self.num(sc, 1)
            body = ["bind %s = %s;" % (acc, r.choice(["(%s + %s * %s)" % (acc, i, inv),
                                                       "(%s * 0.5 + %s)" % (acc, i),
                                                       "(%s %% (%s + 1))" % (acc, i),
                                                       "(%s - %s / 3)" % (acc, inv)]))]
            if r.random() < 0.4:
                body.insert(0, "bind %s = %s * 2;" % (i, i))
            # a `for` round works on a copy: the sum is printed inside
            body.append("print(%s);" % acc)
            out += ["for %s in %s..%s {" % (i, a, b)] + indent(body) + ["};"]
        else:
            xs = self.fresh("xs")
            n = r.randint(2, 5)
            out.append("bind %s = [%s];" % (xs, ", ".join(self.num(sc, 1) for _ in range(n))))
            ops = []
            alias = None
            for _ in range(r.randint(2, 6)):
                c = r.random()
                idx = r.randint(0, n - 1)
                if c < 0.35:
                    ops.append("bind %s = (%s + %s[%d]);" % (acc, acc, xs, idx))
                elif c < 0.5 and alias is None:
                    alias = self.fresh("xs")
                    ops.append("bind %s = %s;" % (alias, xs))
                elif c < 0.7:
                    ops.append("bind %s = list_set(%s, %d, %s);" % (xs, xs, idx, self.num(sc, 1)))
                elif c < 0.8:
                    ops.append("bind %s = list_push(%s, %s);" % (xs, xs, acc))
                elif c < 0.9 and alias:
                    ops.append("print(%s[%d], \" \", %s);" % (alias, idx, alias))
                else:
                    ops.append("print(%s[%d] * 2, \" \", len(%s));" % (xs, idx, xs))
            out += ops + ["print(%s, \" \", %s);" % (xs, acc)]
            sc.vars[xs] = "list"
            if alias:
                sc.vars[alias] = "list"
        return out

    def if_stmt(self, sc, in_loop, in_fn, depth):
        r = self.r
        out = ["if %s {" % self.cond(sc, 2)]
        # bindings in an `if` land in the enclosing scope, so only names that
        # exist already are bound there (each path keeps their types)
        inner = Scope(sc)
        for _ in range(r.randint(1, 3)):
            out += indent(ended(self.stmt(inner, 2, True, in_fn, depth + 1)))
        if r.random() < 0.3:
            out.append("} else if %s {" % self.boolean(sc, 1))
            inner = Scope(sc)
            out += indent(ended(self.stmt(inner, 2, True, in_fn, depth + 1)))
        if r.random() < 0.6:
            out.append("} else {")
            inner = Scope(sc)
            for _ in range(r.randint(1, 2)):
                out += indent(ended(self.stmt(inner, 2, True, in_fn, depth + 1)))
        out.append("}")
        return out

    def while_stmt(self, sc, in_fn, depth):
        r = self.r
        w = self.fresh("w")
        limit = r.choice(["3", "4", "5", "8", "2.5", "0", "1"])
        step = r.choice(["1", "1", "1", "0.5", "2"])
        cond = "%s < %s" % (w, limit)
        if r.random() < 0.3:
            cond = "%s && %s" % (cond, self.cond(sc, 1))
        out = ["bind %s = 0;" % w, "while %s {" % cond]
        body_sc = Scope(sc)
        body_sc.vars[w] = "counter"
        body = []
        for _ in range(r.randint(1, 4)):
            body += ended(self.stmt(body_sc, 2, True, in_fn, depth + 1))
        if r.random() < 0.2:
            # the counter read as a number inside the body
            body.append("print(%s);" % w)
        body.append("bind %s = %s + %s;" % (w, w, step))
        out += indent(body) + ["}"]
        # names bound first inside the body are not known after the loop
        sc.vars[w] = "counter"
        return out

    def for_stmt(self, sc, in_fn, depth):
        r = self.r
        i = self.fresh("i")
        k = r.random()
        if k < 0.6:
            a = r.choice(["0", "1", "0.5", "(0 - 2)", "(0 - 2.5)", "3", "7"])
            b = r.choice(["0", "3", "4", "5", "3.7", "8", "(0 - 1)", "2.5"])
            lists = sc.of("list")
            if lists and r.random() < 0.3:
                b = "(len(%s))" % r.choice(lists)
            it = "%s..%s" % (a, b)
            ity = "num"
        elif k < 0.75:
            it = r.choice(["3", "2.7", "0", "5"])
            ity = "num"
        elif k < 0.9:
            lists = sc.of("list")
            it = r.choice(lists) if lists else "[1, 2.5, 3]"
            ity = "num"
        else:
            it = r.choice(TEXT_LITERALS)
            ity = "text"
        inner = Scope(sc)
        inner.vars[i] = ity
        body = []
        if ity == "num" and r.random() < 0.2:
            body.append("bind %s = %s * %s;" % (i, i, r.choice(["2", "10", "0.5", "(0 - 1)"])))
        for _ in range(r.randint(1, 3)):
            body += ended(self.stmt(inner, 2, False, in_fn, depth + 1))
        return ["for %s in %s {" % (i, it)] + indent(body) + ["}"]

    # ---- items
    def leaf(self):
        r = self.r
        name = self.fresh("f")
        body = r.choice(["x * x", "x + 1", "x * 0.5 - 1", "x % 3", "x / 4", "(x + 1) * (x - 1)", "x - x",
                         "x * 2 + 1"])
        self.lines.append("fn %s(x) { %s }" % (name, body))
        self.funcs.append((name, ["num"], "num"))

    def function(self):
        r = self.r
        if r.random() < 0.3:
            return self.leaf()
        name = self.fresh("f")
        nparams = r.randint(0, 3)
        params = [r.choice(["num", "num", "num", "any"]) for _ in range(nparams)]
        sc = Scope()
        sc.vars.update(self.globals)
        sc.fixed.update(self.globals)
        pnames = []
        for t in params:
            p = self.fresh("p")
            pnames.append(p)
            sc.vars[p] = t
            sc.fixed.add(p)
        body = []
        for _ in range(r.randint(0, 4)):
            body += ended(self.stmt(sc, 2, False, True))
        result = r.choice(["num", "num", "num", "text", "list"])
        body.append({"num": self.num, "text": self.text, "list": self.listexpr}[result](sc, 2))
        self.lines += ["fn %s(%s) {" % (name, ", ".join(pnames))] + indent(body) + ["}"]
        self.funcs.append((name, params, result))

    def recursive(self):
        r = self.r
        name = self.fresh("r")
        kind = r.randint(0, 2)
        if kind == 0:
            self.lines += ["fn %s(n) {" % name, "    if n < 2 { return n }",
                           "    %s(n - 1) + %s(n - 2)" % (name, name), "}"]
            return "%s(%d)" % (name, r.randint(0, 14))
        if kind == 1:
            acc = r.choice(["acc * 2 + n", "acc + n * 0.5", "acc - n", "acc / 2 + n"])
            self.lines += ["fn %s(n, acc) {" % name, "    if n <= 0 { return acc }",
                           "    %s(n - 1, %s)" % (name, acc), "}"]
            return "%s(%d, %s)" % (name, r.randint(0, 40), r.choice(NUM_LITERALS))
        other = self.fresh("r")
        self.lines += ["fn %s(n) {" % name, "    if n == 0 { return true }", "    %s(n - 1)" % other, "}",
                       "fn %s(n) {" % other, "    if n == 0 { return false }", "    %s(n - 1)" % name, "}"]
        return "%s(%d)" % (name, r.randint(0, 30))

    def program(self):
        r = self.r
        for _ in range(r.randint(0, 3)):
            g = self.fresh("g")
            ty = r.choice(["num", "num", "text", "list"])
            sc = Scope()
            sc.vars.update(self.globals)
            self.top = True
            e = {"num": self.num, "text": self.text, "list": self.listexpr}[ty](sc, 1)
            self.top = False
            self.lines.append("bind %s = %s" % (g, e))
            self.globals[g] = ty
        recs = [self.recursive() for _ in range(r.randint(0, 2))]
        for _ in range(r.randint(0, 4)):
            self.function()
        sc = Scope()
        sc.vars.update(self.globals)
        sc.fixed.update(self.globals)
        body = []
        # a global shadowed by a local of the entry, on every path
        for g in self.globals:
            if self.chance(0.3):
                # its value is made while the name still means the global
                body += ended(self.bind_stmt_named(sc, g, self.globals[g]))
                sc.fixed.discard(g)
        for rc in recs:
            body.append("print(%s);" % rc)
        for _ in range(r.randint(3, 10)):
            body += ended(self.stmt(sc, 2, False, False))
        body += ended(self.print_stmt(sc, 1))
        self.lines += ["bind start = do {"] + indent(body) + ["}"]
        if self.shapes:
            self.lines += ["form Pt { x: num, y: num }", "choose Sh { Ci(num), Re(num, num), Dot }",
                           "fn area(s) {", "    match s {", "        Ci(r) => r * r * 3,",
                           "        Re(w, h) => w * h,", "        _ => 0", "    }", "}"]
        if self.boxes:
            self.lines += ["form Bx { xs: list, n: num }",
                           "fn bx_step(b, i, v) {", "    bind ys = b.xs", "    bind at = i % len(ys)",
                           "    bind ys = list_set(ys, at, ys[at] + v)", "    Bx(ys, b.n + 1)", "}",
                           "fn bx_push(b, i, v) {", "    bind ys = b.xs", "    bind ys = list_push(ys, v)",
                           "    Bx(ys, b.n + len(b.xs))", "}",
                           "fn bx_show(b, i, v) {", "    bind ys = b.xs", "    bind ys = list_set(ys, 0, v)",
                           "    if i > 1 { print(b) }", "    Bx(ys, b.n + 1)", "}"]
        return "\n".join(self.lines) + "\n"


def indent(lines):
    return ["    " + l for l in lines]


def ended(lines):
    """A statement's lines with a semicolon after its last one."""
    if lines and not lines[-1].endswith(";"):
        lines = lines[:-1] + [lines[-1] + ";"]
    return lines


def generate(seed):
    return Gen(seed).program()


# ---------------------------------------------------------------- runner

# (MIR level, extra variables)
ALL_CONFIGS = [(lvl, ()) for lvl in range(4)]
# Small functions only compiled: compiled and interpreted functions call each
# other through the bridge.
MIXED_CONFIGS = [(lvl, (("TOVU_JIT_MAXSTMTS", "40"),)) for lvl in (0, 3)]
FREE_OFF_CONFIGS = [(3, (("TOVU_JIT_FREE", "0"),))]


def config_name(c):
    if c[0] < 0:
        return "interpreter"
    return "L%d%s" % (c[0], "".join(" %s=%s" % kv for kv in c[1]))


def run_once(exe_dir, env_extra, timeout):
    env = {k: v for k, v in os.environ.items() if not k.startswith("TOVU_")}
    env.setdefault("ASAN_OPTIONS", "intercept_tls_get_addr=0")
    env.update(env_extra)
    log = os.path.join(exe_dir, "tovudesk.log")
    if os.path.exists(log):
        os.remove(log)
    try:
        p = subprocess.run([os.path.join(exe_dir, "tovudesk")], cwd=exe_dir, env=env, capture_output=True,
                           timeout=timeout)
        out, err, status = p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        return (b"", b"", "timeout", b"")
    logtext = open(log, "rb").read() if os.path.exists(log) else b""
    err = b"".join(l for l in err.splitlines(True) if not l.startswith(b"jit: "))
    return (out, err, status, logtext)


MODULES = []


def prepare(exe, root, seed):
    d = os.path.join(root, "s%d" % seed)
    os.makedirs(os.path.join(d, "tovu"), exist_ok=True)
    for sub in ("assets", "instruments"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    target = os.path.join(d, "tovudesk")
    if not os.path.exists(target):
        try:
            os.link(exe, target)
        except OSError:
            shutil.copy2(exe, target)
    # the modules a sanitizer build's executable opens from beside it
    for m in MODULES:
        link = os.path.join(d, os.path.basename(m))
        if not os.path.exists(link):
            os.symlink(m, link)
    return d


def sanitizer_report(err):
    return b"Sanitizer" in err or b": runtime error: " in err


def check_seed(exe, root, seed, configs, timeout, keep):
    src = generate(seed)
    d = prepare(exe, root, seed)
    with open(os.path.join(d, "tovu", "main.tovu"), "w") as f:
        f.write(src)
    ref = run_once(d, {"TOVU_JIT": "0"}, timeout)
    if configs == "all":
        chosen = ALL_CONFIGS + MIXED_CONFIGS + FREE_OFF_CONFIGS
    elif configs == "quick":
        chosen = [(0, ()), (3, ())]
    else:
        rr = random.Random(seed ^ 0x5eed)
        chosen = ALL_CONFIGS + [rr.choice(MIXED_CONFIGS + FREE_OFF_CONFIGS)]
    diffs = []
    if sanitizer_report(ref[1]):
        diffs.append(((-1, (("TOVU_JIT", "0"),)), ref))
    for c in chosen:
        env = {"TOVU_JIT_LEVEL": str(c[0])}
        env.update(dict(c[1]))
        got = run_once(d, env, timeout)
        if got != ref or sanitizer_report(got[1]):
            diffs.append((c, got))
    if not keep:
        shutil.rmtree(d, ignore_errors=True)
    return seed, src, ref, diffs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe")
    ap.add_argument("--seeds", default="0:100")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--out", default=None)
    ap.add_argument("--configs", default="some")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--print", type=int, default=None)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--forms", action="store_true",
                    help="kernels also change lists read out of forms and call closures kept in lists")
    ap.add_argument("--modules-from", default=None,
                    help="build folder whose src/*/tovu_*.so go beside the executable (sanitizer builds)")
    a = ap.parse_args()
    Gen.forms = a.forms
    if a.modules_from:
        import glob
        MODULES.extend(os.path.abspath(m) for m in glob.glob(os.path.join(a.modules_from, "src", "*", "tovu_*.so")))
    if a.print is not None:
        sys.stdout.write(generate(a.print))
        return 0
    lo, hi = (int(x) for x in a.seeds.split(":"))
    root = tempfile.mkdtemp(prefix="tovu-jit-fuzz-")
    # a private copy: a build that relinks the executable meanwhile does not
    # disturb the run
    exe = os.path.join(root, "tovudesk")
    shutil.copy2(os.path.abspath(a.exe), exe)
    out_dir = a.out
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
    failures = 0
    errors = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futs = [pool.submit(check_seed, exe, root, s, a.configs, a.timeout, a.keep) for s in range(lo, hi)]
        for fut in concurrent.futures.as_completed(futs):
            seed, src, ref, diffs = fut.result()
            if ref[2] not in (0, "timeout") and ref[2] != 1:
                print("seed %d: interpreter status %s" % (seed, ref[2]), flush=True)
            if ref[2] == 1:
                errors += 1
            if not diffs:
                continue
            failures += 1
            print("seed %d: differs at %s" % (seed, ", ".join(config_name(c) for c, _ in diffs)), flush=True)
            if out_dir:
                with open(os.path.join(out_dir, "s%d.tovu" % seed), "w") as f:
                    f.write(src)
                with open(os.path.join(out_dir, "s%d.txt" % seed), "wb") as f:
                    f.write(b"== interpreter status %s\n" % str(ref[2]).encode())
                    f.write(ref[0] + b"\n-- err\n" + ref[1])
                    for c, got in diffs:
                        f.write(b"\n== %s status %s\n" % (config_name(c).encode(), str(got[2]).encode()))
                        f.write(got[0] + b"\n-- err\n" + got[1])
    shutil.rmtree(root, ignore_errors=True)
    print("%d programs, %d differ, %d end in a runtime error on the interpreter" % (hi - lo, failures, errors))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
