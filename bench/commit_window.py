#!/usr/bin/env python3
"""Times labgen's large batches: a class written into a fresh folder, the same class replaced by
another year's, and a batch that fails; and for the first two the window between the first
rename and the key's.

    bench/commit_window.py LABGEN [--folder DIR] [--count 63510] [--runs N]

Each batch is lab1 --count COUNT with --full-names and its key beside the class folder (the
failing one leaves out --full-names, so that its variants share file names and it is refused).
The window is read off the files afterwards: a rename sets the change time of what it renames,
so the window is the key's change time less the earliest among the class's. DIR (default:
a new folder in the current one) should be on the file system to measure; it is removed after.
The load average is shown before and after. It reports figures; it asserts nothing.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time


def run(labgen, args, cwd):
    started = time.monotonic()
    done = subprocess.run([labgen, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - started, done.returncode, done.stderr.decode(errors="replace")


def window(folder, key):
    """Seconds from the first rename into `folder` to the key's, by the change times."""
    times = [os.lstat(os.path.join(folder, name)).st_ctime_ns for name in os.listdir(folder)]
    return (os.lstat(key).st_ctime_ns - min(times)) / 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("labgen")
    parser.add_argument("--folder", help="where the classes are written (default: here)")
    parser.add_argument("--count", type=int, default=63510)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    labgen = os.path.abspath(args.labgen)
    scratch = tempfile.mkdtemp(prefix="commit-window.", dir=args.folder or os.getcwd())
    count = str(args.count)
    print(f"load average before: {os.getloadavg()[0]:.1f}; {count} files of lab1 in {scratch}")
    try:
        for round_number in range(1, args.runs + 1):
            out = os.path.join(scratch, f"class{round_number}")
            key = os.path.join(scratch, f"key{round_number}.csv")
            batch = ["lab1", "--full-names", "-o", out, "--key", key, "--count", count]
            for what, year in [("into a fresh folder", "2025"), ("replacing that class", "2026")]:
                seconds, status, err = run(labgen, ["--year", year] + batch, scratch)
                print(f"{what}: exit {status}, {seconds:.2f} s in all, "
                      f"{window(out, key):.3f} s from the first rename to the key's")
                if status != 0:
                    print(f"  {err.strip()}")
            failing = os.path.join(scratch, f"failing{round_number}")
            seconds, status, err = run(labgen, ["lab1", "--year", "2026", "-o", failing,
                                                "--count", count], scratch)
            left = os.path.exists(failing)
            print(f"failing (file names shared): exit {status}, {seconds:.2f} s in all, "
                  f"{'a folder left' if left else 'nothing left'}")
            shutil.rmtree(out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
