#!/usr/bin/env python3
"""Runs a Windows program of the frame under wine, on a console, as its users start it.

    wine_cases.py --emulator WORD... -- --exe PATH --prefix PREFIX --golden FILE
                  [--helper PATH] GROUP
    wine_cases.py --emulator WORD... -- --exe LABGEN --golden-dir DIR labgen-class
    wine_cases.py --emulator WORD... -- --exe LABGEN --golden-dir DIR labgen-lab1-key
    wine_cases.py --emulator WORD... -- --exe LABGEN --helper PATH labgen-held-file

The emulator is the command that runs a .exe (env WINEPREFIX=... wine64). Wine gives a
program a console when it starts on a terminal: each case starts it on a fresh pseudo-terminal,
directly (as a double-click does: the console is the program's alone) or from cmd (a console
shared with the shell). FILE is the byte-exact file of variant 0. Exit status: 0 all cases
passed, 1 a case failed, 77 the group cannot run here.
"""

import argparse
import csv
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DEADLINE, SKIP, CaseFailed, GroupSkipped, PseudoTerminal, base_env,  # noqa: E402
                     check)

PROMPT_CP866 = bytes.fromhex(
    "82 A2 A5 A4 A8 E2 A5 20 AD AE AC A5 E0 20 A2 A0 E0 A8 A0 AD E2 A0 20 2D 3E 20")
PROMPT_UTF8 = "Введите номер варианта -> ".encode()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Console(PseudoTerminal):
    """The emulator's command on a fresh pseudo-terminal in raw mode, so that what is written
    to it arrives as typed keys (Enter as CR)."""

    def __init__(self, argv, cwd, env=None):
        super().__init__(argv, cwd, {**os.environ, **(env or {})}, tty.setraw)

    def read_for(self, seconds, until=None):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if until is not None and until():
                return True
            if not self.read(0.1):
                time.sleep(0.1)
            if self.poll() is not None and until is None:
                return True
        return until is not None and until()

    def wait(self, seconds=DEADLINE):
        self.read_for(seconds, until=lambda: self.poll() is not None)
        if self.poll() is None:
            self.end()
            raise CaseFailed(f"still running after {seconds} s; console: {self.out[-300:]!r}")
        return self.status


