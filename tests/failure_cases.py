#!/usr/bin/env python3
"""Runs a program of the frame as a real process against real faults of the system.

    failure_cases.py --program PATH --prefix PREFIX [--golden FILE] GROUP

Each GROUP is a table of cases; each case runs the program in a fresh folder and checks its
exit status, what it printed and what it left on disk. PREFIX is the program's file name prefix
("Lab_6-7", ...); FILE, when given, is the byte-exact file of variant 0, which does not depend
on the year. Exit status: 0 all cases passed, 1 a case failed, 77 the group cannot run here
(the reason is printed).
"""

import argparse
import fcntl
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DEADLINE, CaseFailed, GroupSkipped, Process,  # noqa: E402
                     PseudoTerminal, base_env, check, file_size_limit_of, run_cases)

PROMPT = "Введите номер варианта -> ".encode()
NO_COPROCESSOR = b"Numeric co-processor required\r\n"
REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")


class Case:
    """One run in a fresh folder; `self.dir` is where the program runs."""

    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.top = tempfile.mkdtemp(prefix="failure_case.")
        self.dir = os.path.join(self.top, "run")
        os.mkdir(self.dir)

    def close(self):
        for root, dirs, _ in os.walk(self.top):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.top, ignore_errors=True)

    def file_name(self, variant):
        """The file of a variant from 0 to 9, whose text is its two digits."""
        return f"{self.args.prefix}{variant:02d}.txt"

    def start(self, env=None, program=None, cwd=None, **popen):
        return Process([program or self.args.program], cwd or self.dir, env, **popen)

    def run(self, data, env=None, **popen):
        """Runs the program with `data` on standard input: (exit status, stdout, stderr)."""
        proc = self.start(env, **popen)
        proc.send(data)
        status = proc.finish()
        return status, proc.out, proc.err

    def listing(self, folder=None):
        return sorted(os.listdir(folder or self.dir))

    def expect_report(self, status, out, number, before=PROMPT):
        check(status == number, f"exit status {status}, expected {number}; output {out!r}")
        match = REPORT.fullmatch(out[len(before):])
        check(out.startswith(before) and match is not None,
              f"standard output {out!r} is not {before!r} and one report")
        check(int(match.group(1)) == number, f"the report names {match.group(1)!r}")

    def expect_only(self, names, folder=None):
        check(self.listing(folder) == sorted(names),
              f"the folder holds {self.listing(folder)}, expected {sorted(names)}")


_references = {}


def reference(args, variant):
    """The file of `variant` from a clean run (variant 0 checked against the golden file)."""
    if variant not in _references:
        case = Case(args, f"reference {variant}")
        try:
            status, out, err = case.run(f"{variant}\n".encode())
            name = case.file_name(variant)
            if status != 0 or case.listing() != [name]:
                sys.exit(f"reference run of variant {variant} failed: status {status}, "
                         f"output {out!r} {err!r}, folder {case.listing()}")
            with open(os.path.join(case.dir, name), "rb") as f:
                data = f.read()
        finally:
            case.close()
        if variant == 0 and args.golden:
            with open(args.golden, "rb") as f:
                if f.read() != data:
                    sys.exit(f"variant 0 differs from {args.golden}")
        _references[variant] = data
    return _references[variant]


def expect_variant_file(case, variant, status, out, folder=None):
    check(status == 0, f"exit status {status}, expected 0; output {out!r}")
    name = case.file_name(variant)
    case.expect_only([name], folder)
    with open(os.path.join(folder or case.dir, name), "rb") as f:
        check(f.read() == reference(case.args, variant), f"{name} is not variant {variant}'s")


def read_file(case, name):
    with open(os.path.join(case.dir, name), "rb") as f:
        return f.read()


# -- groups ------------------------------------------------------------------------------------

def coprocessor_variable(args):
    """The variable "87": absent hardware for any value not beginning with Y or y."""
    absent = ["", "n", "1", " y", "Ja"]
    present = ["y", "Y", "yes", "Y87"]
    for value in absent:
        def run(case, value=value):
            status, out, _ = case.run(b"0\n", env={"87": value})
            check(status == 255, f"exit status {status}, expected 255")
            check(out == NO_COPROCESSOR, f"standard output {out!r}: not the message alone")
            case.expect_only([])
        yield f"87={value!r}: message before any prompt, 255, no file", run
    for value in present:
        def run(case, value=value):
            status, out, _ = case.run(b"0\n", env={"87": value})
            check(out == PROMPT, f"standard output {out!r}")
            expect_variant_file(case, 0, status, out)
        yield f"87={value!r}: a normal run", run


