#!/usr/bin/env python3
"""Times commands in paired rounds: per run, the wall time until the first
line of standard output arrives, and the CPU time (user + system) of the
whole process. Prints the medians per command and the median of the
per-round ratios of each command's first-line time to the last command's.

    first_line.py ROUNDS NAME=COMMAND... (a COMMAND is split on spaces;
    ENV=VALUE words before the program set its environment)
"""
import os
import resource
import statistics
import subprocess
import sys
import time


def run_once(argv, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    first = p.stdout.readline()
    t1 = time.perf_counter()
    p.stdout.read()
    p.wait()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if p.returncode != 0 or not first:
        raise SystemExit(f"{argv[0]} failed (status {p.returncode})")
    return t1 - t0, cpu


def parse(spec):
    name, _, command = spec.partition("=")
    words = command.split()
    env = dict(os.environ)
    while words and "=" in words[0] and not words[0].startswith("/"):
        k, _, v = words.pop(0).partition("=")
        env[k] = v
    return name, words, env


def main():
    rounds = int(sys.argv[1])
    commands = [parse(s) for s in sys.argv[2:]]
    first = {n: [] for n, _, _ in commands}
    cpu = {n: [] for n, _, _ in commands}
    for _ in range(rounds):
        for name, argv, env in commands:
            f, c = run_once(argv, env)
            first[name].append(f)
            cpu[name].append(c)
    ref = commands[-1][0]
    print(f"{'command':<16} {'first line ms':>14} {'cpu ms':>8} {'first/' + ref:>16} {'cpu/' + ref:>12}")
    for name, _, _ in commands:
        rf = statistics.median(a / b for a, b in zip(first[name], first[ref]))
        rc = statistics.median(a / b for a, b in zip(cpu[name], cpu[ref]) if b > 0) if any(cpu[ref]) else float("nan")
        print(f"{name:<16} {1000 * statistics.median(first[name]):>14.1f} {1000 * statistics.median(cpu[name]):>8.1f}"
              f" {rf:>16.2f} {rc:>12.2f}")


if __name__ == "__main__":
    main()