class Screen:
    """A command on wine's console in a window of a terminal multiplexer (tmux, on a server of
    its own), whose screen is read as a user sees it: what the console shows, after its own
    conversions, not the bytes a program wrote. The window stays when the command ends, for its
    last screen. A shell in the window writes the command's exit status to a file: on a busy
    machine tmux may leave the window's process unreaped and never learn its status."""

    def __init__(self, argv, cwd, env=None):
        if shutil.which("tmux") is None:
            raise GroupSkipped("tmux is not installed")
        self.socket = f"wine-screen-{os.getpid()}-{time.monotonic_ns()}"
        self.folder = tempfile.mkdtemp(prefix="wine-screen-")
        self.status_file = os.path.join(self.folder, "status")
        self.env = {**os.environ, **(env or {})}
        self.env.pop("TMUX", None)
        record = '"$@"; echo $? >"$0.new" && mv "$0.new" "$0"'
        self.tmux(["start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                   "new-session", "-d", "-x", "200", "-y", "50", "-c", cwd, "-s", "screen",
                   "sh", "-c", record, self.status_file] + argv, check=True)

    def tmux(self, words, check=False):
        run = subprocess.run(["tmux", "-L", self.socket, "-f", os.devnull] + words,
                             env=self.env, capture_output=True, timeout=DEADLINE)
        if check and run.returncode != 0:
            raise CaseFailed(f"tmux {words[0]}: {run.stderr[-300:]!r}")
        return run.stdout.decode("utf-8", "replace")

    def text(self):
        """The screen's lines, joined where the window wrapped them, without trailing blanks."""
        lines = self.tmux(["capture-pane", "-p", "-J", "-S", "-", "-t", "screen"]).split("\n")
        return "\n".join(line.rstrip() for line in lines).rstrip("\n")

    def status(self):
        """The command's exit status, or None while it runs."""
        try:
            with open(self.status_file) as f:
                return int(f.read())
        except (FileNotFoundError, ValueError):
            return None

    def ended(self):
        return self.status() is not None

    def wait_for(self, wanted, seconds=DEADLINE):
        """Waits until the screen shows `wanted` (less its trailing blanks, which the screen's
        text drops); the screen's text."""
        wanted = wanted.rstrip()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shown = self.text()
            if wanted in shown:
                return shown
            if self.ended():
                break
            time.sleep(0.2)
        shown = self.text()
        check(wanted in shown, f"the screen never showed {wanted!r}; it shows:\n{shown}")
        return shown

    def type(self, keys):
        self.tmux(["send-keys", "-t", "screen", "-l", keys], check=True)
        self.tmux(["send-keys", "-t", "screen", "Enter"], check=True)

    def wait(self, seconds=DEADLINE):
        """Waits for the command's end; its exit status."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and not self.ended():
            time.sleep(0.2)
        check(self.ended(), f"still running after {seconds} s; the screen:\n{self.text()}")
        return self.status()

    def close(self):
        self.tmux(["kill-server"])
        shutil.rmtree(self.folder, ignore_errors=True)


class Case:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="wine-case-")
        self.cleanup = [self.dir]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for path in self.cleanup:
            shutil.rmtree(path, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def console(self, command_line, env=None):
        """cmd /c COMMAND_LINE on a console of its own, shared with the programs it starts."""
        return Console(self.args.emulator + ["cmd", "/c", command_line], self.dir, env)

    def program_alone(self, env=None):
        """The program started by itself, on a console made for it."""
        return Console(self.args.emulator + [self.args.exe], self.dir, env)


def golden(args):
    with open(args.golden, "rb") as f:
        return f.read()


def variant0_file(args):
    return args.prefix + "00.txt"


def console_code_pages(args):
    """The prompt in the console's output code page: 866 and 65001 set by chcp, and 866 on a
    console of a Russian system before any chcp; the file is the same in each."""
    exe = windows_path(args.exe)
    cases = [
        ("chcp 866", {}, f"chcp 866 >nul & {exe} <in.txt >out.txt", PROMPT_CP866),
        ("chcp 65001", {}, f"chcp 65001 >nul & {exe} <in.txt >out.txt", PROMPT_UTF8),
        ("Russian system", {"LC_ALL": "ru_RU.UTF-8"}, f"{exe} <in.txt >out.txt", PROMPT_CP866),
    ]
    for name, env, command, prompt in cases:
        with Case(args, name) as case:
            case.write("in.txt", b"0\r\n")
            console = case.console(command, env)
            try:
                status = console.wait()
            finally:
                console.close()
            check(status == 0, f"{name}: exit status {status}")
            out = case.read("out.txt")
            check(out == prompt, f"{name}: the prompt is {out!r}, expected {prompt!r}")
            check(case.read(variant0_file(args)) == golden(args), f"{name}: the file differs")


def window_stays_open(args):
    """Started alone (a double-click), the program keeps its console until a key is pressed,
    after the file is written and after a report, and ends with its own status; started from
    cmd (a console or a script) it ends at once."""
    name = variant0_file(args)
    for input_keys, status_wanted, file_wanted in [(b"0\r", 0, True), (b"65536\r", 201, False)]:
        with Case(args, input_keys) as case:
            console = case.program_alone()
            try:
                check(console.read_for(DEADLINE, until=lambda: b"->" in console.out),
                      f"no prompt: {console.out[-300:]!r}")
                console.type(input_keys)
                check(console.read_for(DEADLINE, until=lambda: b"Press any key" in console.out),
                      f"{input_keys!r}: no request for a key: {console.out[-300:]!r}")
                check(os.path.exists(case.path(name)) == file_wanted,
                      f"{input_keys!r}: the file is {'absent' if file_wanted else 'there'}")
                if file_wanted:
                    check(case.read(name) == golden(args), "the file differs before the key")
                if status_wanted:
                    check(b"Runtime error 201 at " in console.out, "no report before the key")
                console.read_for(1.0)
                check(console.poll() is None, "ended without a key")
                console.type(b"x")
                status = console.wait()
            finally:
                console.close()
            check(status == status_wanted, f"{input_keys!r}: exit status {status}")
    with Case(args, "from cmd") as case:
        console = case.console(windows_path(args.exe))
        try:
            check(console.read_for(DEADLINE, until=lambda: b"->" in console.out),
                  f"no prompt: {console.out[-300:]!r}")
            console.type(b"0\r")
            status = console.wait(20)
        finally:
            console.close()
        check(status == 0, f"from cmd: exit status {status}")
        check(b"Press any key" not in console.out, "from cmd: it asked for a key")
        check(case.read(name) == golden(args), "from cmd: the file differs")


def interrupt(args):
    """Ctrl-C on the console while the program waits for the variant: "^C" and CR LF, exit
    status 255, no report and no file. Wine's console does not turn a typed Ctrl-C into the
    console's event, so another program on the console (which started this one) raises it,
    as the console would."""
    with Case(args, "interrupt") as case:
        console = Console(args.emulator + [args.helper, "interrupt", "2", windows_path(args.exe)],
                          case.dir)
        try:
            status = console.wait()
        finally:
            console.close()
        check(status == 255, f"exit status {status}; console: {console.out[-200:]!r}")
        shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", console.out)  # the terminal's controls
        check(shown.endswith(b"->^C\r\n") and b"Runtime error" not in shown,
              f"the console shows {shown!r}")
        check(not os.path.exists(case.path(variant0_file(args))), "a file was created")


def file_in_use(args):
    """The file is held open with no sharing by another program (a spreadsheet showing it):
    the sharing violation gives 5, and the file keeps what it held."""
    exe, helper = windows_path(args.exe), windows_path(args.helper)
    with Case(args, "file in use") as case:
        name = variant0_file(args)
        case.write(name, b"old\r\n")
        case.write("in.txt", b"0\r\n")
        console = case.console(
            f"start /b {helper} hold {name} 20 & ping -n 3 127.0.0.1 >nul & "
            f"{exe} <in.txt >out.txt")
        try:
            check(console.read_for(DEADLINE, until=lambda: os.path.exists(case.path("out.txt"))
                                   and b"Runtime error" in case.read("out.txt")),
                  f"no report; console: {console.out[-200:]!r}")
        finally:
            console.close()
        out = case.read("out.txt")
        check(b"Runtime error 005 at " in out, f"standard output is {out!r}")
        check(case.read(name) == b"old\r\n", "the file held open was changed")


def disk_full(args):
    """The file's name is a link to the full device: the write fails with 101."""
    with Case(args, "disk full") as case:
        os.symlink("/dev/full", case.path(variant0_file(args)))
        run = subprocess.run(args.emulator + [args.exe], cwd=case.dir, input=b"0\r\n",
                             capture_output=True, timeout=DEADLINE)
        check(run.returncode == 101, f"exit status {run.returncode}: {run.stdout[-80:]!r}")
        check(b"Runtime error 101 at " in run.stdout, f"no report: {run.stdout[-80:]!r}")
        check(os.path.islink(case.path(variant0_file(args))), "the link was replaced")


