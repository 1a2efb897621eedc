#!/usr/bin/env python3
"""The page in a real browser: build-web/labgen.html opened from disk in headless Chromium,
with every host name unresolvable, driven through its own buttons as a student and a teacher
use it. What it downloads is compared byte for byte with what the native programs and labgen
write (the year set with faketime for the programs, --year for labgen).

    tests/web_page_test.py --page build-web/labgen.html --bin build-ci

Chromium and chromedriver come from PATH or from --chromium / --chromedriver (or the variables
CHROMIUM and CHROMEDRIVER)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
PROGRAMS = {"lab1": "lab1gen", "lab5": "lab5gen", "lab67": "lab67gen"}
LONG = 240  # seconds: lab 1's variant 65535 and a verify over every variant are the long ones


def find_tool(explicit, variable, names):
    for candidate in [explicit, os.environ.get(variable)] + [shutil.which(n) for n in names]:
        if candidate and Path(candidate).exists():
            return candidate
    sys.exit(f"{names[0]} not found: give --{names[0]} or set {variable}")


def start_browser(download_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = find_tool(ARGS.chromium, "CHROMIUM", ["chromium", "chromium-browser"])
    for argument in [
        "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        f"--user-data-dir={tempfile.mkdtemp(prefix='labgen-chromium-')}",
        "--window-size=1000,1400",
        # No network: every host name fails to resolve, so nothing can be fetched.
        "--host-resolver-rules=MAP * ~NOTFOUND",
    ]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    options.add_experimental_option("prefs", {
        "download.default_directory": str(download_dir),
        "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    service = Service(find_tool(ARGS.chromedriver, "CHROMEDRIVER", ["chromedriver"]))
    return webdriver.Chrome(service=service, options=options)


def native_file(lab, variant, year, workdir):
    """Runs the native program as a student does, in `year`; returns (exit status, {name: bytes})."""
    workdir.mkdir(parents=True, exist_ok=True)
    program = Path(ARGS.bin) / lab / PROGRAMS[lab]
    fake_year = Path(__file__).resolve().parent / "fake_year.sh"  # faketime, safe to restart
    run = subprocess.run([str(fake_year), str(year), str(program)],
                         input=f"{variant}\n".encode(), cwd=workdir, capture_output=True,
                         timeout=LONG)
    return run.returncode, {p.name: p.read_bytes() for p in workdir.iterdir()}


def labgen_class(lab, variants, year, full_names, workdir):
    """labgen's files for a class with both keys: {name: bytes} of everything it wrote."""
    out = workdir / "class"
    out.mkdir(parents=True)
    labgen = Path(ARGS.bin) / "labgen" / "labgen"
    for key in ["key.csv", "key.json"]:
        command = [str(labgen), lab, "--year", str(year), "-o", str(out), "--key", str(out / key),
                   "--key-with-files"]
        if full_names:
            command.append("--full-names")
        subprocess.run(command + [variants], check=True, capture_output=True, timeout=LONG)
    return {p.name: p.read_bytes() for p in out.iterdir()}


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="labgen-web-"))
        cls.downloads = cls.tmp / "downloads"
        cls.downloads.mkdir()
        cls.browser = start_browser(cls.downloads)
        cls.browser.get(Path(ARGS.page).resolve().as_uri())
        WebDriverWait(cls.browser, 30).until(
            lambda b: b.execute_script("return document.body.dataset.ready === 'true'"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        for f in self.downloads.iterdir():
            f.unlink()

    # ---- helpers ----

    def css(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def mode(self, name):
        self.css(f"#tabs [data-mode='{name}']").click()

    def set_value(self, selector, value):
        element = self.css(selector)
        element.clear()
        element.send_keys(value)

    def wait_done(self, button, message, timeout=LONG):
        """The message once the run that `button` started has ended."""
        WebDriverWait(self.browser, timeout).until(
            lambda b: self.css(button).is_enabled() and self.css(message).text.strip()
            and "busy" not in self.css(message).get_attribute("class"))
        return self.css(message).text

    def downloaded(self, name, timeout=LONG):
        path = self.downloads / name
        deadline = time.time() + timeout
        while time.time() < deadline:
            partial = [p for p in self.downloads.iterdir() if p.suffix == ".crdownload"]
            if path.exists() and not partial:
                return path.read_bytes()
            time.sleep(0.1)
        self.fail(f"{name} was not downloaded; the folder holds {sorted(os.listdir(self.downloads))}")

    def student(self, lab, typed, year):
        self.mode("student")
        self.css(f"input[name='student-lab'][value='{lab}']").click()
        self.set_value("#variant", typed)
        details = self.css("details.year")
        if details.get_attribute("open") is None:
            self.css("details.year summary").click()
        self.set_value("#student-year", str(year))
        self.css("#get-file").click()
        return self.wait_done("#get-file", "#student-message")

    # ---- the student's file ----

    def test_student_files_equal_the_programs(self):
        cases = [  # lab, variant, year
            ("lab1", 0, 2026), ("lab1", 7, 2026), ("lab1", 100, 2026), ("lab1", 65535, 2026),
            ("lab5", 7, 2026), ("lab5", 65535, 2026),
            ("lab67", 7, 2026), ("lab67", 63509, 2026),
            ("lab1", 7, 2025), ("lab5", 42, 1999), ("lab67", 5, 2019),
        ]
        for lab, variant, year in cases:
            with self.subTest(lab=lab, variant=variant, year=year):
                self.setUp()
                status, files = native_file(lab, variant, year, self.tmp / f"{lab}-{variant}-{year}")
                self.assertEqual(status, 0)
                [(name, expected)] = files.items()
                message = self.student(lab, str(variant), year)
                self.assertIn(name, message)
                self.assertEqual(self.downloaded(name), expected)
                # The table on the page shows the file's rows.
                rows = self.browser.find_elements(By.CSS_SELECTOR, "#data-table tbody tr")
                self.assertEqual(len(rows), expected.count(b"\r\n"))
                self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "#plots svg")),
                                 5 if lab == "lab5" else 3)

    def test_refused_variants_get_words_and_no_download(self):
        cases = [  # lab, typed, year, error number, words the message must hold
            ("lab67", "63510", 2026, 215, "63509"),
            ("lab67", "65535", 2000, 215, "65535"),
            ("lab1", "65536", 2026, 201, "65535"),
            ("lab5", "-1", 2026, 201, "65535"),
            ("lab1", "abc", 2026, 106, "целое число"),
            ("lab5", "4294967296", 2026, 106, "целое число"),
        ]
        for lab, typed, year, number, words in cases:
            with self.subTest(lab=lab, typed=typed, year=year):
                self.setUp()
                status, files = native_file(lab, typed, year, self.tmp / f"refused-{lab}-{typed}")
                self.assertEqual(status, number)
                message = self.student(lab, typed, year)
                self.assertIn(words, message)
                self.assertIn(str(number), message)
                time.sleep(1)
                self.assertEqual(os.listdir(self.downloads), [])

    def test_the_typed_line_is_read_as_the_programs_read_it(self):
        # Blanks around the number, a sign, hexadecimal, text after the number on the line.
        for typed, variant in [("  7 ", 7), ("+7", 7), ("$1F", 31), ("007", 7), ("12 abc", 12)]:
            with self.subTest(typed=typed):
                value = self.browser.execute_async_script(
                    "const done = arguments[1]; labgen.readVariant(arguments[0]).then(done, done)",
                    typed)
                self.assertEqual(value, variant)

    def test_the_engine_rejects_with_the_run_time_error_number(self):
        for lab, variant, year, number in [("lab1", 65536, 2026, 201), ("lab67", 63510, 2026, 215),
                                           ("lab5", -1, 2026, 201), ("lab5", 2.5, 2026, 106)]:
            with self.subTest(lab=lab, variant=variant):
                result = self.browser.execute_async_script(
                    "const done = arguments[3];"
                    "labgen.file(arguments[0], arguments[1], arguments[2])"
                    "  .then(() => done('resolved'), (e) => done(e))", lab, variant, year)
                self.assertEqual(result, number)

    # ---- the teacher's zip ----

    def teacher(self, lab, variants, year, full_names):
        self.mode("teacher")
        self.css(f"input[name='teacher-lab'][value='{lab}']").click()
        self.set_value("#variants", variants)
        self.set_value("#teacher-year", str(year))
        box = self.css("#full-names")
        if box.is_selected() != full_names:
            box.click()
        self.css("#make-zip").click()
        return self.wait_done("#make-zip", "#teacher-message")

    def test_zip_holds_labgens_files_and_keys(self):
        for lab, variants, year, full_names in [("lab67", "1-30", 2026, False),
                                                ("lab1", "0,5,98-101", 2025, True),
                                                ("lab5", "1-3,7", 2026, False)]:
            with self.subTest(lab=lab, variants=variants, year=year):
                self.setUp()
                expected = labgen_class(lab, variants, year, full_names,
                                        self.tmp / f"class-{lab}-{year}")
                self.teacher(lab, variants, year, full_names)
                archive = self.tmp / "class.zip"
                archive.write_bytes(self.downloaded(f"{lab}_{year}.zip"))
                with zipfile.ZipFile(archive) as z:
                    self.assertIsNone(z.testzip())  # every CRC-32 checks
                    got = {name: z.read(name) for name in z.namelist()}
                self.assertEqual(sorted(got), sorted(expected))
                # The data files and the key (CSV, its conventions, JSON), statistics
                # included: the same bytes as native labgen's.
                for name in expected:
                    self.assertEqual(got[name], expected[name], name)

    def test_batch_refusals_and_failed_variants(self):
        # Two variants that share a file name: labgen's refusal, nothing downloaded.
        message = self.teacher("lab1", "10,100-102", 2026, False)
        self.assertIn("Lab_1_10.txt", message)
        self.assertIn("Полные имена", message)
        message = self.teacher("lab1", "9-2", 2026, False)
        self.assertIn("в диапазоне «9-2» начало больше конца", message)  # labgen's, in Russian
        message = self.teacher("lab1", "0-65535", 2026, True)  # more files than a zip holds
        self.assertIn("65532", message)
        time.sleep(1)
        self.assertEqual(os.listdir(self.downloads), [])
        # lab67 above 65535 - year: the others are made, the refused ones named.
        message = self.teacher("lab67", "63508-63512", 2026, True)
        self.assertIn("63510–63512", message)
        archive = self.tmp / "partial.zip"
        archive.write_bytes(self.downloaded("lab67_2026.zip"))
        with zipfile.ZipFile(archive) as z:
            names = sorted(n for n in z.namelist() if n.endswith(".txt") and n.startswith("Lab"))
        self.assertEqual(names, ["Lab_6-763508.txt", "Lab_6-763509.txt"])

    def test_cancel_stops_a_batch_and_the_page_goes_on(self):
        self.mode("teacher")
        self.css("input[name='teacher-lab'][value='lab1']").click()
        self.set_value("#variants", "1-60000")
        self.set_value("#teacher-year", "2026")
        if not self.css("#full-names").is_selected():
            self.css("#full-names").click()
        self.css("#make-zip").click()
        WebDriverWait(self.browser, 30).until(
            lambda b: float(self.css("#teacher-progress progress").get_attribute("value")) > 0)
        self.css("#teacher-progress .cancel").click()
        WebDriverWait(self.browser, 10).until(lambda b: self.css("#make-zip").is_enabled())
        self.assertIn("Отменено", self.css("#teacher-message").text)
        self.assertFalse(self.css("#teacher-progress").is_displayed())
        self.assertEqual(os.listdir(self.downloads), [])
        # A fresh engine serves the next request.
        status, files = native_file("lab5", 3, 2026, self.tmp / "after-cancel")
        self.student("lab5", "3", 2026)
        self.assertEqual(self.downloaded("Lab_5_03.txt"), files["Lab_5_03.txt"])

    # ---- verify ----

    def verify(self, path, years):
        self.mode("verify")
        self.set_value("#verify-years", years)
        self.css("#verify-file").send_keys(str(path))
        return self.wait_done("#check", "#verify-message")

    def test_verify_names_the_variant(self):
        for lab, variant, year, years, words in [
            ("lab5", 7, 2026, "2026", "lab5gen, вариант 7, 2026 год"),
            # lab67 positions by year + variant: 13 in 2024 and 11 in 2026 write this file too.
            ("lab67", 12, 2025, "2024-2026", "lab67gen, вариант 12, 2025 год"),
        ]:
            with self.subTest(lab=lab, variant=variant):
                _, files = native_file(lab, variant, year, self.tmp / f"verify-{lab}-{variant}")
                [(name, _)] = files.items()
                self.assertIn(words, self.verify(self.tmp / f"verify-{lab}-{variant}" / name, years))
        other = self.tmp / "other.txt"
        other.write_bytes(b"1\t2\r\n3\t4\r\n")
        self.assertIn("ни один вариант", self.verify(other, "2026"))

    def test_a_link_to_a_lab_picks_it(self):
        page = Path(ARGS.page).resolve().as_uri()
        try:
            for lab in ["lab67", "lab5"]:
                self.browser.get(f"{page}#{lab}")
                self.browser.refresh()
                WebDriverWait(self.browser, 30).until(
                    lambda b: b.execute_script("return document.body.dataset.ready === 'true'"))
                self.assertTrue(self.css(f"input[name='student-lab'][value='{lab}']").is_selected())
        finally:
            self.browser.get(page)
            self.browser.refresh()
            WebDriverWait(self.browser, 30).until(
                lambda b: b.execute_script("return document.body.dataset.ready === 'true'"))

    def test_english_switch(self):
        self.css("#language").click()
        try:
            self.mode("student")
            self.assertEqual(self.css("#get-file").text, "Get the file")
            message = self.student("lab1", "70000", 2026)
            self.assertIn("no such variant", message)
            message = self.teacher("lab1", "9-2", 2026, False)
            self.assertIn("'9-2' is a descending range", message)
            self.mode("student")
        finally:
            self.css("#language").click()
        self.assertEqual(self.css("#get-file").text, "Получить файл")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True, help="the built labgen.html")
    parser.add_argument("--bin", required=True, help="the native build folder (build-ci)")
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = str(Path(ARGS.bin).resolve())  # the programs run in folders of their own
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