def bad_variant(args):
    """Text that is out of range (201) or not an integer (106): the report and no file."""
    rows = [
        (b"65536\n", 201), (b"-1\n", 201), (b"2147483647\n", 201), (b"-2147483648\n", 201),
        (b"$10000\n", 201), (b"$FFFFFFFF\n", 201), (b"-$1\n", 201), (b"70000 0\n", 201),
        (b"abc\n", 106), (b"4294967296\n", 106), (b"2147483648\n", 106),
        (b"-2147483649\n", 106), (b"$100000000\n", 106), (b"7abc\n", 106), (b"-\n", 106),
        (b"+\n", 106), (b"$\n", 106), (b"+-1\n", 106), (b"0x10\n", 106), (b"1e3\n", 106),
        (b"1.0\n", 106), (b"\n\n \t \n", 106), (b"", 106),
    ]
    for data, number in rows:
        def run(case, data=data, number=number):
            status, out, _ = case.run(data)
            case.expect_report(status, out, number)
            case.expect_only([])
        yield f"{data!r}: {number}, no file", run


MIB = 1 << 20


def peak_memory_kib(pid):
    """The peak resident memory of the running program since it started (VmHWM)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    raise CaseFailed("the program ended before its memory could be measured")


def wait_until_read(proc):
    """Waits until the program has read everything written to its standard input."""
    deadline = time.monotonic() + DEADLINE
    while True:
        pending = fcntl.ioctl(proc.proc.stdin.fileno(), termios.FIONREAD, b"\0\0\0\0")
        if int.from_bytes(pending, sys.byteorder) == 0:
            return
        check(time.monotonic() < deadline, "the program stopped reading its input")
        time.sleep(0.01)


def hostile_input(args):
    """Long lines, NUL, CP866 and UTF-8 bytes, 33-character tokens, no line end at the end.

    Each case gives either the right variant or 106, never a crash. A case with a tail sends
    its 16 MiB head first and, while the program waits for the rest, checks that its peak
    memory has not grown by anything near the size of what it read.
    """
    big = 16 * MIB
    rows = [
        ("16 MiB of blanks before the number", b" " * big, b"0\n", 0),
        ("16 MiB of text after the number", b"0 " + b"x" * big, b"\n", 0),
        ("16 MiB of zeros: the first 32 are the token", b"0" * big, b"\n", 0),
        ("16 MiB of NUL bytes before the number", b"\0" * big, b"5\n", 5),
        ("16 MiB of empty lines before the number", b"\r\n" * (big // 2), b"3\n", 3),
        ("16 MiB of blanks after the number, no line end", b"4" + b" " * big, b"", 4),
        ("1 and 16 MiB of zeros", b"1" + b"0" * big + b"\n", None, 106),
        ("16 MiB of letters", b"x" * big + b"\n", None, 106),
        ("NUL ends the token", b"7\0junk\n", None, 7),
        ("a NUL alone", b"\0\n", None, 106),
        ("CP866 letters before the number", "Номер 5\n".encode("cp866"), None, 106),
        ("CP866 letters after the number", "5 Номер\n".encode("cp866"), None, 5),
        ("UTF-8 sign glued before the number", "№5\n".encode(), None, 106),
        ("UTF-8 sign glued after the number", "5№\n".encode(), None, 106),
        ("UTF-8 words after the number", "5 вариант\n".encode(), None, 5),
        ("byte FF", b"\xff\n", None, 106),
        ("DEL glued to the number", b"5\x7f\n", None, 106),
        ("a cursor key's escape sequence", b"\x1b[D5\n", None, 106),
        ("Ctrl-Z before the number", b"\x1a 1\n", None, 1),
        ("33 characters: 32 zeros, then 1", b"0" * 32 + b"1\n", None, 0),
        ("32 characters: 31 zeros, then 6", b"0" * 31 + b"6\n", None, 6),
        ("sign, 31 zeros, then 1", b"+" + b"0" * 31 + b"1\n", None, 0),
        ("$, 31 zeros, then 8", b"$" + b"0" * 31 + b"8\n", None, 0),
        ("a token that ends at the end of input", b"9", None, 9),
        ("blanks and a signed token at the end of input", b"  +2", None, 2),
        ("letters at the end of input", b"abc", None, 106),
        ("CR alone as line end", b"\r\r5\r", None, 5),
    ]
    for name, head, tail, expected in rows:
        def run(case, head=head, tail=tail, expected=expected):
            proc = case.start()
            if tail is None:
                proc.send(head)
            else:
                proc.wait_for_output(PROMPT)
                before = peak_memory_kib(proc.pid)
                proc.send(head, close=False)
                proc.writer.join()
                wait_until_read(proc)
                grown = peak_memory_kib(proc.pid) - before
                check(grown < 4 * 1024, f"peak memory grew by {grown} KiB over {before} KiB "
                      f"while reading {len(head) >> 20} MiB")
                proc.send(tail)
            status = proc.finish()
            if expected == 106:
                case.expect_report(status, proc.out, 106)
                check(proc.err.endswith(b"\n") and proc.err.count(b"\n") == 1
                      and b"65535" in proc.err, f"not one line of advice: {proc.err[:2000]!r}")
                case.expect_only([])
            else:
                check(not proc.err, f"standard error: {proc.err[:2000]!r}")
                check(proc.out == PROMPT, f"standard output {proc.out[:200]!r}")
                expect_variant_file(case, expected, status, proc.out)
        what = "106" if expected == 106 else f"variant {expected}"
        yield f"{name}: {what}{', memory bounded' if tail is not None else ''}", run


def interrupt_signal(args):
    """SIGINT while the program waits for the variant: 255, no report, no file."""
    for typed in [b"", b"12", b"  ", b"\n"]:
        def run(case, typed=typed):
            proc = case.start()
            proc.wait_for_output(PROMPT)
            proc.send(typed, close=False)
            proc.writer.join()
            os.kill(proc.pid, signal.SIGINT)
            status = proc.finish()
            check(status == 255, f"exit status {status}, expected 255; output {proc.out!r}")
            check(proc.out == PROMPT + b"^C\r\n", f"standard output {proc.out!r}")
            case.expect_only([])
        yield f"typed {typed!r}, then SIGINT: 255, ^C, no file", run


def canonical_modes(fd):
    """A terminal's usual modes: canonical input with echo, ^C raising SIGINT, CR read as
    LF, LF written as CR LF."""
    attrs = termios.tcgetattr(fd)
    attrs[0] |= termios.ICRNL
    attrs[1] |= termios.OPOST | termios.ONLCR
    attrs[3] |= (termios.ICANON | termios.ECHO | termios.ECHOE | termios.ECHOK |
                 termios.ECHOCTL | termios.ISIG)
    attrs[6][termios.VINTR] = b"\x03"
    attrs[6][termios.VERASE] = b"\x7f"
    attrs[6][termios.VKILL] = b"\x15"
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


class Terminal(PseudoTerminal):
    """The program on a fresh pseudo-terminal: its controlling terminal, in canonical mode."""

    def __init__(self, case):
        super().__init__([case.args.program], case.dir, base_env(), canonical_modes)

    def read_until(self, wanted):
        deadline = time.monotonic() + DEADLINE
        while wanted not in self.out:
            check(time.monotonic() < deadline, f"no {wanted!r} on the terminal: {self.out!r}")
            if not self.read(0.2):
                check(wanted in self.out, f"the terminal closed before {wanted!r}: {self.out!r}")

    def kill(self, why):
        self.close()
        raise CaseFailed(f"{why}; terminal {self.out!r}")

    def finish(self):
        """Reads the terminal until the program has ended; returns its exit status."""
        deadline = time.monotonic() + DEADLINE
        while self.read(0.2):
            if time.monotonic() > deadline:
                self.kill("the program hung")
        while self.poll() is None:
            if time.monotonic() > deadline:
                self.kill("the program did not end")
            time.sleep(0.01)
        os.close(self.fd)
        return self.status


def terminal_interrupt(args):
    """Ctrl-C typed on a real terminal while the line is typed: 255, no report, no file."""
    for typed in [b"", b"12"]:
        def run(case, typed=typed):
            term = Terminal(case)
            term.read_until(PROMPT)
            if typed:
                term.type(typed)
                term.read_until(PROMPT + typed)
            term.type(b"\x03")
            status = term.finish()
            check(status == 255, f"exit status {status}, expected 255; terminal {term.out!r}")
            after = term.out[term.out.index(PROMPT) + len(PROMPT) + len(typed):]
            check(b"^C" in after and b"\r\n" in after, f"no ^C and line end: {term.out!r}")
            check(b"Runtime error" not in term.out, f"a report: {term.out!r}")
            case.expect_only([])
        yield f"typed {typed!r}, then Ctrl-C: 255, no report, no file", run


def terminal_line_editing(args):
    """The terminal's own line editing delivers the edited line: the prompt once, then the file."""
    rows = [(b"8\x7f7\r", 7), (b"99\x155\r", 5), (b"\r  \r3\r", 3)]
    for keys, variant in rows:
        def run(case, keys=keys, variant=variant):
            term = Terminal(case)
            term.read_until(PROMPT)
            term.type(keys)
            status = term.finish()
            check(term.out.count(PROMPT) == 1, f"not one prompt: {term.out!r}")
            expect_variant_file(case, variant, status, term.out)
        yield f"keys {keys!r}: variant {variant}", run