def read_only_file(args):
    """An old file made read-only (attrib +r) under the file's name: 5, the file kept as it was.
    Run as an unprivileged user when the tests run as root, whom no mode refuses: that user
    gets a wine prefix of its own and a copy of the program, in a fresh folder of /tmp that it
    owns (the build folder may lie where it cannot reach)."""
    with Case(args, "read-only file") as case:
        emulator, exe = args.emulator, args.exe
        if os.geteuid() == 0:
            own = tempfile.mkdtemp(prefix="wine-unprivileged-")
            case.cleanup.append(own)
            os.chmod(own, 0o755)
            prefix = os.path.join(own, "prefix")
            os.mkdir(prefix)
            exe = os.path.join(own, os.path.basename(args.exe))
            shutil.copy(args.exe, exe)
            for path in (own, prefix, exe, case.dir):
                os.chown(path, 65534, 65534)
            emulator = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                        "HOME=" + own] + [
                "WINEPREFIX=" + prefix if word.startswith("WINEPREFIX=") else word
                for word in args.emulator]
        name = variant0_file(args)
        case.write(name, b"old\r\n")
        if os.geteuid() == 0:
            os.chown(case.path(name), 65534, 65534)
        attrib = subprocess.run(emulator + ["cmd", "/c", "attrib", "+r", name], cwd=case.dir,
                                capture_output=True, timeout=DEADLINE * 2)
        if attrib.returncode != 0:
            raise GroupSkipped(f"wine cannot run as this user here: {attrib.stderr[-200:]!r}")
        check(os.stat(case.path(name)).st_mode & 0o222 == 0, "attrib +r left the file writable")
        run = subprocess.run(emulator + [exe], cwd=case.dir, input=b"0\r\n",
                             capture_output=True, timeout=DEADLINE)
        check(run.returncode == 5, f"exit status {run.returncode}: {run.stdout[-80:]!r}")
        check(b"Runtime error 005 at " in run.stdout, f"no report: {run.stdout[-80:]!r}")
        check(case.read(name) == b"old\r\n", "the read-only file was changed")
        if os.geteuid() == 0:  # the user's wine server goes 3 seconds after its last program
            server = os.path.join(os.path.dirname(emulator[-1]), "wineserver")
            if os.path.exists(server):
                subprocess.run(emulator[:-1] + [server, "-w"], timeout=DEADLINE)


