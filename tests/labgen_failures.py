#!/usr/bin/env python3
"""Runs labgen as a real process against limits, signals, rival runs and hostile files.

    labgen_failures.py --labgen PATH GROUP

Each GROUP is a table of cases; each case runs in a fresh folder and checks labgen's exit
status, its messages and what it left on disk. Exit status: 0 all cases passed, 1 a case
failed, 77 the group cannot run here (the reason is printed).
"""

import argparse
import csv
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DEADLINE, GroupSkipped, Process, check, file_size_limit_of,  # noqa: E402
                     run_cases)

MIB = 1 << 20
YEAR = "2026"
OLD_YEAR = "2000"  # lab1 of 2000 differs from lab1 of 2026 in every file


class Case:
    """One case in a fresh folder `self.dir`."""

    def __init__(self, args):
        self.labgen = args.labgen
        self.dir = tempfile.mkdtemp(prefix="labgen_failure.")

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def folder(self, name):
        os.makedirs(self.path(name), exist_ok=True)
        return self.path(name)

    def start(self, args, preexec_fn=None):
        """labgen with `args` started, its standard input empty."""
        proc = Process([self.labgen, *args], self.dir, preexec_fn=preexec_fn)
        proc.proc.stdin.close()
        return proc

    def run(self, args, preexec_fn=None):
        """(exit status, standard output, standard error) of a whole run."""
        proc = self.start(args, preexec_fn)
        status = proc.finish()
        return status, proc.out.decode(), proc.err.decode()


def contents(folder):
    """Every name in `folder` with its bytes."""
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


TEMPORARY = re.compile(r"\.labgen-[0-9]+-[0-9]+\.tmp")


def temporaries(folder):
    """labgen's temporary files in `folder`."""
    return [n for n in os.listdir(folder) if TEMPORARY.fullmatch(n)]


def expect_status(status, wanted, err):
    check(status == wanted, f"exit status {status}, expected {wanted}"
          + (f" (ended by signal {-status})" if status < 0 else "") + f"; standard error {err!r}")


