#!/usr/bin/env python3
"""Times the Windows build under wine against the Linux build on the same machine, in one run:
lab1gen's variant 65535 (its longest run) and labgen verify of a lab1 file over its default
years (this year and the ten before it).

    bench/windows_speed.py LINUX_BUILD WINDOWS_BUILD... [--year 2026] [--runs 3]

LINUX_BUILD is a Release build (build-ci), WINDOWS_BUILD the preset windows' build-windows with
its wine prefix; further Windows builds (a folder holding lab1/lab1gen.exe and
labgen/labgen.exe, with a wine-prefix beside them or a link to one) are timed in the same rounds,
to compare two versions. Wine's server is started first and kept for the whole run, so that no
run pays for its start. Each round runs every program once, alternating: the Linux build first
in odd rounds and last in even ones, so that a change of the machine's load falls on both
sides. For each run: wall seconds and the CPU seconds (user + system) of the process and its
children, and each Windows build's wall and CPU time as a multiple of the Linux one's of the
same round; the load average at the start of each round; then the median of each ratio. All
builds must write the same file. It reports figures; it asserts nothing else.
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"


def timed(argv, cwd, env, stdin=b""):
    """Runs argv; its status, wall seconds and CPU seconds of it and its children."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, env=env, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if proc.returncode != 0:
        sys.exit(f"{argv}: exit status {proc.returncode}: {proc.stderr[-300:]!r}")
    return wall, cpu


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux_build")
    parser.add_argument("windows_builds", nargs="+")
    parser.add_argument("--year", type=int, default=2026)
    parser.add_argument("--runs", type=int, default=3, help="rounds, alternated (default 3)")
    args = parser.parse_args()
    linux = os.path.abspath(args.linux_build)
    windows = [os.path.abspath(build) for build in args.windows_builds]
    prefix = os.path.join(windows[0], "wine-prefix")
    env = {**os.environ, "TZ": "UTC", "LC_ALL": "C.UTF-8", "WINEPREFIX": prefix,
           "WINEDEBUG": "-all", "NO_FAKE_STAT": "1"}
    fake = ["faketime", f"{args.year}-06-15 12:00:00"] if shutil.which("faketime") else []
    if not fake:
        print(f"faketime is missing: the programs' year is the clock's")
    subprocess.run([WINE.replace("wine64", "wineserver"), "-p"], env=env, check=True)
    subprocess.run([WINE, "cmd", "/c", "exit", "0"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"{os.cpu_count()} processors")
    names = ["linux"] + [f"wine {i + 1}" if len(windows) > 1 else "wine"
                         for i in range(len(windows))]
    lab1gen = {"linux": [os.path.join(linux, "lab1/lab1gen")]}
    labgen = {"linux": [os.path.join(linux, "labgen/labgen")]}
    for name, build in zip(names[1:], windows):
        lab1gen[name] = [WINE, os.path.join(build, "lab1/lab1gen.exe")]
        labgen[name] = [WINE, os.path.join(build, "labgen/labgen.exe")]
    if len(windows) > 1:
        for name, build in zip(names[1:], windows):
            print(f"{name}: {build}")
    rows = []  # (round, load, run, build, wall, cpu)
    with tempfile.TemporaryDirectory() as scratch:
        for round_number in range(1, args.runs + 1):
            load = os.getloadavg()[0]
            order = names if round_number % 2 else names[1:] + names[:1]
            files = {}
            for system in order:
                folder = os.path.join(scratch, f"{round_number}-{system.replace(' ', '-')}")
                os.mkdir(folder)
                wall, cpu = timed(fake + lab1gen[system], folder, env, b"65535\r\n")
                rows.append((round_number, load, "lab1gen 65535", system, wall, cpu))
                with open(os.path.join(folder, "Lab_1_65.txt"), "rb") as f:
                    files[system] = f.read()
            if any(files[system] != files["linux"] for system in names):
                print(f"round {round_number}: the builds' files of lab1gen 65535 DIFFER")
            sample = os.path.join(scratch, f"{round_number}-linux")
            for system in order:
                wall, cpu = timed(fake + labgen[system] + ["verify", "Lab_1_65.txt"], sample, env)
                rows.append((round_number, load, "labgen verify (11 years)", system, wall, cpu))
    subprocess.run([WINE.replace("wine64", "wineserver"), "-k"], env=env)
    print(f"load average {os.getloadavg()[0]:.2f} at the end")
    print(f"{'round':>5} {'load':>5} {'run':26} {'build':6} {'wall s':>8} {'CPU s':>8} "
          f"{'wall x':>7} {'CPU x':>7}")
    base = {(r[0], r[2]): r for r in rows if r[3] == "linux"}
    ratios = {}
    for round_number, load, name, system, wall, cpu in rows:
        text = ""
        if system != "linux":
            linux_row = base[(round_number, name)]
            wall_x, cpu_x = wall / linux_row[4], cpu / linux_row[5]
            ratios.setdefault((name, system), []).append((wall_x, cpu_x))
            text = f"{wall_x:7.2f} {cpu_x:7.2f}"
        print(f"{round_number:5} {load:5.1f} {name:26} {system:6} {wall:8.2f} {cpu:8.2f} {text}")
    print("medians over the rounds, Windows / Linux:")
    for (name, system), pairs in ratios.items():
        walls = [p[0] for p in pairs]
        cpus = [p[1] for p in pairs]
        print(f"  {name:26} {system:6} wall {median(walls):5.2f} "
              f"({min(walls):.2f} to {max(walls):.2f}), CPU {median(cpus):5.2f} "
              f"({min(cpus):.2f} to {max(cpus):.2f})")


if __name__ == "__main__":
    main()
