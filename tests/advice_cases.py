#!/usr/bin/env python3
"""The line of advice after a failure report, and --help and --version, on the real programs.

    advice_cases.py --program PATH --prefix PREFIX [--golden FILE] GROUP

The options, cases and exit statuses are those of failure_cases.py, whose harness this uses.
"""

import os
import re
import resource
import subprocess
import sys

import failure_cases as fc
from failure_cases import Process, check, expect_variant_file

PROMPT_TEXT = "Введите номер варианта -> "
# Locale and the character set the console then uses: UTF-8, the prompt's own CP866, and one
# that is reached through conversion.
LOCALES = [("C.UTF-8", "utf-8"), ("ru_RU.CP866", "cp866"), ("ru_RU.KOI8-R", "koi8_r")]


def advice_of(err, codec):
    """The one line on standard error, decoded in the console's character set."""
    check(err.endswith(b"\n") and err.count(b"\n") == 1, f"standard error {err!r}: not one line")
    text = err[:-1].decode(codec, errors="replace")
    check(re.search("[а-яА-Я]{3}", text) is not None, f"no Russian words in {codec}: {err!r}")
    return text


def run_in_locales(case, data, number, facts, prepare=None):
    """Runs the program in each locale: the report as before and one line of advice holding
    every text of `facts`, the same words in every character set."""
    texts = []
    for locale, codec in LOCALES:
        proc = case.start(env={"LC_ALL": locale})
        if prepare:
            prepare(proc, codec)
        proc.send(data)
        status = proc.finish()
        case.expect_report(status, proc.out, number, before=PROMPT_TEXT.encode(codec))
        text = advice_of(proc.err, codec)
        for fact in facts:
            check(fact in text, f"{locale}: {fact!r} is not in the advice {text!r}")
        texts.append(text)
    check(len(set(texts)) == 1, f"the advice differs between the character sets: {texts}")


def advice(args):
    """Each failure that the user can act on: the report unchanged, then one line saying what
    went wrong and what to do; the file's failures name the file."""
    name = f"{args.prefix}00.txt"
    variant_facts = ["вариант", "65535"]

    def dangling_link(case):
        os.symlink("missing/" + name, os.path.join(case.dir, name))

    def folder(case):
        os.mkdir(os.path.join(case.dir, name))

    def full_device(case):
        os.symlink("/dev/full", os.path.join(case.dir, name))

    rows = [
        ("text that is not a number", b"abc\n", None, 106, variant_facts, []),
        ("input ended before a number", b"", None, 106, variant_facts, []),
        ("a number beyond 32 bits", b"4294967296\n", None, 106, variant_facts, []),
        ("65536", b"65536\n", None, 201, variant_facts, []),
        ("-1", b"-1\n", None, 201, variant_facts, []),
        ("a link into a missing folder", b"0\n", dangling_link, 3, ["Файл " + name], [name]),
        ("a folder under the name", b"0\n", folder, 5, ["Файл " + name], [name]),
        ("a link to the full device", b"0\n", full_device, 101, ["Файл " + name], [name]),
    ]
    for what, data, setup, number, facts, left in rows:
        def run(case, data=data, setup=setup, number=number, facts=facts, left=left):
            if setup:
                setup(case)
            run_in_locales(case, data, number, facts)
            case.expect_only(left)
        yield f"{what}: {number} and its advice", run

    def too_many_open_files(case):
        def lower_limit(proc, codec):
            proc.wait_for_output(PROMPT_TEXT.encode(codec))
            limit = fc.lowest_free_descriptor(proc.pid)
            resource.prlimit(proc.pid, resource.RLIMIT_NOFILE, (limit, limit))
        run_in_locales(case, b"0\n", 4, ["Файл " + name], prepare=lower_limit)
        case.expect_only([])
    yield "no descriptor left for the file: 4 and its advice", too_many_open_files

    def prompt_refused(case):
        with open("/dev/full", "wb") as full:
            proc = run_redirected(case, [args.program], b"0\n", stdout=full)
        check(proc.returncode == 101, f"exit status {proc.returncode}, expected 101")
        check(not proc.stderr, f"advice {proc.stderr!r} for a console that refused the prompt")
        case.expect_only([])
    yield "the prompt refused by a full standard output: 101, no advice", prompt_refused

    def advice_refused(case):
        with open("/dev/full", "wb") as full:
            proc = run_redirected(case, [args.program], b"x\n", stderr=full)
        case.expect_report(proc.returncode, proc.stdout, 106)
    yield "standard error on a full device: the report and 106 as before", advice_refused