def unprivileged(args):
    """As an unprivileged user: a folder it may not write, an old file it may not replace."""
    if os.geteuid() != 0:
        raise GroupSkipped("not root: the program cannot be run as another, unprivileged user")
    as_nobody = dict(user=65534, group=65534, extra_groups=[])

    def prepare(case):
        # The program is copied where the unprivileged user can run it.
        os.chmod(case.top, 0o755)
        os.chmod(case.dir, 0o755)
        program = os.path.join(case.top, "program")
        shutil.copy2(args.program, program)
        os.chmod(program, 0o755)
        return program

    def folder_not_writable(case):
        program = prepare(case)
        status, out, _ = case.run(b"0\n", program=program, **as_nobody)
        case.expect_report(status, out, 5)
        case.expect_only([])
    yield "a folder the user may not write: 5, no file", folder_not_writable

    def old_file_not_writable(case):
        program = prepare(case)
        name = case.file_name(0)
        old = b"an old file\r\n"
        with open(os.path.join(case.dir, name), "wb") as f:
            f.write(old)
        os.chmod(os.path.join(case.dir, name), 0o644)
        os.chmod(case.dir, 0o777)  # the folder is writable: only the file is refused
        status, out, _ = case.run(b"0\n", program=program, **as_nobody)
        case.expect_report(status, out, 5)
        case.expect_only([name])
        check(read_file(case, name) == old, "the old file was changed")
    yield "an old file the user may not write: 5, the file unchanged", old_file_not_writable


