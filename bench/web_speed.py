#!/usr/bin/env python3
"""Speed of the page (a benchmark, not a test): lab1's variant 65535 in 2026 through
window.labgen.file in headless Chromium, beside the native lab1gen of the software Extended
(preset soft) on one processor; and a class of 30 (labgen.batch of lab1 1-30) in the page.

    bench/web_speed.py --page build-web/labgen.html --native build-soft/lab1/lab1gen [--runs 3]

The native program runs under faketime (the year 2026) pinned by taskset to one processor.
Each figure is printed for every run; the machine is shared, so read them as ranges."""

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


def native_times(program, runs, cpu):
    times = []
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(["taskset", "-c", str(cpu), "faketime", "2026-06-15 12:00:00", program],
                           input=b"65535\n", cwd=folder, check=True, capture_output=True)
            times.append(time.perf_counter() - start)
    return times


def show(label, times):
    print(f"{label:<44} " + "  ".join(f"{t:6.2f}" for t in times) +
          f"   median {statistics.median(times):6.2f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", default="build-web/labgen.html")
    parser.add_argument("--native", default="build-soft/lab1/lab1gen")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=2, help="the processor for the native run")
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--chromedriver", default=shutil.which("chromedriver"))
    args = parser.parse_args()

    native = native_times(str(Path(args.native).resolve()), args.runs, args.cpu)
    driver = browser(args.chromium, args.chromedriver)
    try:
        driver.set_script_timeout(600)
        driver.get(Path(args.page).resolve().as_uri())
        WebDriverWait(driver, 30).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        # The first call starts the worker and its WebAssembly: timed on its own.
        start_up = page_times(driver, "labgen.file('lab1', 0, 2026)", 1)
        page = page_times(driver, "labgen.file('lab1', 65535, 2026)", args.runs)
        klass = page_times(driver, "labgen.batch('lab1', '1-30', 2026)", args.runs)
    finally:
        driver.quit()
    show("native lab1gen 65535 (soft, 1 processor)", native)
    show("page lab1 65535 (Chromium, its worker)", page)
    show("page: first call (worker and engine start)", start_up)
    show("page: a class of 30 (lab1 1-30, zip + key)", klass)
    print(f"page / native (medians): {statistics.median(page) / statistics.median(native):.2f}")


if __name__ == "__main__":
    main()