def labgen_class(args):
    """labgen.exe writes a class and its key, with Windows paths (backslashes): the same files
    and the same key, in both forms, as on Linux, and nothing else in the folder."""
    golden_dir = args.golden_dir
    for key_name, stored in [
        ("labgen_key_lab67_2026.json", ["labgen_key_lab67_2026.json"]),
        ("labgen_key_lab67_2026.csv",
         ["labgen_key_lab67_2026.csv", "labgen_key_lab67_2026.conventions.txt"]),
    ]:
        with Case(args, key_name) as case:
            # The key among the files is refused, also by a Windows path that leads there
            # through "..", unless it is asked for.
            refused = subprocess.run(
                args.emulator + [args.exe, "lab67", "--year", "2026", "-o", "class",
                                 "--key", "other\\..\\class\\" + key_name, "1,2"],
                cwd=case.dir, capture_output=True, timeout=DEADLINE)
            check(refused.returncode == 2 and b"handed out" in refused.stderr and
                  not os.path.exists(case.path("class")),
                  f"{key_name}: the key in the class: {refused.returncode} {refused.stderr!r}")
            run = subprocess.run(
                args.emulator + [args.exe, "lab67", "--year", "2026", "-o", "class",
                                 "--key", "class\\" + key_name, "--key-with-files", "1,2"],
                cwd=case.dir, capture_output=True, timeout=DEADLINE)
            check(run.returncode == 0, f"{key_name}: exit status {run.returncode}: "
                                       f"{run.stderr[-300:]!r}")
            expected = {"Lab_6-701.txt": "labgen_lab67_variant1_2026.txt",
                        "Lab_6-702.txt": "labgen_lab67_variant2_2026.txt"}
            expected.update({name: name for name in stored})
            written = sorted(os.listdir(case.path("class")))
            check(written == sorted(expected), f"{key_name}: the folder holds {written}")
            for name, golden_name in expected.items():
                with open(os.path.join(golden_dir, golden_name), "rb") as f:
                    check(case.read(os.path.join("class", name)) == f.read(),
                          f"{key_name}: {name} differs from {golden_name}")