# The program under faketime, started again where faketime itself failed at its start.
FAKE_YEAR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_year.sh")


def run_redirected(case, argv, data, **streams):
    """Runs argv with standard output or error sent elsewhere; the rest is captured."""
    streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **streams}
    return subprocess.run(argv, cwd=case.dir, env=fc.base_env(), input=data,
                          timeout=fc.DEADLINE, **streams)


def year_limit(args):
    """Year + variant beyond 65535: the advice names the year's highest variant, which runs."""
    if not any(os.access(os.path.join(d, "faketime"), os.X_OK)
               for d in os.environ.get("PATH", "").split(os.pathsep)):
        raise fc.GroupSkipped("faketime is not installed")
    faked = dict(ASAN_OPTIONS="verify_asan_link_order=0")
    for year, highest in [(2026, 63509), (1990, 63545)]:
        def run(case, year=year, highest=highest):
            program = [FAKE_YEAR, str(year), args.program]
            status, out, err = run_argv(case, program, f"{highest + 1}\n".encode(), faked)
            case.expect_report(status, out, 215)
            text = advice_of(err, "utf-8")
            check(str(year) in text and str(highest) in text,
                  f"the advice {text!r} does not name {year} and {highest}")
            case.expect_only([f"{args.prefix}{str(highest + 1)[:2]}.txt"])
            os.remove(os.path.join(case.dir, f"{args.prefix}{str(highest + 1)[:2]}.txt"))
            status, out, err = run_argv(case, program, f"{highest}\n".encode(), faked)
            check(status == 0 and not err, f"variant {highest}: status {status}, {err!r}")
        yield f"{year}: variant {highest + 1} gives 215 and names {highest}, which runs", run


def run_argv(case, argv, data, env=None):
    """Runs argv in the case's folder with `data` on standard input: (status, stdout, stderr)."""
    proc = Process(argv, case.dir, env)
    proc.send(data)
    status = proc.finish()
    return status, proc.out, proc.err


def help_version(args):
    """--help and --version answer and exit 0 without a run; every other argument is ignored."""
    program = os.path.basename(args.program)
    rows = [
        (["--help"], "help"), (["--version"], "version"),
        (["x", "--version", "--help"], "version"), (["--help", "--version"], "help"),
        (["-h"], "run"), (["--HELP"], "run"), (["--help=1"], "run"), (["help"], "run"),
        (["-v", "7"], "run"),
    ]
    for argv, answer in rows:
        def run(case, argv=argv, answer=answer):
            for locale, codec in LOCALES[:2]:
                status, out, err = run_argv(case, [args.program, *argv], b"0\n",
                                            {"LC_ALL": locale})
                if answer == "run":
                    check(out == PROMPT_TEXT.encode(codec) and not err,
                          f"{locale}: output {out!r}, {err!r}")
                    expect_variant_file(case, 0, status, out)
                    os.remove(os.path.join(case.dir, case.file_name(0)))
                    continue
                check(status == 0 and not err, f"{locale}: status {status}, {err!r}")
                case.expect_only([])
                text = out.decode(codec)
                if answer == "version":
                    check(re.fullmatch(re.escape(program) + r" \d+\.\d+\.\d+\n", text),
                          f"{locale}: version {out!r}")
                else:
                    for fact in [program, args.prefix + "NN.txt", "65535", "--version"]:
                        check(fact in text, f"{locale}: {fact!r} is not in the usage {text!r}")
                    check(re.search("[а-яА-Я]{3}", text), f"{locale}: not Russian: {out!r}")
        yield f"{argv}: {answer}", run

    def help_refused(case):
        with open("/dev/full", "wb") as full:
            proc = run_redirected(case, [args.program, "--help"], b"", stdout=full)
        check(proc.returncode == 1, f"exit status {proc.returncode}, expected 1")
    yield "--help on a full standard output: 1", help_refused


