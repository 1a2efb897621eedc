#!/usr/bin/env python3
"""Times the worst cases of the three programs beside a plain serial loop of the generator step.

    bench/speed.py BUILD_DIR [--year 2026] [--runs N]

Each program runs as a process in a scratch folder with its variant on standard input and the
year set by faketime, under GNU time (Debian's package `time`) for its CPU time and peak memory;
lab1gen runs again pinned (taskset) to 8, 4, 2 and 1 processors, and with --runs N it makes N
rounds of all its widths, one width after the other, so that a change in the machine's load
falls on every width alike. The load average is shown before and after. For each run: the
processors it
may use, wall seconds, CPU seconds (user + system, to show that idle workers do not spin), peak
resident memory, the number of random_real draws the run makes, the seconds a serial step loop
takes over the same number of draws (measured in this run), and the ratio of the two. It
reports figures; it asserts nothing.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

# The worst case of each program: the highest variant that runs in 2026.
CASES = [
    ("lab1gen", "lab1/lab1gen", "lab1", 65535),
    ("lab5gen", "lab5/lab5gen", "lab5", 65535),
    ("lab67gen", "lab67/lab67gen", "lab67", 63509),
]


def run_timed(argv, stdin_text, cwd, env):
    """Runs argv under GNU time; returns its status, wall, CPU seconds and peak resident KiB."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + argv,
                              input=stdin_text.encode(), cwd=cwd, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        fields = report.read().split()[-3:]
    user, system, peak = float(fields[0]), float(fields[1]), int(fields[2])
    return proc.returncode, wall, user + system, peak, proc.stderr.decode()


def load_average():
    """The system's 1, 5 and 15 minute load averages, as the kernel reports them."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def serial_seconds(build, draws):
    out = subprocess.run([os.path.join(build, "bench/serial_step"), str(draws)],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--year", default="2026")
    parser.add_argument("--runs", type=int, default=1, help="rounds of lab1gen's widths")
    args = parser.parse_args()
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    print(f"cores: {os.cpu_count()}  year: {args.year}  load average: {load_average()}")
    print(f"{'program':10} {'variant':>7} {'cpus':>4} {'wall s':>9} {'cpu s':>8} "
          f"{'peak MiB':>8} {'draws':>12} {'serial s':>9} {'ratio':>7}")
    allowed = sorted(os.sched_getaffinity(0))
    for name, path, lab, variant in CASES:
        exe = os.path.abspath(os.path.join(args.build, path))
        if not os.path.exists(exe):
            print(f"{name:10} not built")
            continue
        # Every step of the run's stream: the discarded draws and the generator's.
        draws = int(subprocess.run([os.path.join(args.build, "bench/count_draws"), lab,
                                    str(variant), args.year],
                                   check=True, capture_output=True, text=True).stdout)
        serial = serial_seconds(args.build, draws)
        # lab1gen also on 8, 4, 2 processors and on 1 (taskset): more must never be slower.
        widths = [len(allowed)]
        rounds = 1
        if lab == "lab1":
            widths += [n for n in (8, 4, 2, 1) if n < len(allowed)]
            rounds = max(args.runs, 1)
        for width in widths * rounds:
            pin = [] if width == len(allowed) else [
                "taskset", "-c", ",".join(str(cpu) for cpu in allowed[:width])]
            with tempfile.TemporaryDirectory() as scratch:
                rc, wall, cpu, peak_kib, err = run_timed(
                    pin + ["faketime", f"{args.year}-06-15 12:00:00", exe], f"{variant}\n",
                    scratch, env)
            if rc != 0:
                print(f"{name:10} exit status {rc}: {err.strip()}")
                continue
            print(f"{name:10} {variant:7} {width:4} {wall:9.3f} {cpu:8.3f} "
                  f"{peak_kib / 1024:8.1f} {draws:12} {serial:9.3f} {wall / serial:7.3f}")
    # labgen writing every variant of lab1 for the year in one pass: about the cost of 65535.
    labgen = os.path.abspath(os.path.join(args.build, "labgen/labgen"))
    if os.path.exists(labgen):
        draws = int(subprocess.run([os.path.join(args.build, "bench/count_draws"), "lab1",
                                    "65535", args.year],
                                   check=True, capture_output=True, text=True).stdout)
        with tempfile.TemporaryDirectory() as scratch:
            rc, wall, cpu, peak_kib, err = run_timed(
                [labgen, "lab1", "--year", args.year, "--full-names", "-o", scratch,
                 "0-65535"], "", scratch, env)
        if rc != 0:
            print(f"{'labgen':10} exit status {rc}: {err.strip()}")
        else:
            serial = serial_seconds(args.build, draws)
            print(f"{'labgen':10} {'all':>7} {len(allowed):4} {wall:9.3f} {cpu:8.3f} "
                  f"{peak_kib / 1024:8.1f} "
                  f"{draws:12} {serial:9.3f} {wall / serial:7.3f}   (lab1, 65,536 files)")
    print(f"load average: {load_average()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