def labgen_lab1_key(args):
    """labgen.exe writes lab1 variants with a CSV key, whose statistics are computed in doubles
    on the key's own thread: exit status 0, the files the Linux build writes (each one's
    SHA-256 as the Linux key states it, variant 7 byte for byte), and the Linux key byte for
    byte, statistics included."""
    golden_dir = args.golden_dir
    key_name = "labgen_key_lab1_2026.csv"
    conventions = "labgen_key_lab1_2026.conventions.txt"
    with open(os.path.join(golden_dir, key_name), newline="") as f:
        expected_rows = list(csv.reader(f))
    with Case(args, key_name) as case:
        run = subprocess.run(
            args.emulator + [args.exe, "lab1", "--year", "2026", "-o", "class",
                             "--key", "class\\" + key_name, "--key-with-files", "1-3,7"],
            cwd=case.dir, capture_output=True, timeout=DEADLINE)
        check(run.returncode == 0,
              f"exit status {run.returncode}: {run.stderr[-300:]!r}")
        files = [f"Lab_1_{v:02d}.txt" for v in (1, 2, 3, 7)]
        written = sorted(os.listdir(case.path("class")))
        check(written == sorted(files + [key_name, conventions]), f"the folder holds {written}")
        with open(os.path.join(golden_dir, conventions), "rb") as f:
            check(case.read(os.path.join("class", conventions)) == f.read(),
                  f"{conventions} differs from the Linux build's")
        with open(os.path.join(golden_dir, "labgen_lab1_variant7_2026.txt"), "rb") as f:
            check(case.read(os.path.join("class", "Lab_1_07.txt")) == f.read(),
                  "Lab_1_07.txt differs from labgen_lab1_variant7_2026.txt")
        with open(case.path(os.path.join("class", key_name)), newline="") as f:
            rows = list(csv.reader(f))
        check(len(rows) == len(expected_rows) and rows[0] == expected_rows[0],
              f"the key's header or number of rows differs: {rows[:1]}")
        header = rows[0]
        for name, row, expected in zip(files, rows[1:], expected_rows[1:]):
            fields = dict(zip(header, row))
            digest = hashlib.sha256(case.read(os.path.join("class", name))).hexdigest()
            check(fields["file"] == name and fields["sha256"] == digest,
                  f"{name}: the key's row {row[:4]} does not describe the file written")
            for column, value, stored in zip(header, row, expected):
                check(value == stored, f"{name}: {column} is {value!r}, the Linux key's "
                                       f"{stored!r}")
        with open(os.path.join(golden_dir, key_name), "rb") as f:
            check(case.read(os.path.join("class", key_name)) == f.read(),
                  f"{key_name} differs from the Linux build's")


def russian_system(case):
    """The environment of wine on a Russian system: the locale ru_RU.UTF-8 (made by localedef
    into the case's folder when the system lacks it), which gives ANSI code page 1251 and the
    console's code page 866."""
    if subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().count(
            "ru_ru.utf8"):
        return {"LC_ALL": "ru_RU.UTF-8"}
    locales = case.path("locales")
    os.mkdir(locales)
    made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8",
                           os.path.join(locales, "ru_RU.UTF-8")],
                          capture_output=True, timeout=DEADLINE)
    if made.returncode not in (0, 1) or not os.path.isdir(os.path.join(locales, "ru_RU.UTF-8")):
        raise GroupSkipped(f"localedef cannot make ru_RU.UTF-8: {made.stderr[-200:]!r}")
    return {"LC_ALL": "ru_RU.UTF-8", "LOCPATH": locales}


CODE_PAGES = (866, 65001, 437)  # Russian DOS, UTF-8, and one without Cyrillic


def console_screen(args):
    """On wine's console, in each code page, the screen shows the Russian of --help, the prompt,
    the explanation line after a report and the line after a file is written (which names a
    folder of Cyrillic letters) as they are written: the texts go to the console as
    characters, not as bytes of one code page."""
    exe = windows_path(args.exe)
    program = os.path.splitext(os.path.basename(args.exe))[0]
    for page in CODE_PAGES:
        with Case(args, f"chcp {page}") as case:
            env = russian_system(case)
            folder = case.path("Учитель")
            os.mkdir(folder)
            screen = Screen(args.emulator + ["cmd", "/c",
                                             f"chcp {page} >nul & {exe} --help & {exe} & {exe}"],
                            folder, env)
            try:
                screen.wait_for("Введите номер варианта -> ")
                screen.type("65536")
                screen.wait_for("65536\nRuntime error 201 at 0001:0020.\nНомер варианта должен "
                                "быть целым числом от 0 до 65535; запустите программу снова и "
                                "введите такое число.\nВведите номер варианта -> ")
                screen.type("0")
                status = screen.wait()
                shown = screen.text()
            finally:
                screen.close()
            check(status == 0, f"chcp {page}: exit status {status}")
            for line in [f"Использование: {program} [--help | --version]",
                         "  --help     эта справка",
                         "Подробнее: README-ru.txt",
                         "Введите номер варианта -> 65536",
                         "Runtime error 201 at ",
                         "Номер варианта должен быть целым числом от 0 до 65535; запустите "
                         "программу снова и введите такое число.",
                         "Введите номер варианта -> 0",
                         f"Файл {os.path.basename(variant0_file(args))} записан в папку "
                         f"{windows_path(folder)}"]:
                check(line in shown, f"chcp {page}: the screen lacks {line!r}:\n{shown}")
            check(case.read(os.path.join("Учитель", variant0_file(args))) == golden(args),
                  f"chcp {page}: the file differs")