def key_mismatches(folder, key):
    """The files that the CSV key names whose bytes do not have the key's SHA-256."""
    with open(key, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    check(rows, f"the key {key} holds no record")
    wrong = []
    for row in rows:
        try:
            with open(os.path.join(folder, row["file"]), "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
        except FileNotFoundError:
            digest = None
        if digest != row["sha256"]:
            wrong.append(row["file"])
    return wrong


def wait_for_temporaries(proc, folder):
    """Waits until labgen has temporary files in `folder` (it holds the folder's lock then)."""
    deadline = time.monotonic() + DEADLINE
    while not temporaries(folder):
        check(proc.proc.poll() is None, "labgen ended before it wrote anything")
        check(time.monotonic() < deadline, "labgen wrote no temporary file")
        time.sleep(0.005)


# -- groups ------------------------------------------------------------------------------------

def file_size_limit(args):
    """A file-size limit cuts a write short: 1, "File too large", the folder as it was."""
    for limit in [0, 128, 1000]:
        def run(case, limit=limit):
            out = case.folder("out")
            with open(os.path.join(out, "Lab_5_02.txt"), "wb") as f:
                f.write(b"an old file\r\n")
            before = contents(out)
            status, _, err = case.run(["lab5", "--year", YEAR, "-o", out, "--key",
                                       os.path.join(out, "k.json"), "--key-with-files", "1-3"],
                                      preexec_fn=file_size_limit_of(limit))
            expect_status(status, 1, err)
            check("File too large" in err, f"standard error {err!r}")
            check(contents(out) == before, f"the folder holds {sorted(os.listdir(out))}")
        yield f"limit {limit} bytes: 1, the old file kept, no temporary file", run


BATCH = 4000  # variants of a batch that runs for about a second


def batch(folder, key=None, first=1, last=BATCH, year=YEAR):
    """A lab1 batch, its files of full names (none shared); its key, if any, may lie among
    the files, where the batch's commit puts it last."""
    args = ["lab1", "--year", year, "--full-names", "-o", folder]
    if key:
        args += ["--key", key, "--key-with-files"]
    return args + [f"{first}-{last}"]


def concurrent_batches(args):
    """A second batch into a folder that a running batch holds: refused at once, nothing changed.

    In the last case two identical batches start together, three times: whatever order they
    take, the key afterwards matches every file.
    """
    rows = [
        ("into the same folder with the same key", "out", "out/key.csv"),
        ("into another folder, its key beside the running batch's", "other", "out/key2.csv"),
        ("into the same folder by another path, without a key", "other/../out", None),
    ]
    for what, folder, key in rows:
        def run(case, folder=folder, key=key):
            out = case.folder("out")
            case.folder("other")
            first = case.start(batch(out, os.path.join(out, "key.csv")))
            wait_for_temporaries(first, out)
            other_before = contents(case.path("other"))
            status, _, err = case.run(batch(case.path(folder), key and case.path(key),
                                            1, 50))
            expect_status(status, 1, err)
            check("another labgen run is writing into the folder" in err, f"message {err!r}")
            check(contents(case.path("other")) == other_before, "the refused run wrote")
            status = first.finish()
            expect_status(status, 0, first.err.decode())
            check(not temporaries(out), "temporary files left")
            wrong = key_mismatches(out, os.path.join(out, "key.csv"))
            check(not wrong, f"{len(wrong)} files do not match the key, such as {wrong[:3]}")
            check(len(os.listdir(out)) == BATCH + 2, f"{len(os.listdir(out))} names in the folder")
        yield f"{what}: refused, the first batch whole", run

    def together(case):
        out = case.folder("out")
        key = os.path.join(out, "key.csv")
        for attempt in range(3):
            runs = [case.start(batch(out, key, 1, BATCH // 2)) for _ in range(2)]
            statuses = [r.finish() for r in runs]
            errs = [r.err.decode() for r in runs]
            check(0 in statuses, f"attempt {attempt}: no run succeeded: {statuses} {errs}")
            for status, err in zip(statuses, errs):
                check(status == 0 or (status == 1 and "another labgen run" in err),
                      f"attempt {attempt}: exit status {status}: {err!r}")
            wrong = key_mismatches(out, key)
            check(not wrong, f"attempt {attempt}: {len(wrong)} files do not match the key")
            check(not temporaries(out), f"attempt {attempt}: temporary files left")
    yield "two batches started together, three times: the key matches every file", together


def killed_batch(args):
    """SIGKILL in mid-batch, then a second run into the folder.

    The folder holds an older class (files and key of 2000). Whenever the kill lands, each file
    is the old one or the new one, whole, and a new key is there only beside all the new files;
    the temporary files that the kill left are gone after the next run, which removes nothing
    else.
    """
    refs = {}

    def references(case):
        if not refs:
            for year in [OLD_YEAR, YEAR]:
                folder = case.folder(f"ref{year}")
                status, _, err = case.run(batch(folder, os.path.join(folder, "key.csv"),
                                                year=year))
                expect_status(status, 0, err)
                refs[year] = contents(folder)
        return refs

    def kill_while_generating(proc, out):
        wait_for_temporaries(proc, out)

    def kill_at_the_renames(proc, out):
        # The files are renamed in the order of their variants: kill when the first one is.
        first = os.path.join(out, "Lab_1_1.txt")
        old = os.stat(first).st_ino
        deadline = time.monotonic() + DEADLINE
        while os.stat(first).st_ino == old and proc.proc.poll() is None:
            check(time.monotonic() < deadline, "labgen renamed nothing")

    rows = [("while the files are generated", kill_while_generating, True),
            ("as the renames begin", kill_at_the_renames, False)]
    for what, wait, must_leave in rows:
        def run(case, wait=wait, must_leave=must_leave):
            refs = references(case)
            out = case.folder("out")
            for name, data in refs[OLD_YEAR].items():
                with open(os.path.join(out, name), "wb") as f:
                    f.write(data)
            planted = {".labgen-notes.tmp": b"mine", ".labgen-1-2.tmp.bak": b"mine too"}
            for name, data in planted.items():
                with open(os.path.join(out, name), "wb") as f:
                    f.write(data)
            proc = case.start(batch(out, os.path.join(out, "key.csv")))
            wait(proc, out)
            proc.proc.kill()
            proc.finish()
            left = temporaries(out)
            check(left or not must_leave, "the kill left no temporary file to remove")
            files = {n: d for n, d in contents(out).items() if n not in left and n not in planted}
            check(set(files) == set(refs[YEAR]), f"names {sorted(set(files) ^ set(refs[YEAR]))}")
            mixed = [n for n, d in files.items() if d not in (refs[OLD_YEAR][n], refs[YEAR][n])]
            check(not mixed, f"{len(mixed)} files neither old nor new, such as {mixed[:3]}")
            if os.environ.get("LABGEN_FAILURES_TELL"):
                new = sum(d == refs[YEAR][n] != refs[OLD_YEAR][n] for n, d in files.items())
                print(f"      killed with {len(left)} temporary files and {new} new files")
            if files["key.csv"] == refs[YEAR]["key.csv"]:
                old = [n for n, d in files.items() if d != refs[YEAR][n]]
                check(not old, f"a new key beside {len(old)} old files, such as {old[:3]}")
            status, _, err = case.run(["lab1", "--year", YEAR, "-o", out, "7"])
            expect_status(status, 0, err)
            check(not temporaries(out), f"{len(temporaries(out))} temporary files still there")
            for name, data in planted.items():
                with open(os.path.join(out, name), "rb") as f:
                    check(f.read() == data, f"{name} was touched")
        yield f"killed {what}: each file old or new, no temporary file after the next run", run


def run_measured(argv, cwd, preexec_fn):
    """(exit status, standard output, standard error, peak memory in KiB) of one process."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                preexec_fn=preexec_fn)
        timer = threading.Timer(DEADLINE, proc.kill)
        timer.start()
        try:
            _, wait_status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(wait_status)
        check(proc.returncode != -signal.SIGKILL, "labgen hung")
        out.seek(0)
        err.seek(0)
        return proc.returncode, out.read(), err.read(), usage.ru_maxrss


ROSTER_BOUND = 4 * MIB  # labgen/data_file.h
KEY_BOUND = 256 * MIB


def unbounded_input(args):
    """Endless or huge input, read in memory of a bound.

    verify says "written by no variant" (1); a roster or a key of --unlike longer than its
    bound is refused (1) naming the file and the bound, and nothing is written. A roster and a
    key of exactly their bound's length are still read.
    """
    def endless_writer(path):
        def write():
            try:
                with open(path, "wb") as f:
                    while True:
                        f.write(b"1\t2\t3\r\n" * 4096)
            except (BrokenPipeError, OSError):
                pass
        thread = threading.Thread(target=write, daemon=True)
        thread.start()
        return thread

    def sized(size):
        def make(case):
            path = case.path("huge")
            with open(path, "wb") as f:
                f.truncate(size)
            return path
        return make

    def twice(case):
        status, _, err = case.run(["lab5", "--year", YEAR, "-o", case.dir, "1"])
        expect_status(status, 0, err)
        path = case.path("Lab_5_01.txt")
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "ab") as f:
            f.write(data)
        return path

    def fifo(case):
        path = case.path("pipe")
        os.mkfifo(path)
        endless_writer(path)
        return path

    def padded(kind, bound):
        """A real roster or key of `bound` bytes: blank lines after it, or for a CSV key one
        line of the old form's "#" notes before it."""
        def make(case):
            path = case.path(f"input.{kind}")
            if kind == "roster":
                data = b"student\nAnna\nBen\n"
            else:
                key = case.path(f"old-key.{kind}")
                status, _, err = case.run(["lab5", "--year", YEAR, "-o", case.path("old"),
                                           "--key", key, "1-3"])
                expect_status(status, 0, err)
                with open(key, "rb") as f:
                    data = f.read()
            with open(path, "wb") as f:
                if kind == "csv":
                    f.write(b"#" + b" " * (bound - len(data) - 2) + b"\n" + data)
                else:
                    f.write(data + b"\n" * (bound - len(data)))
            check(os.path.getsize(path) == bound, f"{path} is not {bound} bytes long")
            return path
        return make

    def verify(case, path):
        return ["verify", "--year", YEAR, path]

    def roster(case, path):
        return ["lab5", "--year", YEAR, "-o", case.path("out"), "--roster", path]

    def unlike(case, path):
        return ["lab5", "--year", YEAR, "-o", case.path("out"), "--unlike", path, "--count", "2"]

    def no_variant(case, status, out, err, path):
        expect_status(status, 1, err)
        check(b"written by no variant" in out, f"standard output {out!r}")

    def refused(what, bound):
        def expect(case, status, out, err, path):
            expect_status(status, 1, err)
            wanted = (f"labgen: cannot read the {what} '{path}': longer than {bound // MIB} MiB"
                      .encode())
            check(err.startswith(wanted), f"standard error {err!r}")
            if os.path.isdir(case.path("out")):
                check(not os.listdir(case.path("out")), "the refused run wrote")
        return expect

    def written(names):
        def expect(case, status, out, err, path):
            expect_status(status, 0, err)
            check(sorted(os.listdir(case.path("out"))) == names,
                  f"the output folder holds {sorted(os.listdir(case.path('out')))}")
        return expect

    sources = [("/dev/zero", lambda case: "/dev/zero"),
               ("/dev/urandom", lambda case: "/dev/urandom"),
               ("a sparse file of 1 GiB", sized(1 << 30)),
               ("a named pipe fed without end", fifo)]
    rows = [("verify", verify, what, make, no_variant, 0) for what, make in sources]
    rows.append(("verify", verify, "a program's file twice over", twice, no_variant, 0))
    for option, what_file, command, bound in [("--roster", "roster", roster, ROSTER_BOUND),
                                              ("--unlike", "key", unlike, KEY_BOUND)]:
        rows += [(option, command, what, make, refused(what_file, bound), bound)
                 for what, make in sources]
        rows.append((option, command, "a file one byte past the bound", sized(bound + 1),
                     refused(what_file, bound), bound))
    rows.append(("--roster", roster, "a roster of the bound's length", padded("roster", ROSTER_BOUND),
                 written(["Anna", "Ben"]), ROSTER_BOUND))
    for kind in ["json", "csv"]:
        rows.append(("--unlike", unlike, f"a {kind} key of the bound's length",
                     padded(kind, KEY_BOUND), written(["Lab_5_04.txt", "Lab_5_05.txt"]), KEY_BOUND))
    asan = b"__asan_init" in open(args.labgen, "rb").read()
    for option, command, what, make, expect, bound in rows:
        def run(case, command=command, make=make, expect=expect, bound=bound):
            path = make(case)
            room = 512 * MIB + 2 * bound  # the bound's bytes and a key's parse of them

            def limited():
                if not asan:  # the address sanitizer needs its address space unbounded
                    resource.setrlimit(resource.RLIMIT_AS, (room, room))
            status, out, err, peak = run_measured([args.labgen, *command(case, path)],
                                                  case.dir, limited)
            expect(case, status, out, err, path)
            # The address sanitizer keeps freed memory aside (up to 256 MiB of it) and adds its
            # shadow of what the process touched: the bound three times there. An unbounded
            # read of an endless source still passes that by gigabytes.
            most = 256 * MIB + (3 if asan else 1) * bound
            check(peak < most // 1024, f"peak memory {peak} KiB")
        yield f"{option}, {what}", run


def wait_until_sleeping(pid):
    """Waits until the process sleeps (blocked in a system call), and a little longer."""
    deadline = time.monotonic() + DEADLINE
    while True:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state == "S":
            time.sleep(0.2)
            return
        check(time.monotonic() < deadline, f"the process is in state {state}")
        time.sleep(0.01)


def interrupted_reads(args):
    """A read that waits for a named pipe, ended by a signal: 130 and "interrupted".

    verify reads the file it is asked about, a batch its roster or the key of --unlike; the
    pipe has no writer (the open waits) or one that writes nothing (the read waits).
    """
    def verify(case, pipe):
        return ["verify", "--year", YEAR, pipe]

    def roster(case, pipe):
        return ["lab5", "--year", YEAR, "-o", case.folder("out"), "--roster", pipe]

    def unlike(case, pipe):
        return ["lab5", "--year", YEAR, "-o", case.folder("out"), "--unlike", pipe, "1-3"]

    rows = [("verify", verify, signal.SIGTERM, False), ("verify", verify, signal.SIGINT, False),
            ("verify", verify, signal.SIGHUP, False), ("verify", verify, signal.SIGTERM, True),
            ("a roster", roster, signal.SIGTERM, False), ("a roster", roster, signal.SIGINT, True),
            ("an --unlike key", unlike, signal.SIGTERM, False),
            ("an --unlike key", unlike, signal.SIGTERM, True)]
    for what, command, number, writer in rows:
        def run(case, command=command, number=number, writer=writer):
            path = case.path("pipe")
            os.mkfifo(path)
            held = []
            if writer:  # a writer that opens the pipe and writes nothing: labgen waits in read
                threading.Thread(target=lambda: held.append(open(path, "wb")), daemon=True).start()
            proc = case.start(command(case, path))
            wait_until_sleeping(proc.pid)
            os.kill(proc.pid, number)
            status = proc.finish()
            for f in held:
                f.close()
            expect_status(status, 130, proc.err)
            check(proc.err.startswith(b"labgen: interrupted"), f"standard error {proc.err!r}")
            check(proc.out == b"", f"standard output {proc.out!r}")
            if os.path.isdir(case.path("out")):
                check(not os.listdir(case.path("out")), "the batch wrote")
        where = "the read, a writer silent" if writer else "the open, no writer"
        yield f"{what}, {signal.Signals(number).name} in {where}: 130, interrupted", run


def standard_output(args):
    """Output that cannot reach standard output: 1 and a message on standard error.

    A run with nothing to say on standard output does not fail for it.
    """
    def full():
        return open("/dev/full", "wb")

    def closed():
        return None

    def found_file(case):
        status, _, err = case.run(["lab5", "--year", YEAR, "-o", case.dir, "1"])
        expect_status(status, 0, err)
        return ["verify", "--year", YEAR, "Lab_5_01.txt"]

    def no_table(case):
        with open(case.path("notes.txt"), "wb") as f:
            f.write(b"not a table\r\n")
        return ["verify", "--year", YEAR, "notes.txt"]

    rows = [("--help", lambda case: ["--help"], full, 1),
            ("--version", lambda case: ["--version"], full, 1),
            ("--help", lambda case: ["--help"], closed, 1),
            ("--version", lambda case: ["--version"], closed, 1),
            ("verify of a found file", found_file, full, 1),
            ("verify of a file that is no table", no_table, closed, 1),
            ("a batch", lambda case: ["lab67", "--year", YEAR, "-o", case.dir, "1-3"], full, 0),
            ("a batch", lambda case: ["lab67", "--year", YEAR, "-o", case.dir, "1-3"], closed, 0)]
    for what, command, stdout, wanted in rows:
        def run(case, command=command, stdout=stdout, wanted=wanted):
            argv = [args.labgen, *command(case)]
            target = stdout()
            proc = subprocess.Popen(argv, cwd=case.dir, stdin=subprocess.DEVNULL,
                                    stdout=target or subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    preexec_fn=None if target else lambda: os.close(1))
            if target:
                target.close()
            _, err = proc.communicate(timeout=DEADLINE)
            expect_status(proc.returncode, wanted, err)
            if wanted:
                check(err.startswith(b"labgen: cannot write to standard output: "),
                      f"standard error {err!r}")
            else:
                check(err == b"", f"standard error {err!r}")
        where = "the full device" if stdout is full else "closed"
        yield f"{what}, standard output {where}: {wanted}", run


def roster_file(case, names, name="roster.csv", header="student"):
    """A roster of `names` (a list of names or of (name, variant) pairs) in the case's folder."""
    path = case.path(name)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(header + "\n")
        for entry in names:
            f.write((f"{entry[0]},{entry[1]}" if isinstance(entry, tuple) else entry) + "\n")
    return path


def tree(folder):
    """Every path under `folder`, links as links, relative to it."""
    found = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(found)


def student_keys_match(out, key):
    """The students of the key whose files in their folders do not have the key's SHA-256."""
    with open(key, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    wrong = []
    for row in rows:
        try:
            with open(os.path.join(out, row["student"], row["file"]), "rb") as f:
                ok = hashlib.sha256(f.read()).hexdigest() == row["sha256"]
        except FileNotFoundError:
            ok = False
        if not ok:
            wrong.append(row["student"])
    return rows, wrong


def student_folders(args):
    """Students' folders that are links, files or one folder under two names; a class larger
    than the limit of open files; a refused class takes back the folders it made."""
    def setup_alias(case):
        os.makedirs(case.path("class", "Boris"))
        os.symlink("Boris", case.path("class", "Anna"))

    def setup_outside(case):
        os.makedirs(case.path("class"))
        os.makedirs(case.path("elsewhere"))
        with open(case.path("elsewhere", "Lab_1_10.txt"), "wb") as f:
            f.write(b"not to be replaced\r\n")
        os.symlink("../elsewhere", case.path("class", "Anna"))

    def setup_file(case):
        os.makedirs(case.path("class"))
        with open(case.path("class", "Anna"), "wb") as f:
            f.write(b"a file\r\n")

    rows = [
        ("a student's folder a link to another's", setup_alias,
         "rows 2 and 3: 'Anna' and 'Boris' would be one folder: 'class/Anna' is a link"),
        ("a student's folder a link out of the class", setup_outside,
         "row 2: 'class/Anna' is a link, not a folder of its own inside 'class'"),
        ("a student's folder a file", setup_file, "row 2: 'class/Anna' is a file, not a folder"),
    ]
    for what, setup, message in rows:
        def run(case, setup=setup, message=message):
            setup(case)
            roster = roster_file(case, [("Anna", 10), ("Boris", 100), ("Carl", 11)], header="student,variant")
            before = tree(case.dir)
            status, _, err = case.run(["lab1", "--year", YEAR, "-o", "class", "--roster", roster,
                                       "--key", "key.csv"])
            expect_status(status, 1, err)
            check(message in err and "nothing was written" in err, f"standard error {err!r}")
            check(tree(case.dir) == before, f"the folders changed: {tree(case.dir)}")
            if os.path.isdir(case.path("elsewhere")):
                with open(case.path("elsewhere", "Lab_1_10.txt"), "rb") as f:
                    check(f.read() == b"not to be replaced\r\n", "the file outside was replaced")
        yield f"{what}: refused, nothing written", run

    def taken_back(case):
        # The third student's folder is a file: the folders made for the first two, and the
        # class folder, go again.
        roster = roster_file(case, ["Anna", "Boris", "Carl"])
        os.makedirs(case.path("old", "class"))
        os.symlink(case.path("old", "class"), case.path("class"))
        with open(case.path("old", "class", "Carl"), "wb") as f:
            f.write(b"")
        status, _, err = case.run(["lab1", "--year", YEAR, "-o", "class", "--roster", roster])
        expect_status(status, 1, err)
        check(tree(case.path("old")) == ["class", "class/Carl"], f"left {tree(case.path('old'))}")
    yield "a class refused at its third student: the folders made for the others taken back", taken_back

    def class_then_student(case):
        # A class batch holds its folder; a run into one student's folder waits for nothing and
        # is refused, and the class comes out whole.
        roster = roster_file(case, [f"S{i:04d}" for i in range(BATCH)])
        first = case.start(["lab1", "--year", YEAR, "-o", "class", "--roster", roster,
                            "--key", "key.csv"])
        deadline = time.monotonic() + DEADLINE
        while not os.path.isdir(case.path("class", "S0000")):
            check(first.proc.poll() is None and time.monotonic() < deadline,
                  "labgen made no student's folder")
            time.sleep(0.005)
        wait_for_temporaries(first, case.path("class", "S0000"))
        status, _, err = case.run(["lab1", "--year", YEAR, "-o", case.path("class", "S0001"), "7"])
        expect_status(status, 1, err)
        check("another labgen run is writing into the folder that holds" in err, f"message {err!r}")
        expect_status(first.finish(), 0, first.err.decode())
        rows, wrong = student_keys_match(case.path("class"), case.path("key.csv"))
        check(len(rows) == BATCH and not wrong, f"{len(wrong)} students' files do not match")
        check(os.listdir(case.path("class", "S0001")) == ["Lab_1_02.txt"], "the refused run wrote")
    yield "a run into a student's folder while the class is written: refused", class_then_student

    def student_then_class(case):
        # The first run's key beside the class: a folder written, not a class.
        os.makedirs(case.path("class", "Anna"))
        first = case.start(batch(case.path("class", "Anna"), case.path("key1.csv")))
        wait_for_temporaries(first, case.path("class", "Anna"))
        roster = roster_file(case, ["Boris", "Anna", "Carl"])
        status, _, err = case.run(["lab1", "--year", YEAR, "-o", "class", "--roster", roster])
        expect_status(status, 1, err)
        check("another labgen run is writing into the folder" in err and "Anna" in err,
              f"message {err!r}")
        check(sorted(os.listdir(case.path("class"))) == ["Anna"], "the refused run left folders")
        expect_status(first.finish(), 0, first.err.decode())
        check(not key_mismatches(case.path("class", "Anna"), case.path("key1.csv")),
              "the first run's files do not match its key")
    yield "a class whose student's folder another run writes: refused", student_then_class

    def class_beside_a_key(case):
        # A run whose key lies in the folder that holds another run's class is no class.
        first = case.start(batch(case.folder("other"), case.path("key1.csv")))
        wait_for_temporaries(first, case.path("other"))
        roster = roster_file(case, ["Anna", "Boris"])
        status, _, err = case.run(["lab1", "--year", YEAR, "-o", "class", "--roster", roster])
        expect_status(status, 0, err)
        expect_status(first.finish(), 0, first.err.decode())
        check(tree(case.path("class")) == ["Anna", "Anna/Lab_1_01.txt", "Boris",
                                           "Boris/Lab_1_02.txt"], f"{tree(case.path('class'))}")
    yield "a class beside a running batch whose key is in the same folder: both written", class_beside_a_key

    # Every variant on a plain build; a slower build (the sanitizers' runs take several times
    # as long) writes 4,096 students under 256 open files, still many more than it may open.
    slow = float(os.environ.get("LAB_TEST_TIME_SCALE", "1") or 1) > 1
    students, open_files = (4096, 256) if slow else (65536, 1024)

    def large_class(case):
        # One student a variant: variant 0 by name, the rest from 1 up.
        names = ["Студент 00000,0"] + [f"Студент {i:05d}," for i in range(1, students)]
        roster = roster_file(case, names, header="ФИО,вариант")

        def few_files():
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        status, _, err = case.run(["lab5", "--year", YEAR, "-o", "class", "--roster", roster,
                                   "--key", "key.csv"], preexec_fn=few_files)
        expect_status(status, 0, err)
        rows, wrong = student_keys_match(case.path("class"), case.path("key.csv"))
        check(len(rows) == students and len(os.listdir(case.path("class"))) == students,
              f"{len(rows)} key rows, {len(os.listdir(case.path('class')))} folders")
        check(not wrong, f"{len(wrong)} students' files do not match the key, such as {wrong[:3]}")
        check(sorted(int(r["variant"]) for r in rows) == list(range(students)), "variants")
    yield (f"{students:,} students under a limit of {open_files:,} open files: every file and "
           "the key"), large_class


def mounted_folders(args):
    """Folders that the disk makes one: a bind mount, and a file system that ignores case (a
    FAT image through FUSE). Needs root's mount and fusefat with mkfs.vfat (dosfstools)."""
    if os.geteuid() != 0:
        raise GroupSkipped("mounts need root")
    for tool in ["fusefat", "mkfs.vfat", "fusermount"]:
        if shutil.which(tool) is None:
            raise GroupSkipped(f"no {tool} (Debian's fusefat and dosfstools)")

    def bind_alias(case):
        os.makedirs(case.path("class", "Boris"))
        os.makedirs(case.path("class", "Anna"))
        mounted = subprocess.run(["mount", "--bind", case.path("class", "Boris"),
                                  case.path("class", "Anna")], capture_output=True)
        if mounted.returncode != 0:
            raise GroupSkipped(f"mount --bind refused: {mounted.stderr.decode().strip()}")
        try:
            roster = roster_file(case, [("Anna", 10), ("Boris", 100)], header="student,variant")
            status, _, err = case.run(["lab1", "--year", YEAR, "-o", "class", "--roster", roster,
                                       "--key", "key.csv"])
            expect_status(status, 1, err)
            check("rows 2 and 3: 'Anna' and 'Boris' are one folder on this disk" in err,
                  f"standard error {err!r}")
            check(not os.listdir(case.path("class", "Boris")) and
                  not os.path.exists(case.path("key.csv")), "the refused run wrote")
        finally:
            subprocess.run(["umount", case.path("class", "Anna")], check=False)
    yield "one folder under two names by a bind mount: refused with both rows", bind_alias

    def fat(case):
        image = case.path("fat.img")
        with open(image, "wb") as f:
            f.truncate(32 * MIB)
        subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
        disk = case.folder("disk")
        mounted = subprocess.run(["fusefat", "-o", "rw+", image, disk], capture_output=True)
        if mounted.returncode != 0:
            raise GroupSkipped(f"fusefat refused: {mounted.stderr.decode().strip()}")
        try:
            os.makedirs(os.path.join(disk, "class", "ANNA"))
            check(os.path.isdir(os.path.join(disk, "class", "anna")), "the FAT mount keeps case")
            for names, message in [(["Anna", "ANNA"], "rows 2 and 3: 'Anna' and 'ANNA' would be one folder"),
                                   (["Boris", "Anna", "bORIS"], "rows 2 and 4: 'Boris' and 'bORIS'")]:
                roster = roster_file(case, names)
                status, _, err = case.run(["lab1", "--year", YEAR, "-o", os.path.join(disk, "class"),
                                           "--roster", roster, "--key", "key.csv"])
                expect_status(status, 2, err)
                check(message in err, f"standard error {err!r}")
                check(tree(disk) == ["class", "class/ANNA"], f"the refused run wrote {tree(disk)}")
            # A class that the case-blind disk takes: the existing ANNA is Anna's folder.
            roster = roster_file(case, ["Anna", "Boris"])
            status, _, err = case.run(["lab1", "--year", YEAR, "-o", os.path.join(disk, "class"),
                                       "--roster", roster, "--key", "key.csv"])
            expect_status(status, 0, err)
            rows, wrong = student_keys_match(os.path.join(disk, "class"), case.path("key.csv"))
            check(len(rows) == 2 and not wrong, f"key rows {rows}, wrong {wrong}")
        finally:
            subprocess.run(["fusermount", "-u", disk], check=False)
    yield "a FAT disk that ignores case: Anna and ANNA refused, a class written", fat


def folder_race(args):
    """Two runs at once into a folder that does not exist yet, 100 times: one run writes the
    folder's file whole, the other is refused, and the folder is never taken from the winner."""
    def run(case):
        status, _, err = case.run(["lab5", "--year", YEAR, "-o", "solo", "65535"])
        expect_status(status, 0, err)
        with open(case.path("solo", "Lab_5_65.txt"), "rb") as f:
            reference = f.read()
        # A hundred pairs on a plain build; a slower build (the sanitizers' runs take several
        # times as long) races fewer, which still shows its own faults within the deadline.
        pairs = 100 if float(os.environ.get("LAB_TEST_TIME_SCALE", "1") or 1) <= 1 else 20
        at_once = 4  # pairs running together, so that the group ends in seconds
        failures = []
        for first in range(0, pairs, at_once):
            started = []
            for pair in range(first, min(first + at_once, pairs)):
                folder = f"fresh{pair}"
                started.append((folder, [case.start(["lab5", "--year", YEAR, "-o", folder, "65535"])
                                         for _ in range(2)]))
            for folder, runs in started:
                statuses = [r.finish() for r in runs]
                errs = [r.err.decode() for r in runs]
                try:
                    with open(case.path(folder, "Lab_5_65.txt"), "rb") as f:
                        whole = f.read() == reference
                except FileNotFoundError:
                    whole = False
                losers_told = all(s == 0 or "another labgen run is writing" in e
                                  for s, e in zip(statuses, errs))
                if sorted(statuses) != [0, 1] or not whole or not losers_told:
                    failures.append(f"{folder}: {statuses} {errs}")
        check(not failures, f"{len(failures)} of {pairs} pairs went wrong, such as {failures[:2]}")
    yield "racing pairs into a missing folder: each one success and its file whole", run


def broken_keys(args):
    """A key of --unlike that was cut short or damaged is refused with its line (2), and
    nothing is written; the whole key is still read."""
    keys = {}

    def key_of(case, kind):
        if kind not in keys:
            path = case.path(f"key25.{kind}")
            status, _, err = case.run(["lab5", "--year", "2025", "-o", case.path("old"),
                                       "--key", path, "1-30"])
            expect_status(status, 0, err)
            with open(path, "rb") as f:
                keys[kind] = f.read()
        return keys[kind]

    def cut(n):
        return lambda data: data[:n]

    def damaged(old, new):
        return lambda data: data.replace(old, new, 1)

    rows = [("csv", "cut inside a row", cut(3000), "fields, but the key's columns are"),
            ("csv", "cut inside the header", cut(100), "line 1: the key ends inside this record"),
            ("csv", "cut inside its last field", lambda data: data[:-3],
             "the key ends inside this record"),
            ("csv", "a row with a field too many", damaged(b",TRUE\n", b",TRUE,1\n"), "more than 44 fields"),
            ("csv", "a variant that is no number", damaged(b"\n2,2025,", b"\nx,2025,"),
             "line 3: a variant that is not 0 to 65535"),
            # Cut after a comma of the first record, wherever the conventions before it end.
            ("json", "cut inside a record",
             lambda data: data[:data.index(b', "year"', data.index(b'"variants"')) + 1],
             "the key ends before its JSON is closed"),
            ("json", "cut before its last brace", lambda data: data[:-2],
             "the key ends before its JSON is closed"),
            ("json", "a sha256 cut short", damaged(b'"sha256": "0f667fef', b'"sha256": "0f6'),
             "a sha256 that is not 64 hexadecimal digits"),
            ("json", "a comma missing", damaged(b'", "sha256"', b'" "sha256"'), "expected")]
    for kind, what, change, message in rows:
        def run(case, kind=kind, change=change, message=message):
            data = change(key_of(case, kind))
            path = case.path(f"broken.{kind}")
            with open(path, "wb") as f:
                f.write(data)
            status, _, err = case.run(["lab5", "--year", "2025", "-o", case.path("new"), "--unlike",
                                       path, "--count", "30"])
            expect_status(status, 2, err)
            check(message in err and re.search(r"broken\.\w+': line \d+: ", err),
                  f"standard error {err!r}")
            check(not os.path.exists(case.path("new")), "the refused run wrote")
        yield f"a {kind} key {what}: refused with its line, nothing written", run

    for kind in ["csv", "json"]:
        def whole(case, kind=kind):
            path = case.path(f"whole.{kind}")
            with open(path, "wb") as f:
                f.write(key_of(case, kind))
            status, _, err = case.run(["lab5", "--year", "2025", "-o", case.path("new"), "--unlike",
                                       path, "--count", "3"])
            expect_status(status, 0, err)
            check(sorted(os.listdir(case.path("new"))) == ["Lab_5_31.txt", "Lab_5_32.txt",
                                                           "Lab_5_33.txt"], "files")
        yield f"the whole {kind} key read", whole


def out_of_memory(args):
    """Memory bounded by what labgen reads, and its end told when there is none left: a 50 MiB
    key of commas is refused within a small multiple of its size; under a limit of address
    space too small, labgen says "out of memory" (1) and leaves nothing; a class under ever
    smaller limits is written whole or not at all."""
    if b"__asan_init" in open(args.labgen, "rb").read():
        raise GroupSkipped("the address sanitizer needs its address space unbounded")

    def limit_of(size):
        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
        return limited

    def commas(case):
        path = case.path("commas.csv")
        with open(path, "wb") as f:
            f.write(b"," * (50 * MIB))
        return path

    def refused_in_bounds(case):
        path = commas(case)
        status, _, err, peak = run_measured(
            [args.labgen, "lab5", "-o", "out", "--unlike", path, "--count", "3"], case.dir,
            limit_of(1000000 * 1024))
        err = err.decode()
        expect_status(status, 2, err)
        check("line 1: more than 1000 fields" in err, f"standard error {err!r}")
        check(peak * 1024 < 4 * 50 * MIB + 64 * MIB, f"peak memory {peak} KiB")
        check(not os.path.exists(case.path("out")), "the refused run wrote")
    yield "a 50 MiB key of commas: refused within 4 times its size", refused_in_bounds

    def too_little(case):
        path = commas(case)
        status, _, err, _ = run_measured(
            [args.labgen, "lab5", "-o", "out", "--unlike", path, "--count", "3"], case.dir,
            limit_of(40 * MIB))
        err = err.decode()
        expect_status(status, 1, err)
        check(err == "labgen: out of memory\n", f"standard error {err!r}")
        check(not os.path.exists(case.path("out")), "the run wrote")
    yield "the same key with 40 MiB of address space: out of memory, nothing written", too_little

    def shrinking(case):
        roster = roster_file(case, [f"Студент {i}" for i in range(2000)])
        told = 0
        for mib in [1024, 400, 200, 150, 100, 60, 40, 20]:
            out = f"out{mib}"
            status, _, err, _ = run_measured(
                [args.labgen, "lab1", "--year", YEAR, "-o", out, "--roster", roster, "--key",
                 f"{out}.csv"], case.dir, limit_of(mib * MIB))
            err = err.decode()
            if status == 0:
                rows, wrong = student_keys_match(case.path(out), case.path(f"{out}.csv"))
                check(len(rows) == 2000 and not wrong, f"{mib} MiB: a false key")
                continue
            told += 1
            check(status == 1 and err == "labgen: out of memory\n",
                  f"{mib} MiB: exit status {status}, standard error {err!r}")
            check(not os.path.exists(case.path(out)) and not os.path.exists(case.path(f"{out}.csv")),
                  f"{mib} MiB: the failed run left {tree(case.dir)}")
        check(told > 0, "no limit was small enough to run out of memory")
    yield "a class under ever smaller limits: whole, or out of memory and nothing left", shrinking


def chattr_works():
    """Whether chattr +i can make a file immutable here (root, on ext4 or the like)."""
    folder = tempfile.mkdtemp(prefix="labgen_chattr.")
    probe = os.path.join(folder, "probe")
    try:
        open(probe, "wb").close()
        try:
            made = subprocess.run(["chattr", "+i", probe], capture_output=True).returncode == 0
        except FileNotFoundError:
            return False
        if made:
            subprocess.run(["chattr", "-i", probe], check=True)
        return made
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def whole_or_nothing(args):
    """A class that cannot be replaced whole is not replaced at all.

    The folder holds an older class with its key (lab1 of 2000). A file of it, or the key, that
    the system keeps from change (chattr +i) stops a new class before any file is put in
    place; a rename that fails in mid-batch (made to fail by tests/rename_fault.cpp) has the
    files already renamed put back. Either way: exit 1, a message that names the file, and the
    folder byte for byte as it was, without a temporary file. Into a fresh folder, a failed
    batch leaves no folder.
    """
    def old_class(case):
        out = case.folder("out")
        status, _, err = case.run(batch(out, os.path.join(out, "key.csv"), last=30,
                                        year=OLD_YEAR))
        expect_status(status, 0, err)
        return out

    def new_class(case, out, env=None):
        proc = Process([case.labgen, *batch(out, os.path.join(out, "key.csv"), last=30)],
                       case.dir, env=env)
        proc.proc.stdin.close()
        status = proc.finish()
        return status, proc.err.decode()

    def immutable(name):
        def run(case):
            out = old_class(case)
            before = contents(out)
            target = os.path.join(out, name)
            subprocess.run(["chattr", "+i", target], check=True)
            try:
                status, err = new_class(case, out)
            finally:
                subprocess.run(["chattr", "-i", target], check=True)
            expect_status(status, 1, err)
            check(f"cannot replace '{target}'" in err, f"standard error {err!r}")
            check(contents(out) == before, f"the folder changed: {sorted(os.listdir(out))}")
        return run

    def failing_rename(name, fresh=False):
        def run(case):
            if not args.rename_fault:
                raise GroupSkipped("no --rename-fault module given")
            out = case.path("out") if fresh else old_class(case)
            before = {} if fresh else contents(out)
            env = {"LD_PRELOAD": args.rename_fault, "LABGEN_FAIL_RENAME_ONTO": name,
                   "ASAN_OPTIONS": "verify_asan_link_order=0"}
            status, err = new_class(case, out, env)
            expect_status(status, 1, err)
            check(f"cannot write '{os.path.join(out, name)}'" in err, f"standard error {err!r}")
            if fresh:
                check(not os.path.exists(out), f"the failed batch left {out}")
            else:
                check(contents(out) == before, f"the folder changed: {sorted(os.listdir(out))}")
        return run

    if chattr_works():
        yield "a class file kept from change: refused before any rename", \
            immutable("Lab_1_17.txt")
        yield "the key kept from change: refused before any rename", immutable("key.csv")
    else:
        print("      (chattr +i does not work here, which needs root and a file system with "
              "the attribute: the immutable cases are left out)")
    yield "a rename failing in mid-batch: the files before it put back", \
        failing_rename("Lab_1_17.txt")
    yield "the key's rename failing: every file put back", failing_rename("key.csv")
    yield "a rename failing in mid-batch into a fresh folder: no folder left", \
        failing_rename("Lab_1_17.txt", fresh=True)


GROUPS = {
    "file-size-limit": file_size_limit,
    "concurrent-batches": concurrent_batches,
    "killed-batch": killed_batch,
    "unbounded-input": unbounded_input,
    "interrupted-reads": interrupted_reads,
    "standard-output": standard_output,
    "student-folders": student_folders,
    "mounted-folders": mounted_folders,
    "folder-race": folder_race,
    "broken-keys": broken_keys,
    "out-of-memory": out_of_memory,
    "whole-or-nothing": whole_or_nothing,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--labgen", required=True)
    parser.add_argument("--rename-fault", help="tests/rename_fault.cpp built as a module")
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    args.labgen = os.path.abspath(args.labgen)
    if args.rename_fault:
        args.rename_fault = os.path.abspath(args.rename_fault)

    return run_cases(args.group, GROUPS[args.group](args), lambda name: Case(args))


if __name__ == "__main__":
    sys.exit(main())
