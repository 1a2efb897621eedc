#!/usr/bin/env python3
"""Times the worst cases of the programs on the two implementations of Extended, side by side.

    bench/backend_speed.py X87_BUILD SOFT_BUILD [--year 2026] [--runs N]

X87_BUILD is a Release build on the x87 long double (preset ci or bench), SOFT_BUILD one on the
software Extended (preset soft). Each round runs every program once from each build, the two
builds one after the other, as a process in a scratch folder with its variant on standard input
and the year set by faketime, so that a change in the machine's load falls on both alike. It
prints wall and CPU seconds (user + system) of every run, then per program the median of each
build and the ratio soft / x87 of the medians, of wall time and of CPU time (on a shared
machine the CPU times vary less; lab1gen runs on every processor, so its CPU time adds up all
its threads). It reports figures; it asserts nothing.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The worst case of each program: the highest variant that runs in 2026.
CASES = [
    ("lab1gen", "lab1/lab1gen", 65535),
    ("lab5gen", "lab5/lab5gen", 65535),
    ("lab67gen", "lab67/lab67gen", 63509),
]


def run_timed(argv, stdin_text, cwd, env):
    """Wall seconds and CPU seconds (user + system, from the kernel's child accounting)."""
    before = os.times()
    start = time.perf_counter()
    subprocess.run(argv, input=stdin_text.encode(), cwd=cwd, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + \
          (after.children_system - before.children_system)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("x87_build")
    parser.add_argument("soft_build")
    parser.add_argument("--year", default="2026")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    builds = [("x87", args.x87_build), ("soft", args.soft_build)]
    env = dict(os.environ, TZ="UTC")
    walls = {}
    cpus = {}
    print(f"{'program':9} {'variant':>7} {'backend':7} {'wall s':>8} {'CPU s':>8}")
    for _ in range(args.runs):
        for name, path, variant in CASES:
            for backend, build in builds:
                with tempfile.TemporaryDirectory() as scratch:
                    argv = ["faketime", f"{args.year}-06-15 12:00:00",
                            os.path.abspath(os.path.join(build, path))]
                    wall, cpu = run_timed(argv, f"{variant}\n", scratch, env)
                walls.setdefault((name, backend), []).append(wall)
                cpus.setdefault((name, backend), []).append(cpu)
                print(f"{name:9} {variant:7} {backend:7} {wall:8.3f} {cpu:8.3f}")
                sys.stdout.flush()
    print()
    print(f"{'program':9} {'x87 median s':>13} {'soft median s':>14} {'soft / x87':>11}"
          f" {'x87 CPU s':>10} {'soft CPU s':>11} {'CPU soft / x87':>15}")
    for name, _, _ in CASES:
        x87 = statistics.median(walls[(name, "x87")])
        soft = statistics.median(walls[(name, "soft")])
        x87_cpu = statistics.median(cpus[(name, "x87")])
        soft_cpu = statistics.median(cpus[(name, "soft")])
        cpu_ratio = f"{soft_cpu / x87_cpu:15.2f}" if x87_cpu > 0 else f"{'-':>15}"
        print(f"{name:9} {x87:13.3f} {soft:14.3f} {soft / x87:11.2f}"
              f" {x87_cpu:10.3f} {soft_cpu:11.3f} {cpu_ratio}")


if __name__ == "__main__":
    main()
