#!/usr/bin/env python3
"""Times the Windows build under wine against the Linux build on the same machine, in one run:
lab1gen's variant 65535 (its longest run) and labgen verify of a lab1 file over its default
years (this year and the ten before it).

    bench/windows_speed.py LINUX_BUILD WINDOWS_BUILD [--year 2026]

LINUX_BUILD is a Release build (build-ci), WINDOWS_BUILD the preset windows' build-windows with
its wine prefix. Wine's server is started first and kept for the whole run, so that no run pays
for its start. For each run: wall seconds and the CPU seconds (user + system) of the process
and its children, and the Windows build's wall and CPU time as a multiple of the Linux one's.
Both builds must write the same file. It reports figures; it asserts nothing else.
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux_build")
    parser.add_argument("windows_build")
    parser.add_argument("--year", type=int, default=2026)
    args = parser.parse_args()
    linux = os.path.abspath(args.linux_build)
    windows = os.path.abspath(args.windows_build)
    prefix = os.path.join(windows, "wine-prefix")
    env = {**os.environ, "TZ": "UTC", "LC_ALL": "C.UTF-8", "WINEPREFIX": prefix,
           "WINEDEBUG": "-all", "NO_FAKE_STAT": "1"}
    fake = ["faketime", f"{args.year}-06-15 12:00:00"] if shutil.which("faketime") else []
    if not fake:
        print(f"faketime is missing: the programs' year is the clock's")
    subprocess.run([WINE.replace("wine64", "wineserver"), "-p"], env=env, check=True)
    subprocess.run([WINE, "cmd", "/c", "exit", "0"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"{os.cpu_count()} processors; load average {os.getloadavg()[0]:.2f} at the start")
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        files = {}
        for system, program in [("linux", [os.path.join(linux, "lab1/lab1gen")]),
                                ("wine", [WINE, os.path.join(windows, "lab1/lab1gen.exe")])]:
            folder = os.path.join(scratch, system)
            os.mkdir(folder)
            wall, cpu = timed(fake + program, folder, env, b"65535\r\n")
            rows.append(("lab1gen 65535", system, wall, cpu))
            with open(os.path.join(folder, "Lab_1_65.txt"), "rb") as f:
                files[system] = f.read()
        same = files["linux"] == files["wine"]
        print(f"lab1gen 65535: the two builds' files are {'the same' if same else 'DIFFERENT'}")
        sample = os.path.join(scratch, "linux", "Lab_1_65.txt")
        for system, program in [("linux", [os.path.join(linux, "labgen/labgen")]),
                                ("wine", [WINE, os.path.join(windows, "labgen/labgen.exe")])]:
            wall, cpu = timed(fake + program + ["verify", "Lab_1_65.txt"],
                              os.path.dirname(sample), env)
            rows.append(("labgen verify (11 years)", system, wall, cpu))
    subprocess.run([WINE.replace("wine64", "wineserver"), "-k"], env=env)
    print(f"load average {os.getloadavg()[0]:.2f} at the end")
    print(f"{'run':26} {'build':6} {'wall s':>8} {'CPU s':>8} {'wall x':>7} {'CPU x':>7}")
    for i, (name, system, wall, cpu) in enumerate(rows):
        base = rows[i - 1] if system == "wine" else None
        ratios = (f"{wall / base[2]:7.2f} {cpu / base[3]:7.2f}" if base else "")
        print(f"{name:26} {system:6} {wall:8.2f} {cpu:8.2f} {ratios}")


if __name__ == "__main__":
    main()
