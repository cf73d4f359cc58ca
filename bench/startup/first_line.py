#!/usr/bin/env python3
"""Times commands in paired rounds: per run, the wall time until the first
line of standard output arrives, and the CPU time (user + system) of the
whole process, after one unmeasured run of each. Prints the medians per command, the median and the largest
of the per-round ratios of each command's first-line time to the reference
command's, and every round's ratios (so that "in every round" can be read
off, not only "in most").

    first_line.py ROUNDS [--ref NAME] NAME=COMMAND... (a COMMAND is split on
    spaces; ENV=VALUE words before the program set its environment; the
    reference is the last command unless --ref names one)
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
    specs = sys.argv[2:]
    ref = None
    if len(specs) >= 2 and specs[0] == "--ref":
        ref, specs = specs[1], specs[2:]
    commands = [parse(s) for s in specs]
    # One unmeasured run of each first: the first start of a freshly copied
    # executable pays for reading it into the page cache, which no later
    # round does (it made the first round an outlier for every command).
    for _, argv, env in commands:
        run_once(argv, env)
    first = {n: [] for n, _, _ in commands}
    cpu = {n: [] for n, _, _ in commands}
    for _ in range(rounds):
        for name, argv, env in commands:
            f, c = run_once(argv, env)
            first[name].append(f)
            cpu[name].append(c)
    ref = ref or commands[-1][0]
    if ref not in first:
        raise SystemExit(f"--ref {ref}: no such command")
    ratios = {n: [a / b for a, b in zip(first[n], first[ref])] for n in first}
    print(f"{'command':<16} {'first line ms':>14} {'cpu ms':>8} {'first/' + ref:>16} {'largest':>8} {'cpu/' + ref:>12}")
    for name, _, _ in commands:
        rf = statistics.median(ratios[name])
        rc = statistics.median(a / b for a, b in zip(cpu[name], cpu[ref]) if b > 0) if any(cpu[ref]) else float("nan")
        print(f"{name:<16} {1000 * statistics.median(first[name]):>14.1f} {1000 * statistics.median(cpu[name]):>8.1f}"
              f" {rf:>16.2f} {max(ratios[name]):>8.2f} {rc:>12.2f}")
    print(f"first line / {ref}, round by round:")
    for name, _, _ in commands:
        if name != ref:
            print(f"  {name:<14} " + " ".join(f"{r:.2f}" for r in ratios[name]))


if __name__ == "__main__":
    main()
