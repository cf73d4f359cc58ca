# Towers of Hanoi: the moves of a tower of discs, counted recursively, with
# the pegs' heights kept in a list.
import sys
sys.setrecursionlimit(10000)

def move_tower(n, frm, to, via, pegs):
    if n == 0:
        return pegs
    pegs = move_tower(n - 1, frm, via, to, pegs)
    pegs[frm] -= 1
    pegs[to] += 1
    pegs[3] += 1
    return move_tower(n - 1, via, to, frm, pegs)

n = 18
pegs = move_tower(n, 0, 1, 2, [n, 0, 0, 0])
print("moves %d pegs %d %d %d" % (pegs[3], pegs[0], pegs[1], pegs[2]))