def labgen_screen(args):
    """labgen.exe on wine's console, in each code page: a message in Russian that names a
    Cyrillic path shows its letters. Started alone (a double-click), with no command, it shows how to use it
    and keeps its window until a key is pressed."""
    exe = windows_path(args.exe)
    for page in CODE_PAGES:
        with Case(args, f"chcp {page}") as case:
            case.write("Учебный файл", b"x")
            # Words of their own: wine quotes the one with spaces on cmd's command line.
            screen = Screen(args.emulator + ["cmd", "/c", "chcp", str(page), ">nul", "&", exe,
                                             "lab67", "-o", "Учебный файл\\Группа 1", "1"],
                            case.dir, russian_system(case))
            try:
                status = screen.wait()
                shown = screen.text()
            finally:
                screen.close()
            check(status == 1, f"chcp {page}: exit status {status}:\n{shown}")
            # labgen speaks the Russian system's language.
            for text in ["не удаётся создать папку", "Учебный файл\\Группа 1", "Учебный файл"]:
                check(text in shown, f"chcp {page}: the screen lacks {text!r}:\n{shown}")
            left = sorted(name for name in os.listdir(case.dir) if name != "locales")
            check(left == ["Учебный файл"] and case.read("Учебный файл") == b"x",
                  f"chcp {page}: the folder holds {left}")
    with Case(args, "alone") as case:
        screen = Screen(args.emulator + [args.exe], case.dir, russian_system(case))
        try:
            shown = screen.wait_for("Press any key")
            for text in ["labgen lab1|lab5|lab67",
                         "labgen.exe lab5 -o группа1 --key ключ-группа1.csv 1-25"]:
                check(text in shown, f"alone: the screen lacks {text!r}:\n{shown}")
            time.sleep(1.0)
            check(not screen.ended(), "alone: the window closed without a key")
            screen.type("x")
            status = screen.wait()
        finally:
            screen.close()
        check(status == 0, f"alone: exit status {status}")


