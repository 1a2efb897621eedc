#!/usr/bin/env python3
"""The pages in a real browser: build-web/labgen-student.html and labgen-teacher.html opened
from disk in headless Chromium, with every host name unresolvable, driven through their own
buttons and keys as a student and a teacher use them. What they download is compared byte for
byte with what the native programs and labgen write (the year set with faketime for the
programs, --year for labgen); axe-core, injected into the page, checks WCAG 2.1 A and AA.

    tests/web_page_test.py --pages build-web --bin build-ci --axe PATH/axe.min.js

Chromium and chromedriver come from PATH or from --chromium / --chromedriver (or the variables
CHROMIUM and CHROMEDRIVER)."""

import argparse
import base64
import json
import os
import re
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
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
PROGRAMS = {"lab1": "lab1gen", "lab5": "lab5gen", "lab67": "lab67gen"}
LONG = 240  # seconds: lab 1's variant 65535 and a verify over every variant are the long ones
PHONES = [320, 360, 390, 414]  # widths in CSS pixels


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
    browser = webdriver.Chrome(service=service, options=options)
    browser.set_script_timeout(LONG)
    return browser


def page_path(kind):
    return Path(ARGS.pages).resolve() / f"labgen-{kind}.html"


def native_file(lab, variant, year, workdir):
    """Runs the native program as a student does, in `year`; returns (exit status, {name: bytes})."""
    workdir.mkdir(parents=True, exist_ok=True)
    program = Path(ARGS.bin) / lab / PROGRAMS[lab]
    fake_year = Path(__file__).resolve().parent / "fake_year.sh"  # faketime, safe to restart
    run = subprocess.run([str(fake_year), str(year), str(program)],
                         input=f"{variant}\n".encode(), cwd=workdir, capture_output=True,
                         timeout=LONG)
    return run.returncode, {p.name: p.read_bytes() for p in workdir.iterdir()}


def labgen_run(*arguments, cwd=None):
    """Native labgen: (exit status, standard output, standard error) as text."""
    run = subprocess.run([str(Path(ARGS.bin) / "labgen" / "labgen"), *map(str, arguments)],
                         capture_output=True, timeout=LONG, cwd=cwd)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def labgen_class(lab, variants, year, full_names, workdir):
    """labgen's files for a class with both keys: {name: bytes} of everything it wrote."""
    out = workdir / "class"
    out.mkdir(parents=True)
    for key in ["key.csv", "key.json"]:
        command = [lab, "--year", year, "-o", out, "--key", workdir / key]
        if full_names:
            command.append("--full-names")
        status, _, err = labgen_run(*command, variants)
        assert status == 0, err
    (out / "key.csv").write_bytes((workdir / "key.csv").read_bytes())
    (out / "key.json").write_bytes((workdir / "key.json").read_bytes())
    for extra in workdir.iterdir():  # the key's conventions, written beside it
        if extra.is_file() and extra.name not in ("key.csv", "key.json"):
            (out / extra.name).write_bytes(extra.read_bytes())
    return {p.name: p.read_bytes() for p in out.iterdir()}


def labgen_tree(arguments, workdir):
    """labgen's class in `workdir` (its --roster and --unlike files given by name there) with
    both keys, as the page's zip holds it: {path under the class folder, or the key's file
    name: bytes}, and labgen's Russian messages of the CSV run."""
    found = {}
    for key in ["key.csv", "key.json"]:
        out = workdir / f"class-{key}"
        for folder in [out, workdir / f"keys-{key}"]:  # an earlier class's run
            shutil.rmtree(folder, ignore_errors=True)
        run = subprocess.run([str(Path(ARGS.bin) / "labgen" / "labgen"), *map(str, arguments),
                              "-o", out.name, "--key", f"keys-{key}/{key}"],
                             capture_output=True, timeout=LONG, cwd=workdir,
                             env=dict(os.environ, LANG="ru_RU.UTF-8"))
        assert run.returncode == 0, run.stderr.decode()
        if key == "key.csv":
            messages = [line.removeprefix("labgen: ") for line in run.stderr.decode().splitlines()]
        found |= {p.relative_to(out).as_posix(): p.read_bytes() for p in out.rglob("*") if p.is_file()}
        found |= {p.name: p.read_bytes() for p in (workdir / f"keys-{key}").iterdir()}
    return found, messages


def labgen_refusal(arguments, workdir):
    """labgen's first Russian message for a batch that it refuses."""
    run = subprocess.run([str(Path(ARGS.bin) / "labgen" / "labgen"), *map(str, arguments),
                          "-o", "refused", "--key", "refused-key/key.csv"],
                         capture_output=True, timeout=LONG, cwd=workdir,
                         env=dict(os.environ, LANG="ru_RU.UTF-8"))
    assert run.returncode != 0
    assert not (workdir / "refused").exists()
    return run.stderr.decode().splitlines()[0].removeprefix("labgen: ")


