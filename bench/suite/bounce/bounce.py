# Bounce: balls with random places and speeds moved in a box, each a
# record made anew at every step, counting how often they hit a wall.
SIZE = 100


class Ball:
    __slots__ = ("x", "y", "vx", "vy", "hits")

    def __init__(self, x, y, vx, vy, hits):
        self.x, self.y, self.vx, self.vy, self.hits = x, y, vx, vy, hits


def next_seed(seed):
    return (seed * 1309 + 13849) % 65536


def step(b):
    x, y = b.x + b.vx, b.y + b.vy
    vx, vy, hits = b.vx, b.vy, b.hits
    if x > 500:
        x, vx, hits = 500, 0 - abs(vx), hits + 1
    if x < 0:
        x, vx, hits = 0, abs(vx), hits + 1
    if y > 500:
        y, vy, hits = 500, 0 - abs(vy), hits + 1
    if y < 0:
        y, vy, hits = 0, abs(vy), hits + 1
    return Ball(x, y, vx, vy, hits)


def round_of(seed):
    balls = []
    s = seed
    for _ in range(100):
        s = next_seed(s)
        x = s % 500
        s = next_seed(s)
        y = s % 500
        s = next_seed(s)
        vx = s % 300 - 150
        s = next_seed(s)
        vy = s % 300 - 150
        balls.append(Ball(x, y, vx, vy, 0))
    for _ in range(50):
        for i in range(100):
            balls[i] = step(balls[i])
    return sum(b.hits for b in balls)


total = 0
for r in range(SIZE):
    total += round_of(r)
print("bounces " + str(total))