def tree(folder):
    """Every file and folder under `folder`, by its path relative to it, with a file's bytes."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


ROSTER = "student\r\nИванов Иван\r\nПетрова Анна Сергеевна\r\nЁлкин Пётр\r\nMüller\r\n"


def labgen_cyrillic(args):
    """On a Russian system, labgen.exe writes a roster of Cyrillic names in UTF-8 into
    "Группа 1" inside a folder of Cyrillic letters, given as a relative path, as a full
    Windows path and as one longer than 260 characters: the same folders, files and key as
    the Linux build, byte for byte, and nothing else."""
    if not args.linux_labgen or not os.access(args.linux_labgen, os.X_OK):
        raise GroupSkipped(f"no Linux labgen to compare with: {args.linux_labgen!r}")
    deep = os.path.join(*[f"Папка с длинным именем {i:02d}" for i in range(9)])
    for name, output in [("relative", "Группа 1"), ("full", None), ("long", deep + "/Группа 1")]:
        with Case(args, name) as case:
            env = russian_system(case)
            results = {}
            for system in ("linux", "windows"):
                home = case.path(os.path.join(system, "Учитель", "Документы"))
                os.makedirs(home)
                with open(os.path.join(home, "список.csv"), "w", encoding="utf-8", newline="") as f:
                    f.write(ROSTER)
                out = output if output is not None else os.path.join(home, "Группа 1")
                # The key beside the class's folder, which students are handed.
                key = os.path.join(os.path.dirname(out), "ключ.csv")
                if system == "linux":
                    argv = [args.linux_labgen]
                    run_env = base_env()
                else:
                    argv = args.emulator + [args.exe]
                    out, key = ((path.replace("/", "\\") for path in (out, key))
                                if output is not None else map(windows_path, (out, key)))
                    run_env = {**os.environ, **env}
                run = subprocess.run(argv + ["lab67", "--year", "2026", "-o", out,
                                             "--roster", "список.csv", "--key", key, "1-4"],
                                     cwd=home, env=run_env, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=DEADLINE)
                check(run.returncode == 0, f"{name}, {system}: exit status {run.returncode}: "
                                           f"{run.stderr.decode('utf-8', 'replace')[-300:]}")
                results[system] = tree(case.path(system))
            if name == "long":
                longest = max(len(windows_path(case.path(os.path.join("windows", path))))
                              for path in results["windows"])
                check(longest > 260, f"long: the longest path has only {longest} characters")
            check(any("Ёлкин Пётр" in path for path in results["windows"]),
                  f"{name}: no folder of Ёлкин Пётр: {sorted(results['windows'])}")
            check(results["windows"].keys() == results["linux"].keys(),
                  f"{name}: the Windows build wrote {sorted(results['windows'])}, the Linux build "
                  f"{sorted(results['linux'])}")
            for path, data in results["linux"].items():
                check(results["windows"][path] == data, f"{name}: {path} differs")


def labgen_held_file(args):
    """A file of an older class, or its key, held open by another program in each share mode:
    rerunning the class for another year fails with 1, the message names the file and says to
    close the program, and the folder is byte for byte what it was, also once the program has
    let it go (no file was renamed, or each was put back)."""
    if not args.helper:
        raise GroupSkipped("no --helper given")

    def command(year):
        return args.emulator + [args.exe, "lab67", "--year", year, "-o", "class", "--key",
                                "class\\key.csv", "--key-with-files", "1-10"]

    def contents(folder):
        return {name: open(os.path.join(folder, name), "rb").read()
                for name in sorted(os.listdir(folder))}

    for held in ["Lab_6-705.txt", "key.csv"]:
        for share in ["", "r", "w", "d", "rw", "rd", "wd", "rwd"]:
            with Case(args, f"{held} shared '{share}'") as case:
                old = subprocess.run(command("2020"), cwd=case.dir, capture_output=True,
                                     timeout=DEADLINE)
                check(old.returncode == 0, f"the old class: {old.stderr[-300:]!r}")
                before = contents(case.path("class"))
                helper = subprocess.Popen(
                    args.emulator + [args.helper, "hold", "class\\" + held, "60"] +
                    ([share] if share else []),
                    cwd=case.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
                try:
                    check(helper.stdout.readline().strip() == b"held",
                          f"the helper could not hold {held}")
                    run = subprocess.run(command("2026"), cwd=case.dir, capture_output=True,
                                         timeout=DEADLINE)
                    during = contents(case.path("class"))
                finally:
                    helper.kill()
                    helper.wait()
                err = run.stderr.decode(errors="replace")
                where = f"{held} shared '{share}'"
                check(run.returncode == 1, f"{where}: exit status {run.returncode}: {err!r}")
                check(re.search(rf"'class[/\\\\]{re.escape(held)}'", err) and
                      "close that program" in err,
                      f"{where}: the message {err!r}")
                check(during == before, f"{where}: the folder changed: {sorted(during)}")
                after = contents(case.path("class"))
                check(after == before, f"{where}: after the program let go: {sorted(after)}")


GROUPS = {
    "console-code-pages": console_code_pages,
    "window-stays-open": window_stays_open,
    "disk-full": disk_full,
    "read-only-file": read_only_file,
    "interrupt": interrupt,
    "file-in-use": file_in_use,
    "labgen-class": labgen_class,
    "labgen-lab1-key": labgen_lab1_key,
    "console-screen": console_screen,
    "labgen-screen": labgen_screen,
    "labgen-cyrillic": labgen_cyrillic,
    "labgen-held-file": labgen_held_file,
}


def main():
    argv = sys.argv[1:]
    split = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix")
    parser.add_argument("--golden")
    parser.add_argument("--golden-dir", help="the folder of the golden files (labgen-class, labgen-lab1-key)")
    parser.add_argument("--helper", help="tests/windows_helper.cpp's program")
    parser.add_argument("--linux-labgen", help="the Linux build's labgen (labgen-cyrillic)")
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args(argv[split + 1:])
    emulator = argv[:split]
    check(emulator[:1] == ["--emulator"], "usage: --emulator WORD... -- ...")
    args.emulator = emulator[1:]
    try:
        GROUPS[args.group](args)
    except CaseFailed as failure:
        print(f"{args.group}: {failure}")
        return 1
    except GroupSkipped as reason:
        print(f"{args.group}: skipped: {reason}")
        return SKIP
    print(f"{args.group}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