def run_on_terminal(case, data, env, folder, stdout_on_terminal):
    """Runs the program in `folder` with `data` piped in and standard error (and, if asked,
    standard output) on a pseudo-terminal: (status, stdout, what the terminal showed)."""
    master, slave = os.openpty()
    proc = subprocess.Popen([case.args.program], cwd=folder, env=fc.base_env(env),
                            stdin=subprocess.PIPE, stderr=slave,
                            stdout=slave if stdout_on_terminal else subprocess.PIPE)
    os.close(slave)
    try:
        out, _ = proc.communicate(data, timeout=fc.DEADLINE)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise fc.CaseFailed("the program hung")
    shown = b""
    while True:  # the terminal ends (EIO) once the program has closed it
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    return proc.returncode, out or b"", shown


def file_note(args):
    """After the file is written, one line on a terminal's standard error that names it and its
    folder, in the prompt's character set; nothing on standard error that is no terminal, and
    standard output as ever."""
    name = f"{args.prefix}00.txt"

    def note_of(codec, folder):
        return ("Файл " + name + " записан в папку ").encode(codec) + os.fsencode(folder)

    def in_every_locale(case):
        for locale, codec in LOCALES:
            # A Cyrillic folder: its path is shown with the bytes the system gave it.
            folder = os.path.join(case.dir, "Группа 1")
            os.makedirs(folder, exist_ok=True)
            status, out, shown = run_on_terminal(case, b"0\n", {"LC_ALL": locale}, folder, False)
            expect_variant_file(case, 0, status, out, folder)
            check(out == PROMPT_TEXT.encode(codec), f"{locale}: standard output {out!r}")
            check(shown == note_of(codec, folder) + b"\r\n",
                  f"{locale}: the terminal showed {shown!r}")
            os.remove(os.path.join(folder, name))
    yield "standard error on a terminal: the line in each character set", in_every_locale

    def after_the_prompt(case):
        status, _, shown = run_on_terminal(case, b"0\n", None, case.dir, True)
        check(status == 0, f"exit status {status}")
        # The piped variant left the terminal after the prompt: the line starts on a line of
        # its own.
        check(shown == PROMPT_TEXT.encode() + b"\r\n" + note_of("utf-8", case.dir) + b"\r\n",
              f"the terminal showed {shown!r}")
    yield "standard output and error on one terminal: the prompt, then the line", after_the_prompt

    def not_a_terminal(case):
        status, out, err = run_argv(case, [args.program], b"0\n")
        expect_variant_file(case, 0, status, out)
        check(out == PROMPT_TEXT.encode() and not err, f"output {out!r}, {err!r}")
    yield "standard error on a pipe: nothing there", not_a_terminal

    def after_a_failure(case):
        os.mkdir(os.path.join(case.dir, name))
        status, out, shown = run_on_terminal(case, b"0\n", None, case.dir, False)
        case.expect_report(status, out, 5, before=PROMPT_TEXT.encode())
        text = shown.decode()
        check(text.count("\n") == 1 and "записан" not in text and "Файл " + name in text,
              f"the terminal showed {shown!r}, expected the advice alone")
    yield "a failure on a terminal: the advice alone", after_a_failure


fc.GROUPS.update({"advice": advice, "year-limit": year_limit, "help-version": help_version,
                  "file-note": file_note})

if __name__ == "__main__":
    sys.exit(fc.main())
