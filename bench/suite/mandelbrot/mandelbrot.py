# Mandelbrot: points of a grid iterated until they leave the circle of
# radius 2 or reach the limit; the points inside counted, with a checksum.
n, inside, total = 600, 0, 0
for y in range(n):
    ci = 2 * y / n - 1
    for x in range(n):
        cr = 2 * x / n - 1.5
        zr = zi = 0.0
        k = 0
        while k < 50 and zr * zr + zi * zi <= 4:
            t = zr * zr - zi * zi + cr
            zi = 2 * zr * zi + ci
            zr = t
            k += 1
        if k == 50:
            inside += 1
        total += k
print("inside %d iterations %d" % (inside, total))
