"""An independent float32 evaluator of script-DSP expressions.

Reads one expression per line (numbers, + - * / % ^, comparisons, && ||,
unary - and !, parentheses, and the functions abs min max floor fract sqrt
sign mix clamp if) and prints each value as the hex of its float32 bits,
after the statement rule: not finite gives 0, others are held to +-1e6.
"""
import re
import sys

import numpy as np

f32 = np.float32
TOKEN = re.compile(r"\s*(\d+\.?\d*(?:[eE][+-]?\d+)?|<=|>=|==|!=|&&|\|\||[a-z_]+|[-+*/%^()<>!,])")


def tokens(text):
    out, pos = [], 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError(text[pos:])
        out.append(m.group(1))
        pos = m.end()
    return out


def truthy(x):
    return bool(x != 0 or np.isnan(x))


class Parser:
    def __init__(self, toks):
        self.t, self.i = toks, 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self):
        self.i += 1
        return self.t[self.i - 1]

    def or_(self):
        a = self.and_()
        while self.peek() == "||":
            self.take()
            b = self.and_()
            a = f32(1.0 if truthy(a) or truthy(b) else 0.0)
        return a

    def and_(self):
        a = self.cmp()
        while self.peek() == "&&":
            self.take()
            b = self.cmp()
            a = f32(1.0 if truthy(a) and truthy(b) else 0.0)
        return a

    def cmp(self):
        a = self.sum()
        ops = {"<": np.less, ">": np.greater, "<=": np.less_equal, ">=": np.greater_equal,
               "==": np.equal, "!=": np.not_equal}
        while self.peek() in ops:
            op = ops[self.take()]
            b = self.sum()
            a = f32(1.0 if op(a, b) else 0.0)
        return a

    def sum(self):
        a = self.prod()
        while self.peek() in ("+", "-"):
            op = self.take()
            b = self.prod()
            a = f32(a + b) if op == "+" else f32(a - b)
        return a

    def prod(self):
        a = self.unary()
        while self.peek() in ("*", "/", "%"):
            op = self.take()
            b = self.unary()
            if op == "*":
                a = f32(a * b)
            elif abs(b) < f32(1e-20):
                a = f32(0)
            elif op == "/":
                a = f32(a / b)
            else:
                a = f32(np.fmod(a, b))
        return a

    def unary(self):
        if self.peek() == "-":
            self.take()
            return f32(-self.unary())
        if self.peek() == "!":
            self.take()
            v = self.unary()
            return f32(1.0 if v == 0 else 0.0)
        return self.power()

    def power(self):
        a = self.primary()
        if self.peek() == "^":
            self.take()
            b = self.unary()
            with np.errstate(all="ignore"):
                v = f32(np.power(a, b))
            a = v if np.isfinite(v) else f32(0)
        return a

    def primary(self):
        t = self.take()
        if t == "(":
            v = self.or_()
            assert self.take() == ")"
            return v
        if t[0].isdigit():
            return f32(float(t))
        assert self.take() == "("
        args = [self.or_()]
        while self.peek() == ",":
            self.take()
            args.append(self.or_())
        assert self.take() == ")"
        x = args
        with np.errstate(all="ignore"):
            if t == "abs":
                return f32(abs(x[0]))
            if t == "min":
                return f32(np.fmin(x[0], x[1]))
            if t == "max":
                return f32(np.fmax(x[0], x[1]))
            if t == "floor":
                return f32(np.floor(x[0]))
            if t == "fract":
                return f32(x[0] - np.floor(x[0]))
            if t == "sqrt":
                return f32(np.sqrt(np.fmax(x[0], f32(0))))
            if t == "sign":
                return f32(1 if x[0] > 0 else (-1 if x[0] < 0 else 0))
            if t == "mix":
                return f32(x[0] + f32(f32(x[1] - x[0]) * x[2]))
            if t == "if":
                return x[1] if truthy(x[0]) else x[2]
            if t == "clamp":
                lo, hi = np.fmin(x[1], x[2]), np.fmax(x[1], x[2])
                if np.isnan(x[0]) or np.isnan(lo):
                    return x[0]
                return f32(np.fmin(np.fmax(x[0], lo), hi))
        raise ValueError(t)


def main():
    for line in sys.stdin:
        p = Parser(tokens(line))
        with np.errstate(all="ignore"):
            v = p.or_()
        if not np.isfinite(v):
            v = f32(0)
        v = f32(min(max(v, f32(-1e6)), f32(1e6)))
        print("%08x" % np.array([v], dtype=np.float32).view(np.uint32)[0])


if __name__ == "__main__":
    main()
