def apply(f, x):
    return f(x)

def make_adder(k):
    return lambda x: x + k

add3 = make_adder(3)
total = 0
i = 0
while i < 300000:
    total = apply(add3, total) - 2
    i = i + 1
print(total)