def folder_in_the_way(args):
    """A folder, or a link to one, under the file's name: 5, the folder and its content kept."""
    def folder_with_content(case):
        name = case.file_name(0)
        os.mkdir(os.path.join(case.dir, name))
        with open(os.path.join(case.dir, name, "inside.txt"), "wb") as f:
            f.write(b"kept\r\n")
        status, out, _ = case.run(b"0\n")
        case.expect_report(status, out, 5)
        case.expect_only([name])
        case.expect_only(["inside.txt"], os.path.join(case.dir, name))
        check(read_file(case, os.path.join(name, "inside.txt")) == b"kept\r\n", "changed")
    yield "a folder holding a file: 5, both kept", folder_with_content

    def link_to_folder(case):
        name = case.file_name(0)
        os.mkdir(os.path.join(case.top, "elsewhere"))
        os.symlink("../elsewhere", os.path.join(case.dir, name))
        status, out, _ = case.run(b"0\n")
        case.expect_report(status, out, 5)
        case.expect_only([name])
        case.expect_only([], os.path.join(case.top, "elsewhere"))
    yield "a link to a folder: 5, nothing created", link_to_folder


def path_not_found(args):
    """The file's path leads nowhere: 3, nothing created."""
    def dangling_link(case):
        name = case.file_name(0)
        os.symlink("missing/" + name, os.path.join(case.dir, name))
        status, out, _ = case.run(b"0\n")
        case.expect_report(status, out, 3)
        case.expect_only([name])
        check(os.readlink(os.path.join(case.dir, name)) == "missing/" + name, "link changed")
    yield "a link into a missing folder: 3, the link kept", dangling_link

    def link_through_a_file(case):
        name = case.file_name(0)
        with open(os.path.join(case.dir, "plain"), "wb") as f:
            f.write(b"plain")
        os.symlink("plain/" + name, os.path.join(case.dir, name))
        status, out, _ = case.run(b"0\n")
        case.expect_report(status, out, 3)
        case.expect_only(["plain", name])
        check(read_file(case, "plain") == b"plain", "the plain file changed")
    yield "a link through a plain file: 3", link_through_a_file

    def folder_removed(case):
        proc = case.start()
        proc.wait_for_output(PROMPT)
        os.rmdir(case.dir)
        proc.send(b"0\n")
        status = proc.finish()
        case.expect_report(status, proc.out, 3)
        check(os.listdir(case.top) == [], f"left {os.listdir(case.top)}")
    yield "the current folder removed while the program waits: 3", folder_removed