class PageCase(unittest.TestCase):
    """One page in one browser for the class's tests."""
    KIND = "student"

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="labgen-web-"))
        cls.downloads = cls.tmp / "downloads"
        cls.downloads.mkdir()
        cls.browser = start_browser(cls.downloads)
        cls.open_page()

    @classmethod
    def open_page(cls, fragment=""):
        cls.browser.get(page_path(cls.KIND).as_uri() + fragment)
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

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def call(self, expression, *args):
        """Awaits a promise in the page: its value, or {"rejected": reason}."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"Promise.resolve().then(() => {expression})"
            ".then(done, (e) => done({rejected: e instanceof Error ? e.name + ': ' + e.message : e}))",
            *args)

    def mode(self, name):
        self.css(f"#tabs [data-mode='{name}']").click()

    def set_value(self, selector, value):
        element = self.css(selector)
        element.clear()
        element.send_keys(value)

    def english(self, on):
        if (self.js("return document.documentElement.lang") == "en") != on:
            self.css("#language").click()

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

    def start_student(self, lab, typed, year):
        self.mode("student")
        self.css(f"input[name='student-lab'][value='{lab}']").click()
        self.set_value("#variant", typed)
        details = self.css("details.year")
        if details.get_attribute("open") is None:
            self.css("details.year summary").click()
        self.set_value("#student-year", str(year))
        self.css("#get-file").click()

    def student(self, lab, typed, year):
        self.start_student(lab, typed, year)
        return self.wait_done("#get-file", "#student-message")

    def quiz(self, lab, variants, year, fields, language):
        """The teacher's Moodle file: the lab, variants and year of the class, the fields
        ticked (and no others), the language chosen; the message once it has ended."""
        self.mode("teacher")
        self.css(f"input[name='teacher-lab'][value='{lab}']").click()
        self.class_inputs()
        self.set_value("#variants", variants)
        self.set_value("#teacher-year", str(year))
        if self.css("#quiz").get_attribute("open") is None:
            self.css("#quiz summary").click()
        boxes = lambda: self.browser.find_elements(By.CSS_SELECTOR, "input[name='quiz-field']")
        WebDriverWait(self.browser, 30).until(lambda b: boxes())
        for box in boxes():
            if box.is_selected() != (box.get_attribute("value") in fields):
                box.click()
        Select(self.css("#quiz-lang")).select_by_value(language)
        self.css("#make-quiz").click()
        return self.wait_done("#make-quiz", "#teacher-message")

    def verify(self, path, years):
        self.mode("verify")
        self.set_value("#verify-years", years)
        self.js("document.getElementById('verify-file').value = ''")  # the same file again
        self.css("#verify-file").send_keys(str(path))
        return self.wait_done("#check", "#verify-message")

    def class_inputs(self, count=""):
        """The teacher's number of variants set (empty: the list is used), no roster or key chosen."""
        self.js("const count = document.getElementById('count'); count.value = arguments[0];"
                "count.dispatchEvent(new Event('input'));"
                "for (const id of ['roster', 'unlike']) {"
                "  const input = document.getElementById(id); input.value = '';"
                "  input.dispatchEvent(new Event('change')); }", count)

    def teacher(self, lab, variants, year, full_names, wait=True, count="", roster=None, unlike=()):
        """A class made by the teacher's form: `roster` and `unlike` are paths of files to choose."""
        self.mode("teacher")
        self.css(f"input[name='teacher-lab'][value='{lab}']").click()
        self.class_inputs(count)
        if roster:
            self.css("#roster").send_keys(str(roster))
        if unlike:
            self.css("#unlike").send_keys("\n".join(map(str, unlike)))
        if not count:
            self.set_value("#variants", variants)
        self.set_value("#teacher-year", str(year))
        box = self.css("#full-names")
        if box.is_selected() != full_names:
            box.click()
        self.css("#make-zip").click()
        return self.wait_done("#make-zip", "#teacher-message") if wait else None


