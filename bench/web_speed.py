#!/usr/bin/env python3
"""Speed of the page (a benchmark, not a test), in headless Chromium beside the native programs
of the software Extended (preset soft), each on one processor:
- lab1's variant 65535 in 2026 through window.labgen.file, beside lab1gen;
- Check a file: lab1's variant 7 of 2026 searched over 2016-2026 (labgen.verify), beside
  `labgen verify --year 2016-2026`;
- a lab67 class with its key (labgen.batch of lab67 1-10000 in 2026, full names), beside
  `labgen lab67 --year 2026 --full-names --key ... 1-10000`;
- a class of 30 (lab1 1-30 with its key) in the page.

    bench/web_speed.py --page build-web/labgen-teacher.html --native build-soft [--runs 3]

The native programs run pinned by taskset to one processor (lab1gen under faketime, for the
year 2026). Each figure is printed for every run; the machine is shared, so read them as
ranges."""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def browser(chromium, chromedriver):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={tempfile.mkdtemp(prefix='labgen-bench-')}",
                     "--host-resolver-rules=MAP * ~NOTFOUND"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(chromedriver), options=options)


# Times one call in the page, in milliseconds, with the page's own clock.
TIMED = """
const done = arguments[arguments.length - 1];
const start = performance.now();
(%s).then(() => done(performance.now() - start), (e) => done('failed: ' + e));
"""


def page_times(driver, call, runs):
    times = []
    for _ in range(runs):
        ms = driver.execute_async_script(TIMED % call)
        if isinstance(ms, str):
            raise SystemExit(ms)
        times.append(ms / 1000)
    return times


def native_times(command, runs, cpu, stdin=b"", fresh=None):
    """Seconds of each run of `command` in a folder of its own; `fresh` (a path in it) is
    removed before each run."""
    times = []
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            if fresh:
                shutil.rmtree(Path(folder) / fresh, ignore_errors=True)
                for extra in Path(folder).glob("key*"):
                    extra.unlink()
            start = time.perf_counter()
            subprocess.run(["taskset", "-c", str(cpu), *command], input=stdin, cwd=folder,
                           check=True, capture_output=True)
            times.append(time.perf_counter() - start)
    return times


def show(label, times):
    print(f"{label:<44} " + "  ".join(f"{t:6.2f}" for t in times) +
          f"   median {statistics.median(times):6.2f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", default="build-web/labgen-teacher.html")
    parser.add_argument("--native", default="build-soft", help="the soft build's folder")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=2, help="the processor for the native runs")
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    args = parser.parse_args()
    native = Path(args.native).resolve()
    lab1gen = str(native / "lab1" / "lab1gen")
    labgen = str(native / "labgen" / "labgen")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["faketime", "2026-06-15 12:00:00", lab1gen], input=b"7\n", cwd=folder,
                       check=True, capture_output=True)
        lab1_file = Path(folder, "Lab_1_07.txt").resolve()
        native_verify = native_times([labgen, "verify", "--year", "2016-2026", str(lab1_file)],
                                     args.runs, args.cpu)
    native_file = native_times(["faketime", "2026-06-15 12:00:00", lab1gen], args.runs, args.cpu,
                               stdin=b"65535\n")
    native_class = native_times([labgen, "lab67", "--year", "2026", "--full-names", "-o", "class",
                                 "--key", "key.csv", "1-10000"], args.runs, args.cpu, fresh="class")
    driver = browser(args.chromium, args.chromedriver)
    try:
        driver.set_script_timeout(900)
        driver.get(Path(args.page).resolve().as_uri())
        WebDriverWait(driver, 30).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        # The first call starts the worker and its WebAssembly: timed on its own.
        start_up = page_times(driver, "labgen.file('lab1', 0, 2026)", 1)
        page_file = page_times(driver, "labgen.file('lab1', 65535, 2026)", args.runs)
        driver.execute_async_script(
            "const done = arguments[0];"
            "labgen.file('lab1', 7, 2026).then((f) => { window.benchFile = f.bytes; done(); })")
        page_times(driver, "labgen.verify(window.benchFile, 2026, 2026)", 1)  # its worker starts
        page_verify = page_times(driver, "labgen.verify(window.benchFile, 2016, 2026)", args.runs)
        page_class = page_times(driver, "labgen.batch('lab67', '1-10000', 2026, {fullNames: true})",
                                args.runs)
        klass = page_times(driver, "labgen.batch('lab1', '1-30', 2026)", args.runs)
    finally:
        driver.quit()
    show("native lab1gen 65535 (soft, 1 processor)", native_file)
    show("page lab1 65535 (Chromium, its worker)", page_file)
    show("native verify lab1 7 over 2016-2026", native_verify)
    show("page verify lab1 7 over 2016-2026", page_verify)
    show("native labgen lab67 1-10000 with key", native_class)
    show("page lab67 1-10000 with key (zip)", page_class)
    show("page: first call (worker and engine start)", start_up)
    show("page: a class of 30 (lab1 1-30, zip + key)", klass)
    for what, page, base in [("lab1 65535", page_file, native_file),
                             ("verify over eleven years", page_verify, native_verify),
                             ("lab67 class with key", page_class, native_class)]:
        print(f"page / native, {what} (medians): "
              f"{statistics.median(page) / statistics.median(base):.2f}")


if __name__ == "__main__":
    main()
