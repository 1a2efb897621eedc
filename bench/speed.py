#!/usr/bin/env python3
"""Times the worst cases of the three programs beside a plain serial loop of the generator step.

    bench/speed.py BUILD_DIR [--year 2026] [--runs 1]

Each program runs as a process in a scratch folder with its variant on standard input and the
year set by faketime. For each: wall seconds, CPU seconds (user + system, to show that idle
workers do not spin), peak resident memory, the number of random_real draws the run makes, the
seconds a serial step loop takes over the same number of draws (measured in this run), and
the ratio of the two. It reports figures; it asserts nothing.
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

# Draws of each worst case in 2026, counted through the library by the generator tests.
CASES = [
    ("lab1gen", "lab1/lab1gen", 65535, 6584168443),
    ("lab5gen", "lab5/lab5gen", 65535, None),
    ("lab67gen", "lab67/lab67gen", 63509, None),
]


def run_timed(argv, stdin_text, cwd, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run(argv, input=stdin_text.encode(), cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return proc.returncode, wall, cpu, after.ru_maxrss, proc.stderr.decode()


def serial_seconds(build, draws):
    out = subprocess.run([os.path.join(build, "bench/serial_step"), str(draws)],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--year", default="2026")
    parser.add_argument("--draws-lab5", type=int, default=None,
                        help="random_real draws of lab5gen 65535 (printed by the lab5 benchmark)")
    args = parser.parse_args()
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    print(f"cores: {os.cpu_count()}  year: {args.year}")
    print(f"{'program':10} {'variant':>7} {'wall s':>9} {'cpu s':>8} {'peak MiB':>8} "
          f"{'draws':>12} {'serial s':>9} {'ratio':>7}")
    for name, path, variant, draws in CASES:
        exe = os.path.join(args.build, path)
        if not os.path.exists(exe):
            print(f"{name:10} not built")
            continue
        if name == "lab5gen":
            draws = args.draws_lab5
        with tempfile.TemporaryDirectory() as scratch:
            rc, wall, cpu, peak_kib, err = run_timed(
                ["faketime", f"{args.year}-06-15 12:00:00", exe], f"{variant}\n", scratch, env)
        if rc != 0:
            print(f"{name:10} exit status {rc}: {err.strip()}")
            continue
        if draws:
            serial = serial_seconds(args.build, draws)
            print(f"{name:10} {variant:7} {wall:9.3f} {cpu:8.3f} {peak_kib / 1024:8.1f} "
                  f"{draws:12} {serial:9.3f} {wall / serial:7.3f}")
        else:
            print(f"{name:10} {variant:7} {wall:9.3f} {cpu:8.3f} {peak_kib / 1024:8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