class StudentPageTest(PageCase):
    KIND = "student"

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
                # The message names the file, the variant and the year, and claims no folder.
                self.assertIn(f"Браузер сохранил файл {name}: вариант {variant} в {year} году", message)
                self.assertNotIn("загруз", message)
                self.assertEqual(self.downloaded(name), expected)
                # The table on the page shows the file's rows under the lab's column names.
                rows = self.browser.find_elements(By.CSS_SELECTOR, "#data-table tbody tr")
                self.assertEqual(len(rows), expected.count(b"\r\n"))
                head = [th.text for th in self.browser.find_elements(By.CSS_SELECTOR, "#data-table thead th")]
                self.assertEqual(head[1:], {"lab1": ["V1", "V2", "V3"],
                                            "lab5": ["X1", "X2", "X3", "X4", "X5", "Y"],
                                            "lab67": ["X", "Y1", "Y2"]}[lab])
                plots = self.browser.find_elements(By.CSS_SELECTOR, "#plots svg")
                self.assertEqual(len(plots), 5 if lab == "lab5" else 3)
                self.assertTrue(all("Диаграмма рассеяния" in p.get_attribute("aria-label") for p in plots))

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
                self.assertEqual(self.call("labgen.readVariant(arguments[0])", typed), variant)

    def test_the_engine_rejects_with_the_run_time_error_number(self):
        for lab, variant, year, number in [("lab1", 65536, 2026, 201), ("lab67", 63510, 2026, 215),
                                           ("lab5", -1, 2026, 201), ("lab5", 2.5, 2026, 106)]:
            with self.subTest(lab=lab, variant=variant):
                result = self.call("labgen.file(arguments[0], arguments[1], arguments[2])",
                                   lab, variant, year)
                self.assertEqual(result, {"rejected": number})

    def test_copy_puts_exactly_the_files_text_on_the_clipboard(self):
        self.browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": "file://", "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        _, files = native_file("lab5", 12, 2026, self.tmp / "copy")
        self.student("lab5", "12", 2026)
        self.css("#copy").click()
        WebDriverWait(self.browser, 10).until(lambda b: self.css("#copy-message").text)
        self.assertEqual(self.call("navigator.clipboard.readText()").encode(), files["Lab_5_12.txt"])

    def test_how_to_open_the_file(self):
        self.student("lab67", "3", 2026)
        self.css("details.how-to-open summary").click()
        text = self.css("#how-to-open-text").text
        self.assertIn('read.table("Lab_6-703.txt", sep = "\\t", col.names = c("X", "Y1", "Y2"))', text)
        self.assertIn('pd.read_csv("Lab_6-703.txt", sep="\\t", header=None, names=["X", "Y1", "Y2"])', text)
        self.assertIn("табуляция", text)
        self.assertIn("два отклика", self.css("#columns-text").text)

    # ---- a student's run of its own ----

    def test_a_students_long_run_has_its_own_cancel(self):
        self.start_student("lab1", "65535", 2026)
        cancel = self.css("#student-cancel")
        WebDriverWait(self.browser, 10).until(lambda b: cancel.is_displayed())
        time.sleep(0.5)
        cancel.click()
        message = self.wait_done("#get-file", "#student-message", timeout=10)
        self.assertIn("Отменено", message)
        self.assertFalse(cancel.is_displayed())
        # A fresh worker serves the next request.
        _, files = native_file("lab5", 3, 2026, self.tmp / "after-cancel")
        self.student("lab5", "3", 2026)
        self.assertEqual(self.downloaded("Lab_5_03.txt"), files["Lab_5_03.txt"])

    def test_a_waiting_request_says_it_waits(self):
        # Two checks on the check's worker: the second waits for the first.
        self.english(False)
        states = self.call("""(() => {
            const seen = [];
            const file = new TextEncoder().encode("1\\t2\\t3\\r\\n".repeat(30));
            const first = labgen.verify(file, 2000, 2026, {onState: (s) => seen.push('1 ' + s)});
            const second = labgen.verify(file, 2026, 2026, {onState: (s) => seen.push('2 ' + s)});
            return Promise.all([first, second]).then(() => seen); })()""")
        self.assertEqual(states[:2], ["1 running", "2 waiting"])
        self.assertEqual(states[-1], "2 running")

    # ---- the page's address and language ----

    def test_a_link_to_a_lab_picks_it_also_in_an_open_page(self):
        try:
            for lab in ["lab67", "lab5"]:
                self.open_page(f"#{lab}")
                self.browser.refresh()
                WebDriverWait(self.browser, 30).until(
                    lambda b: b.execute_script("return document.body.dataset.ready === 'true'"))
                self.assertTrue(self.css(f"input[name='student-lab'][value='{lab}']").is_selected())
            # The open page follows a new address (a link on the page, or one typed).
            self.mode("verify")
            self.js("location.hash = '#lab1'")
            WebDriverWait(self.browser, 5).until(
                lambda b: self.css("input[name='student-lab'][value='lab1']").is_selected())
            self.assertTrue(self.css("#student").is_displayed())
            self.js("location.hash = '#verify'")
            WebDriverWait(self.browser, 5).until(lambda b: self.css("#verify").is_displayed())
            # The student's page has no teacher's mode, whatever the address says.
            self.js("location.hash = '#teacher'")
            time.sleep(0.3)
            self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#teacher, [data-mode='teacher']"), [])
            self.assertNotIn("batch", self.js("return Object.keys(labgen)"))
        finally:
            self.open_page()

    def test_english_switch(self):
        self.english(True)
        try:
            self.mode("student")
            self.assertEqual(self.css("#get-file").text, "Get the file")
            message = self.student("lab1", "70000", 2026)
            self.assertIn("no such variant", message)
        finally:
            self.english(False)
        self.assertEqual(self.css("#get-file").text, "Получить файл")

    # ---- check a file ----

    def test_verify_names_the_variant_and_its_years(self):
        this_year = time.localtime().tm_year
        self.open_page()  # the years as the page starts
        self.mode("verify")
        self.assertEqual(self.css("#verify-years").get_attribute("value"), f"{this_year - 10}-{this_year}")
        for lab, variant, year, years, words in [
            ("lab5", 7, 2026, "2026", "lab5gen, вариант 7 в 2026 году"),
            # lab67 positions by year + variant: 13 in 2024 and 11 in 2026 write this file too.
            ("lab67", 12, 2025, "2024 – 2026", "lab67gen, вариант 12 в 2025 году"),
            ("lab1", 0, 2026, "2026", "lab1gen, вариант 0 (в любом году)"),
        ]:
            with self.subTest(lab=lab, variant=variant):
                _, files = native_file(lab, variant, year, self.tmp / f"verify-{lab}-{variant}")
                [(name, _)] = files.items()
                self.assertIn(words, self.verify(self.tmp / f"verify-{lab}-{variant}" / name, years))
        other = self.tmp / "other.txt"
        other.write_bytes(b"1\t2\t3\r\n" * 30)
        message = self.verify(other, "2025-2026")
        self.assertIn("ни один вариант lab1gen, lab5gen или lab67gen в 2025–2026 годах", message)
        self.assertIn("в другом году", message)

    def test_verify_gives_years_as_ranges_as_labgen_does(self):
        # A file that one variant writes in a run of years: the page and labgen say the same
        # years. Found with labgen itself: the variant of lab5 whose years span most.
        _, files = native_file("lab5", 3000, 2020, self.tmp / "ranges")
        [(name, _)] = files.items()
        path = self.tmp / "ranges" / name
        status, out, _ = labgen_run("verify", "--year", "2000-2026", path)
        self.assertEqual(status, 0)
        expected = re.search(r"variant 3000 (in [^,]*),", out).group(1)
        self.english(True)
        try:
            message = self.verify(path, "2000-2026")
        finally:
            self.english(False)
        self.assertIn(f"lab5gen variant 3000 {expected}, as Lab_5_30.txt", message)

    def test_verify_says_why_a_file_is_no_programs_table(self):
        cases = {  # name: bytes, the Russian words
            "empty.txt": (b"", "файл пуст"),
            "plot.png": (b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR" + bytes(range(256)), "это не текст"),
            "lf.txt": (b"1\t2\t3\n" * 30, "строки кончаются одним LF"),
            "noise.bin": (os.urandom(50 * 1024 * 1024), "он длиннее 3650 байт"),
            "short.txt": (b"1\t2\r\n3\t4\r\n", "в нём 2 строки по 2 поля"),
        }
        for name, (content, words) in cases.items():
            with self.subTest(name=name):
                path = self.tmp / name
                path.write_bytes(content)
                message = self.verify(path, "2016-2026")
                self.assertIn("это не таблица ни одной из программ: " + words, message)
                self.assertNotIn("в другом году", message)
                # In English, the words of labgen verify for the same file.
                _, out, _ = labgen_run("verify", path)
                why = re.search(r"no program's table: ([^;]*);", out).group(1)
                self.english(True)  # the result shown again in English
                try:
                    self.assertIn(why, self.css("#verify-message").text)
                finally:
                    self.english(False)

    def test_years_refused_name_their_limits(self):
        for years in ["0-5", "2026-2020", "soon", "10000"]:
            with self.subTest(years=years):
                path = self.tmp / "years.txt"
                path.write_bytes(b"1\t2\t3\r\n" * 30)
                message = self.verify(path, years)
                self.assertIn("от 1 до 9999", message)


class TeacherPageTest(PageCase):
    KIND = "teacher"

    def zip_entries(self, name):
        archive = self.tmp / name
        archive.write_bytes(self.downloaded(name))
        with zipfile.ZipFile(archive) as z:
            self.assertIsNone(z.testzip())  # every CRC-32 checks
            entries = {n: z.read(n) for n in z.namelist()}
        archive.unlink()
        return entries

    def test_the_page_says_it_is_the_teachers(self):
        for english, words in [(False, "Для преподавателя: не выкладывайте эту страницу туда, где её найдут студенты"),
                               (True, "For the teacher: do not put this page where students can reach it")]:
            self.english(english)
            top = self.js("return document.body.firstElementChild")
            self.assertIn(words, top.text)
        self.english(False)

    def test_a_link_to_a_lab_picks_it_in_every_form(self):
        try:
            self.open_page("#lab67")
            for form in ["student", "teacher"]:
                self.assertTrue(self.css(f"input[name='{form}-lab'][value='lab67']").is_selected())
            self.js("location.hash = '#teacher'")
            WebDriverWait(self.browser, 5).until(lambda b: self.css("#teacher").is_displayed())
            self.js("location.hash = '#lab5'")
            WebDriverWait(self.browser, 5).until(
                lambda b: self.css("input[name='teacher-lab'][value='lab5']").is_selected())
            self.assertTrue(self.css("input[name='student-lab'][value='lab5']").is_selected())
            self.assertTrue(self.css("#teacher").is_displayed())  # the mode stays
        finally:
            self.open_page()

    def test_zip_holds_labgens_files_and_keys(self):
        for lab, variants, year, full_names in [("lab67", "1-30", 2026, False),
                                                ("lab1", "0, 5, 98–101", 2025, True),
                                                ("lab5", "1-3,7", 2026, False)]:
            with self.subTest(lab=lab, variants=variants, year=year):
                self.setUp()
                expected = labgen_class(lab, variants, year, full_names,
                                        self.tmp / f"class-{lab}-{year}")
                self.teacher(lab, variants, year, full_names)
                got = self.zip_entries(f"{lab}_{year}.zip")
                self.assertEqual(sorted(got), sorted(expected))
                # The data files and the key (CSV, its conventions, JSON), statistics
                # included: the same bytes as native labgen's.
                for name in expected:
                    self.assertEqual(got[name], expected[name], name)

    def test_a_whole_year_in_one_zip(self):
        # 65,536 files and the key's three: more entries than a zip without zip64 holds.
        expected = labgen_class("lab1", "0-65535", 2026, True, self.tmp / "year")
        message = self.teacher("lab1", "0-65535", 2026, True)
        self.assertIn("65536 файлов", message)
        got = self.zip_entries("lab1_2026.zip")
        self.assertEqual(len(got), 65539)
        self.assertEqual(sorted(got), sorted(expected))
        mismatched = [name for name in expected if got[name] != expected[name]]
        self.assertEqual(mismatched, [])

    def test_batch_refusals_and_failed_variants(self):
        # Two variants that share a file name: labgen's refusal, nothing downloaded.
        message = self.teacher("lab1", "10,100-102", 2026, False)
        self.assertIn("Lab_1_10.txt", message)
        self.assertIn("Полные имена", message)
        message = self.teacher("lab1", "9-2", 2026, False)
        self.assertIn("в диапазоне «9-2» начало больше конца", message)  # labgen's, in Russian
        self.english(True)
        try:
            self.assertIn("'9-2' is a descending range", self.teacher("lab1", "9-2", 2026, False))
        finally:
            self.english(False)
        time.sleep(1)
        self.assertEqual(os.listdir(self.downloads), [])
        # lab67 above 65535 - year: the others are made, the refused ones named.
        message = self.teacher("lab67", "63508-63512", 2026, True)
        self.assertIn("63510–63512", message)
        names = sorted(n for n in self.zip_entries("lab67_2026.zip") if n.startswith("Lab"))
        self.assertEqual(names, ["Lab_6-763508.txt", "Lab_6-763509.txt"])

    # ---- the Moodle file ----

    def test_moodle_file_equals_labgen_quiz(self):
        cases = [  # lab, variants as typed in the page and as labgen's arguments, fields
            ("lab1", "1-3", ["1-3"], ["r_12", "t_12", "p_23", "detectable"]),
            ("lab5", "7, 11", ["7,11"], ["active_factors", "b1", "se1", "p3", "r2", "f_p", "vif2",
                                         "detectable"]),
            ("lab67", "1-2 3187", ["1-2", "3187"],
             ["p_col", "c2_b", "c2_r2", "c2_gq_p", "c2_bp_lm", "c2_dw_p", "c3_bg_lm",
              "heteroscedasticity_detected", "autocorrelation_detected"]),
        ]
        for lab, typed, arguments, fields in cases:
            for language in ["ru", "en"]:
                with self.subTest(lab=lab, language=language):
                    self.setUp()
                    work = self.tmp / f"quiz-{lab}-{language}"
                    work.mkdir()
                    status, _, err = labgen_run("quiz", lab, *arguments, "--year", 2026,
                                                "--key-fields", ",".join(fields), "--lang",
                                                language, "-o", work / "bank.xml")
                    self.assertEqual(status, 0, err)
                    message = self.quiz(lab, typed, 2026, fields, language)
                    name = f"{lab}_2026_moodle.xml"
                    questions = 2 if lab == "lab5" else 3
                    self.assertIn(f"Браузер сохранил файл {name}: {questions}", message)
                    self.assertEqual(self.downloaded(name), (work / "bank.xml").read_bytes())
                    self.assertEqual(sorted(os.listdir(self.downloads)), [name])  # no zip with it

    def test_the_page_offers_the_fields_labgen_quiz_asks(self):
        for lab in PROGRAMS:
            with self.subTest(lab=lab):
                offered = [f["name"] for f in self.call("labgen.quizFields(arguments[0])", lab)]
                work = self.tmp / f"fields-{lab}"
                work.mkdir()
                status, _, err = labgen_run(lab, "--year", 2026, "-o", work / "files",
                                            "--key", work / "key.csv", "1")
                self.assertEqual(status, 0, err)
                header = (work / "key.csv").read_text().splitlines()[0].split(",")
                self.assertEqual(offered, [f for f in header if f in offered])  # the key's order
                # labgen quiz takes every field offered, and refuses every other.
                status, _, err = labgen_run("quiz", lab, "1", "--year", 2026, "--key-fields",
                                            ",".join(offered), "-o", work / "all.xml")
                self.assertEqual(status, 0, err)
                for field in set(header) - set(offered):
                    status, _, err = labgen_run("quiz", lab, "1", "--year", 2026, "--key-fields",
                                                field, "-o", work / "refused.xml")
                    self.assertEqual(status, 2, field)
                self.assertIn("variant", set(header) - set(offered))

    def test_moodle_file_refusals(self):
        self.assertIn("Отметьте хотя бы одно поле", self.quiz("lab1", "1-3", 2026, [], "ru"))
        self.assertIn("в диапазоне «9-2» начало больше конца",
                      self.quiz("lab1", "9-2", 2026, ["r_12"], "ru"))
        # labgen quiz writes no bank with a variant that its program refuses; nor does the page.
        status, _, err = labgen_run("quiz", "lab67", "63508-63512", "--year", 2026,
                                    "--key-fields", "c2_b", "-o", self.tmp / "refused.xml")
        self.assertEqual(status, 1, err)
        message = self.quiz("lab67", "63508-63512", 2026, ["c2_b"], "en")
        self.assertIn("Файл для Moodle не сделан: lab67gen в 2026 году не выдаёт варианты 63510–63512", message)
        time.sleep(1)

    def assertZipIs(self, got, expected):
        self.assertEqual(sorted(got), sorted(expected))
        self.assertEqual([name for name in expected if got[name] != expected[name]], [])

    def test_a_roster_class_equals_labgens(self):
        # Rosters as Russian spreadsheets save them: ';' between fields, names with initials,
        # a variant given to one student, a column carried into the key; in UTF-8 with its
        # mark and in Windows-1251 (which labgen says it read so), with a list and without one.
        utf8 = ("\ufeffФИО;вариант;почта\r\nИванов И.И.;;ivanov@example.ru\r\n"
                "Петрова А.С.;7;petrova@example.ru\r\nСидоров П.;;\r\nЁлкина Е.Е.;;e@example.ru\r\n")
        cp1251 = "Студент;Группа\r\nКузнецов А. Б.;ПМ-21\r\nСмирнова О.В.;ПМ-22\r\n"
        for lab, year, list_, roster, data in [("lab67", 2026, "1-30", "группа.csv", utf8.encode()),
                                               ("lab5", 2025, "", "ПМ-21.csv", cp1251.encode("cp1251"))]:
            with self.subTest(lab=lab, roster=roster):
                self.setUp()
                work = self.tmp / f"roster-{lab}"
                work.mkdir()
                (work / roster).write_bytes(data)
                expected, messages = labgen_tree([lab, "--year", year, "--roster", roster]
                                                 + ([list_] if list_ else []), work)
                message = self.teacher(lab, list_, year, False, roster=work / roster)
                self.assertZipIs(self.zip_entries(f"{lab}_{year}.zip"), expected)
                self.assertTrue(any(name.startswith("Иванов И.И/") for name in expected)
                                or any(name.startswith("Кузнецов А. Б/") for name in expected))
                for line in messages:  # how labgen read the roster, in its Russian words
                    self.assertIn(line, message)
                self.assertEqual(bool(messages), lab == "lab5")

    def test_earlier_classes_left_out_with_count(self):
        # The keys of last year's classes (CSV and JSON): their files are left out, and
        # --count takes the next variants; alone and with a roster.
        work = self.tmp / "unlike"
        work.mkdir()
        for lab, key in [("lab1", "lab1-2025.csv"), ("lab5", "lab5-2025.json")]:
            status, _, err = labgen_run(lab, "--year", 2025, "-o", work / f"old-{lab}",
                                        "--key", work / key, "1-10")
            self.assertEqual(status, 0, err)
        (work / "students.csv").write_text("ФИО;вариант\r\nАнна;\r\nБорис;3\r\nВера;\r\n")
        for lab, count, roster, keys in [("lab1", 12, None, ["lab1-2025.csv"]),
                                         ("lab5", 4, "students.csv", ["lab5-2025.json"])]:
            with self.subTest(lab=lab, keys=keys):
                self.setUp()
                arguments = [lab, "--year", 2026, "--count", count]
                for key in keys:
                    arguments += ["--unlike", key]
                if roster:
                    arguments += ["--roster", roster]
                expected, messages = labgen_tree(arguments, work)
                message = self.teacher(lab, "", 2026, False, count=str(count),
                                       roster=roster and work / roster,
                                       unlike=[work / key for key in keys])
                self.assertZipIs(self.zip_entries(f"{lab}_2026.zip"), expected)
                self.assertTrue(messages and all(line in message for line in messages), (messages, message))
                self.assertIn("–10 ", messages[0])  # last year's files up to variant 10 are left out

    def test_bad_rosters_and_keys_are_refused_in_russian(self):
        work = self.tmp / "refused"
        work.mkdir()
        status, _, err = labgen_run("lab5", "--year", 2025, "-o", work / "old", "--key", work / "lab5.csv", "1-3")
        self.assertEqual(status, 0, err)
        status, _, err = labgen_run("lab1", "--year", 2025, "-o", work / "old1", "--key", work / "lab1.csv", "1-30")
        self.assertEqual(status, 0, err)
        rosters = {
            "device.csv": "ФИО;вариант\r\nИванов И.И.;\r\nCON;\r\n",
            "twice.csv": "ФИО\r\nИванов И.\r\nиванов и.\r\n",
            "three.csv": "ФИО\r\nА.\r\nБ.\r\nВ.\r\n",
            "two.csv": "ФИО\r\nА.\r\nБ.\r\n",
        }
        for name, text in rosters.items():
            (work / name).write_text(text)
        cases = [  # labgen's arguments, and the page's refusal by labgen's own words
            (["lab1", "--year", 2026, "--roster", "device.csv", "1-30"], {"roster": "device.csv"}),
            (["lab1", "--year", 2026, "--roster", "twice.csv", "1-30"], {"roster": "twice.csv"}),
            (["lab1", "--year", 2026, "--roster", "three.csv", "1-2"], {"roster": "three.csv", "list": "1-2"}),
            (["lab1", "--year", 2026, "--unlike", "lab5.csv", "--count", 5], {"count": "5", "unlike": ["lab5.csv"]}),
            (["lab1", "--year", 2026, "--roster", "two.csv", "--unlike", "lab1.csv", "1-30"],
             {"roster": "two.csv", "unlike": ["lab1.csv"]}),
        ]
        for arguments, form in cases:
            with self.subTest(arguments=arguments):
                self.setUp()
                words = labgen_refusal(arguments, work)
                message = self.teacher("lab1", form.get("list", "1-30"), 2026, False, count=form.get("count", ""),
                                       roster=form.get("roster") and work / form["roster"],
                                       unlike=[work / key for key in form.get("unlike", [])])
                self.assertIn(words, message)
                self.assertIn("error", self.css("#teacher-message").get_attribute("class"))
                time.sleep(1)
                self.assertEqual(os.listdir(self.downloads), [])
        # A student whose folder would be one of the key's files in the zip, and a count that
        # is no number: the page's own words.
        (work / "key.csv").write_text("ФИО\r\nАнна\r\nKEY.CSV\r\n")
        self.assertIn("Строка 3 списка группы: папка студента «KEY.CSV»",
                      self.teacher("lab1", "1-30", 2026, False, roster=work / "key.csv"))
        self.assertIn("от 1 до 65535", self.teacher("lab1", "", 2026, False, count="0"))
        self.assertEqual(os.listdir(self.downloads), [])

    def test_cancel_ends_the_teachers_batch_alone(self):
        # A student's long run, then a teacher's class cancelled while it runs: the student's
        # run goes on and ends with its file.
        _, files = native_file("lab1", 65535, 2026, self.tmp / "long")
        self.start_student("lab1", "65535", 2026)
        self.teacher("lab1", "1-60000", 2026, True, wait=False)
        WebDriverWait(self.browser, 60).until(
            lambda b: "Готово" in self.css("#teacher-progress .progress-text").text
            and float(self.css("#teacher-progress progress").get_attribute("value")) > 0)
        self.assertRegex(self.css("#teacher-progress .progress-text").text, r"^Готово \d+ из 60000$")
        self.css("#teacher-progress .cancel").click()
        WebDriverWait(self.browser, 10).until(lambda b: self.css("#make-zip").is_enabled())
        self.assertIn("Отменено", self.css("#teacher-message").text)
        self.assertFalse(self.css("#teacher-progress").is_displayed())
        self.mode("student")
        message = self.wait_done("#get-file", "#student-message")
        [(name, expected)] = files.items()
        self.assertIn(name, message)
        self.assertEqual(self.downloaded(name), expected)
        self.assertEqual(sorted(os.listdir(self.downloads)), [name])


# ---- phones, keyboard and axe-core ----

# Where a page's layout goes wider than its screen: the document's sideways scroll, and every
# column of the data table that is not wholly inside the viewport.
LAYOUT = """
const width = document.documentElement.clientWidth;
const faults = [];
if (document.documentElement.scrollWidth > width) {
  faults.push(`the document is ${document.documentElement.scrollWidth} px wide in ${width}`);
}
const wrap = document.getElementById("table-wrap");
if (wrap && wrap.offsetParent !== null) {
  if (wrap.scrollWidth > wrap.clientWidth) faults.push(`the table scrolls: ${wrap.scrollWidth} in ${wrap.clientWidth}`);
  for (const th of wrap.querySelectorAll("thead th")) {
    const box = th.getBoundingClientRect();
    if (box.left < 0 || box.right > width + 0.5) faults.push(`column ${th.textContent} at ${box.left}-${box.right}`);
  }
}
return faults;
"""

# Text on the Russian page that reads as English: a visible text, or an element's accessible
# name, of two words or more with two Latin words in it and no Cyrillic letter. Code (pre)
# and what is marked English (the language switch) are English on purpose.
ENGLISH_ON_RUSSIAN = """
const faults = [];
const english = (text) => (text.match(/\\b[A-Za-z]{2,}\\b/g) || []).length >= 2 && /\\s/.test(text.trim()) &&
  !/[А-Яа-яЁё]/.test(text);
const skipped = (element) => element.closest("pre, script, style, [lang='en']") !== null;
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const element = node.parentElement;
  if (!element || skipped(element) || !element.checkVisibility()) continue;
  if (english(node.textContent)) faults.push(node.textContent.trim());
}
for (const element of document.querySelectorAll("[aria-label]")) {
  if (!skipped(element) && element.checkVisibility() && english(element.getAttribute("aria-label"))) {
    faults.push(element.getAttribute("aria-label"));
  }
}
return faults;
"""

AXE_RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, {runOnly: {type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]}})
  .then((r) => done(r.violations.map((v) => `${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)),
        (e) => done([`axe failed: ${e}`]));
"""

# The focused element and whether its focus is seen: an outline, or (for the file input hidden
# in its drop zone) the zone's outline.
FOCUS = """
const e = document.activeElement;
const shown = (x) => { const s = getComputedStyle(x); return s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2; };
const zone = e.closest(".drop");
return {id: e.id || e.dataset.mode || e.name || e.tagName, tag: e.tagName, type: e.type || null,
        visible: shown(e) || (zone !== null && shown(zone))};
"""


class LayoutChecks:
    """Every mode of the page at phone widths and on a desktop, in both languages: no sideways
    scroll, every table column inside the screen, and no WCAG 2.1 A or AA violation; and in
    Russian, no English sentence."""

    def screen(self, width):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 800, "deviceScaleFactor": 1, "mobile": width < 800})

    def states(self):
        """(name, a function that brings the page into the state)."""
        states = []
        # The widest tables of 2026: lab1's six-digit values, lab5's five digits in two columns
        # and four in the others (found over every variant with labgen).
        for lab, variant in [("lab1", 7870), ("lab5", 98), ("lab67", 7)]:
            states.append((f"student {lab} {variant}",
                           lambda lab=lab, variant=variant: self.student(lab, str(variant), 2026)))
        states.append(("verify", lambda: self.verify(self.short_file, "2026")))
        return states

    def test_phones_and_axe(self):
        if not ARGS.axe:
            self.skipTest("no axe-core given (--axe)")
        axe = Path(ARGS.axe).read_text()
        self.short_file = self.tmp / "short.txt"
        self.short_file.write_bytes(b"1\t2\r\n")
        faults = []
        try:
            for english in [False, True]:
                self.english(english)
                for name, bring in self.states():
                    self.screen(1366)
                    bring()
                    for width in PHONES + [1366]:
                        self.screen(width)
                        where = f"{self.KIND} page, {name}, {'en' if english else 'ru'}, {width} px"
                        if width in PHONES:
                            faults += [f"{where}: {f}" for f in self.js(LAYOUT)]
                        elif not english:
                            faults += [f"{where}: English: {t}" for t in self.js(ENGLISH_ON_RUSSIAN)]
                        if not self.js("return typeof axe === 'object'"):
                            self.js(axe)
                        faults += [f"{where}: {v}" for v in self.browser.execute_async_script(AXE_RUN)]
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            self.english(False)
        self.assertEqual(faults, [])


class StudentLayoutTest(LayoutChecks, PageCase):
    KIND = "student"


class TeacherLayoutTest(LayoutChecks, PageCase):
    KIND = "teacher"

    def states(self):
        def teacher():
            self.mode("teacher")
            self.set_value("#variants", "1-3")
            self.css("#make-zip").click()
            self.wait_done("#make-zip", "#teacher-message")
        def roster():  # a class of a Windows-1251 roster, with labgen's words on how it was read
            path = self.tmp / "список.csv"
            path.write_bytes("Студент;вариант\r\nИванов И.И.;\r\nПетрова А.С.;5\r\n".encode("cp1251"))
            self.teacher("lab5", "1-30", 2026, False, roster=path)
        # lab67's fields, whose labels are the longest, open for the Moodle file.
        quiz = lambda: self.quiz("lab67", "1-3", 2026, ["c2_dw_p", "autocorrelation_detected"], "ru")
        return super().states() + [("teacher", teacher), ("teacher's roster", roster),
                                   ("Moodle file", quiz)]


class KeyboardTest(PageCase):
    """Every mode of the teacher's page by keyboard alone, with the focus always seen."""
    KIND = "teacher"

    def keys(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def focus(self):
        return self.js(FOCUS)

    def tab_to(self, wanted, limit=30, back=False):
        """Presses Tab (Shift+Tab) until `wanted` (an id) has the focus; every stop shows it."""
        for _ in range(limit):
            if back:
                ActionChains(self.browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            else:
                self.keys(Keys.TAB)
            focused = self.focus()
            self.assertTrue(focused["visible"], f"the focus on {focused} is not seen")
            if focused["id"] == wanted:
                return
        self.fail(f"{wanted} is not reached by Tab")

    def selected_mode(self):
        return self.js("return document.querySelector('#tabs [aria-selected=true]').dataset.mode")

    def test_every_mode_by_keyboard(self):
        self.open_page()
        self.assertEqual(self.focus()["id"], "variant")  # the page opens ready to type
        # The student's file: a lab by arrows, the variant typed, Enter.
        self.tab_to("student-lab", back=True)
        self.keys(Keys.ARROW_RIGHT)  # lab5
        self.tab_to("variant")
        _, files = native_file("lab5", 5, 2026, self.tmp / "keys-student")
        self.keys("5", Keys.ENTER)
        self.assertEqual(self.downloaded("Lab_5_05.txt"), files["Lab_5_05.txt"])
        self.wait_done("#get-file", "#student-message")
        for control in ["copy", "save-again", "table-wrap"]:
            self.tab_to(control)
        # The tabs: one stop in the Tab order, arrows between them, Home and End.
        self.tab_to("tab-student", back=True)
        for key, mode in [(Keys.ARROW_RIGHT, "teacher"), (Keys.ARROW_RIGHT, "verify"),
                          (Keys.ARROW_RIGHT, "student"), (Keys.ARROW_LEFT, "verify"),
                          (Keys.HOME, "student"), (Keys.END, "verify"), (Keys.ARROW_LEFT, "teacher")]:
            self.keys(key)
            self.assertEqual(self.selected_mode(), mode)
            self.assertEqual(self.focus()["id"], f"tab-{mode}")
            self.assertTrue(self.css(f"section#{mode}").is_displayed())
        # The teacher's class: the variants typed, Enter.
        self.tab_to("variants")
        ActionChains(self.browser).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        self.keys("1-3", Keys.ENTER)
        self.assertIn("3 файла", self.wait_done("#make-zip", "#teacher-message"))
        self.downloaded(f"lab1_{time.localtime().tm_year}.zip")
        self.tab_to("full-names")
        # The Moodle file: opened by Enter, a field ticked by Space, the language by arrows.
        self.tab_to("quiz-summary")
        self.keys(Keys.ENTER)
        self.tab_to("quiz-field")
        self.keys(Keys.SPACE)
        self.tab_to("quiz-lang")
        self.keys(Keys.ARROW_DOWN)
        self.assertEqual(self.css("#quiz-lang").get_attribute("value"), "en")
        self.tab_to("make-quiz")
        self.keys(Keys.ENTER)
        self.assertIn("3 вопроса", self.wait_done("#make-quiz", "#teacher-message"))
        bank = self.downloaded(f"lab1_{time.localtime().tm_year}_moodle.xml")
        self.assertEqual(bank.count(b'<question type="cloze">'), 3)
        self.assertIn(b"The file", bank)
        # A roster chosen by keyboard, and taken back by its button, which then appears.
        roster = self.tmp / "roster.csv"
        roster.write_text("ФИО\r\nАнна\r\n")
        self.tab_to("roster", back=True)
        self.browser.switch_to.active_element.send_keys(str(roster))
        self.tab_to("roster-remove")
        self.keys(Keys.ENTER)
        self.assertEqual(self.focus()["id"], "roster")
        self.assertEqual(self.js("return document.getElementById('roster').files.length"), 0)
        self.assertFalse(self.css("#roster-remove").is_displayed())
        # A number of variants typed in place of the list.
        self.tab_to("count", back=True)
        self.keys("2", Keys.ENTER)
        self.assertIn("2 файла", self.wait_done("#make-zip", "#teacher-message"))
        self.assertFalse(self.css("#variants").is_enabled())
        self.keys(Keys.BACKSPACE)
        self.assertTrue(self.css("#variants").is_enabled())
        # Check a file: the file input takes the focus and the file's path.
        self.tab_to("tab-teacher", back=True)
        self.keys(Keys.ARROW_RIGHT)
        self.tab_to("verify-file")
        path = self.tmp / "keys-student" / "Lab_5_05.txt"
        self.browser.switch_to.active_element.send_keys(str(path))
        self.assertIn("lab5gen, вариант 5 в 2020–2026 годах", self.wait_done("#check", "#verify-message"))
        self.tab_to("verify-years")
        self.tab_to("check")


def page_has(path, words):
    """Which of `words` the page holds: in its own text or in its WebAssembly (inline as base64)."""
    html = path.read_bytes()
    wasm = b"".join(base64.b64decode(m) for m in re.findall(rb"base64,([A-Za-z0-9+/=]{1000,})", html))
    whole = lambda w: re.compile(rb"(?<![A-Za-z0-9_])" + re.escape(w.encode()) + rb"(?![A-Za-z0-9_])")
    return {w for w in words if whole(w).search(html) or whole(w).search(wasm)}


class StudentPageHoldsNoKeyTest(unittest.TestCase):
    def test_no_key_code_or_field_in_the_students_page(self):
        # The key's field names as labgen writes them and the engine's batch call. (labgen's
        # messages, built in for the Russian words, may speak of the key: words, not its code.)
        tmp = Path(tempfile.mkdtemp(prefix="labgen-key-"))
        try:
            # The quiz's calls and the words of its XML, which only the key library writes.
            words = {"_lab_batch", "_lab_batch_roster", "_lab_batch_unlike", "_lab_quiz",
                     "_lab_quiz_fields", "@@PLUGINFILE@@", "MULTICHOICE", "NUMERICAL"}
            for lab in PROGRAMS:
                for key in ["key.csv", "key.json"]:
                    status, _, err = labgen_run(lab, "--year", 2026, "-o", tmp / lab / key,
                                                "--key", tmp / f"{lab}-{key}", "1")
                    self.assertEqual(status, 0, err)
                header = (tmp / f"{lab}-key.csv").read_text().splitlines()[0].split(",")
                # lab67's fields of columns 2 and 3 are made from one name: "cN_dw_p".
                words |= {re.sub(r"^c[23]_", "cN_", field) for field in header
                          if "_" in field or field == "detectable"}
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        self.assertGreater(len(words), 40)
        self.assertEqual(page_has(page_path("student"), words), set())
        # The teacher's page holds them: the search finds what is there.
        self.assertEqual(page_has(page_path("teacher"), words), words)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", required=True,
                        help="the folder of labgen-student.html and labgen-teacher.html (build-web)")
    parser.add_argument("--axe", help="axe-core's axe.min.js (npm axe-core)")
    parser.add_argument("--bin", required=True, help="the native build folder (build-ci)")
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = str(Path(ARGS.bin).resolve())  # the programs run in folders of their own
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