def lowest_free_descriptor(pid):
    used = {int(fd) for fd in os.listdir(f"/proc/{pid}/fd")}
    return min(set(range(len(used) + 1)) - used)


def too_many_open_files(args):
    """The descriptor limit lowered while the program waits: at the limit 4, one above it 0."""
    for spare, number in [(0, 4), (1, 0)]:
        def run(case, spare=spare, number=number):
            proc = case.start()
            proc.wait_for_output(PROMPT)
            limit = lowest_free_descriptor(proc.pid) + spare
            resource.prlimit(proc.pid, resource.RLIMIT_NOFILE, (limit, limit))
            proc.send(b"0\n")
            status = proc.finish()
            if number:
                case.expect_report(status, proc.out, number)
                case.expect_only([])
            else:
                expect_variant_file(case, 0, status, proc.out)
        what = "no descriptor left: 4, no file" if number else "one descriptor left: a normal run"
        yield what, run


def disk_full(args):
    """The file name is a link to the full device: 101, the link kept."""
    def run(case):
        name = case.file_name(0)
        os.symlink("/dev/full", os.path.join(case.dir, name))
        status, out, _ = case.run(b"0\n")
        case.expect_report(status, out, 101)
        case.expect_only([name])
        check(os.readlink(os.path.join(case.dir, name)) == "/dev/full", "the link changed")
    yield "a link to /dev/full: 101", run


def file_size_limit(args):
    """A file-size limit cuts the table: 101, the file holds exactly the bytes before the limit.

    The file is written in whole 128-byte blocks and the rest at close; a block that crosses the
    limit is accepted in part. So the file is always the first `limit` bytes of the whole one.
    An old, longer file of the same name is emptied first.
    """
    whole = reference(args, 0)
    size = len(whole)
    last_block = (size - 1) // 128 * 128
    limits = sorted({0, 1, 127, 128, 129, 300, last_block, last_block + 1, size - 1, size})

    for limit in limits:
        def run(case, limit=limit):
            name = case.file_name(0)
            with open(os.path.join(case.dir, name), "wb") as f:
                f.write(b"Z" * (2 * size))
            status, out, _ = case.run(b"0\n", preexec_fn=file_size_limit_of(limit))
            check(status >= 0, f"ended by signal {-status}")
            if limit < size:
                case.expect_report(status, out, 101)
            else:
                check(status == 0 and out == PROMPT, f"status {status}, output {out!r}")
            case.expect_only([name])
            got = read_file(case, name)
            check(got == whole[:limit],
                  f"the file holds {len(got)} bytes, not the first {limit} of {size}")
        yield f"limit {limit} of {size} bytes: {'101' if limit < size else '0'}", run


