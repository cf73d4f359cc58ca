# Records and variants: a list of shapes (variants carrying records) made
# from a simple random sequence, taken apart with match, many times.
from dataclasses import dataclass

@dataclass(frozen=True)
class Point:
    x: int
    y: int

@dataclass(frozen=True)
class Circle:
    r: int
    d: int

@dataclass(frozen=True)
class Rect:
    w: int
    h: int

@dataclass(frozen=True)
class Segment:
    a: int
    b: int

class Empty:
    pass

def make_shapes(n):
    shapes, seed = [], 7
    for _ in range(n):
        seed = (seed * 1103 + 12345) % 65536
        k = seed % 4
        p = Point(seed % 100, seed % 37)
        if k == 0:
            s = Circle(p.x, p.y)
        elif k == 1:
            s = Rect(p.x, p.y)
        elif k == 2:
            s = Segment(p.x, p.y)
        else:
            s = Empty()
        shapes.append(s)
    return shapes

def weight(s):
    match s:
        case Circle(r, d):
            return r * 3 + d
        case Rect(w, h):
            return w * h
        case Segment(a, b):
            return a + b
        case _:
            return 1

shapes = make_shapes(20000)
total = 0
for _ in range(10):
    for s in shapes:
        total += weight(s)
print("weight " + str(total))