def generator_fault(args):
    """A fault inside the generator, after it filled its table: the report and an empty file.

    An old file of the same name is there before each run: its content must be gone.
    """
    rows = [("division-by-zero", 200), ("invalid", 207), ("overflow", 205),
            ("store-overflow", 205), ("sqrt-negative", 207), ("trunc-out-of-range", 207),
            ("index", 201), ("integer-overflow", 215), ("underflow", 0), ("none", 0)]
    table = b"".join(b"%d\t%d\t%d\r\n" % (r, -37 * r, 1000003 * r * r) for r in range(1, 31))
    for fault, number in rows:
        def run(case, fault=fault, number=number):
            name = case.file_name(0)
            with open(os.path.join(case.dir, name), "wb") as f:
                f.write(b"an old file\r\n" * 20)
            status, out, err = case.run(b"0\n", env={"LAB_FAULT": fault})
            check(not err, f"standard error {err!r}")
            case.expect_only([name])
            if number:
                case.expect_report(status, out, number)
                check(read_file(case, name) == b"", "the file is not empty")
            else:
                check(status == 0 and out == PROMPT, f"status {status}, output {out!r}")
                check(read_file(case, name) == table, "the file is not the generator's table")
        yield f"{fault}: {number or 'a normal run'}", run


def console_refused(args):
    """Standard output refuses the prompt: the run ends there with a number, and no file.

    The numbers are those of the host errors: a closed descriptor and a reader that has gone
    are 5, a full device 101. The report cannot be shown; the exit status carries it.
    """
    def closed():
        return dict(stdout=None, preexec_fn=lambda: os.close(1))

    def full_device():
        return dict(stdout=open("/dev/full", "wb"))

    def reader_gone():
        reader, writer = os.pipe()
        os.close(reader)
        return dict(stdout=os.fdopen(writer, "wb"))

    rows = [("standard output closed", closed, 5),
            ("standard output the full device", full_device, 101),
            ("standard output a pipe whose reader has gone", reader_gone, 5)]
    for what, stdout, number in rows:
        def run(case, stdout=stdout, number=number):
            options = stdout()
            proc = subprocess.Popen([args.program], cwd=case.dir, env=base_env(),
                                    stdin=subprocess.PIPE, stderr=subprocess.PIPE, **options)
            if options["stdout"] is not None:
                options["stdout"].close()
            try:
                proc.communicate(b"0\n", timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                raise CaseFailed("the program hung")
            status = proc.returncode
            check(status == number, f"exit status {status}, expected {number}"
                  + (f" (ended by signal {-status})" if status < 0 else ""))
            case.expect_only([])
        yield f"{what}: {number}, no file", run


def fifo_in_the_way(args):
    """A named pipe under the file's name, with no reader: the run must end, not wait forever."""
    def run(case):
        name = case.file_name(0)
        os.mkfifo(os.path.join(case.dir, name))
        proc = case.start()
        proc.send(b"0\n")
        status = proc.finish(timeout=10)
        case.expect_report(status, proc.out, 5)
        case.expect_only([name])
    yield "a named pipe without a reader: 5, the pipe kept", run


def overflow_empties_old_file(args):
    """Year + variant beyond 65535 (variant 65535, in any year): 215, an old file emptied."""
    def run(case):
        name = f"{args.prefix}65.txt"
        with open(os.path.join(case.dir, name), "wb") as f:
            f.write(b"an old file\r\n" * 20)
        status, out, _ = case.run(b"65535\n")
        case.expect_report(status, out, 215)
        case.expect_only([name])
        check(read_file(case, name) == b"", "the old file was not emptied")
    yield "variant 65535 over an old file: 215, the file empty", run


GROUPS = {
    "coprocessor-variable": coprocessor_variable,
    "bad-variant": bad_variant,
    "hostile-input": hostile_input,
    "interrupt-signal": interrupt_signal,
    "terminal-interrupt": terminal_interrupt,
    "terminal-line-editing": terminal_line_editing,
    "unprivileged": unprivileged,
    "folder-in-the-way": folder_in_the_way,
    "path-not-found": path_not_found,
    "too-many-open-files": too_many_open_files,
    "disk-full": disk_full,
    "file-size-limit": file_size_limit,
    "generator-fault": generator_fault,
    "overflow-empties-old-file": overflow_empties_old_file,
    "console-refused": console_refused,
    "fifo-in-the-way": fifo_in_the_way,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--golden")
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)

    return run_cases(args.group, GROUPS[args.group](args), lambda name: Case(args, name))


if __name__ == "__main__":
    sys.exit(main())
