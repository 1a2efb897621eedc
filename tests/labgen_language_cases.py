#!/usr/bin/env python3
"""labgen speaks the user's language, as a process: the language comes from LC_ALL, then
LC_MESSAGES, then LANG (Russian when it begins with "ru"), English otherwise; messages and
--help follow it, in valid UTF-8, while the files and the key are the same bytes in every
language.

    labgen_language_cases.py [--windows] LABGEN

--windows: LABGEN runs labgen.exe under wine, whose interface language (what labgen.exe asks
Windows for) comes from LC_ALL there, as ru_RU.UTF-8 (made by localedef when the system lacks
it: wine takes the command line in the locale's character set); the cases that set anything
else test the POSIX rule and are left out. Its lines end with CR LF. Exit
status 0 when every case passed.
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

LABGEN = None
WINDOWS = False
WINDOWS_RUSSIAN = {"LC_ALL": "ru_RU.UTF-8"}  # and LOCPATH when the locale is made here
FAILURES = []

RU = {"LANG": "ru_RU.UTF-8"}
EN = {"LANG": "C"}

# The rule itself: name, environment, arguments, exit status, what standard error holds. Not run
# under wine, where only LC_ALL is read.
LOCALE_CASES = [
    ("LC_ALL=C over a Russian LANG", {"LANG": "ru_RU.UTF-8", "LC_ALL": "C"}, ["lab5"], 2,
     "labgen: missing VARIANTS (or --count N)\n"),
    ("LC_ALL Russian over LANG=C", {"LANG": "C", "LC_ALL": "ru_RU.UTF-8"}, ["lab5"], 2,
     "labgen: не указаны варианты (или --count N)\n"),
    ("LC_MESSAGES Russian over LANG=C", {"LANG": "C", "LC_MESSAGES": "ru_RU.UTF-8"}, [], 2,
     "labgen: не указано, что делать: lab1, lab5, lab67 или verify\n"),
    ("an empty LC_ALL does not count", {"LC_ALL": "", "LANG": "ru_RU.UTF-8"}, [], 2,
     "labgen: не указано, что делать"),
    ("Russian of another country", {"LANG": "ru_UA.UTF-8"}, [], 2, "не указано, что делать"),
    ("another language", {"LANG": "uk_UA.UTF-8"}, [], 2, "missing lab1, lab5, lab67 or verify"),
    ("no locale at all", {}, [], 2, "missing lab1, lab5, lab67 or verify"),
]

# What labgen says in each language: name, arguments, exit status, and what standard error
# holds (or standard output, after "out:") in Russian and in English (LANG=ru_RU.UTF-8 and
# LANG=C); None where the case is not run in that language. The cases run in a folder holding
# no-table.txt (not a program's table), Lab_5_01.txt (lab5gen's variant 1 of 2026), group.csv
# (a roster of three students without variants) and marks.csv (a table with no column of
# names).
CASES = [
    ("unknown option", ["lab5", "--yaer", "2026", "1"], 2,
     "labgen: неизвестный параметр «--yaer»\nПодробнее: labgen --help.\n",
     "labgen: unrecognized option '--yaer'\nTry 'labgen --help' for more information.\n"),
    ("a bad variant list", ["lab1", "1,"], 2,
     "labgen: в «1,» пустой элемент списка\n", "labgen: '1,' has an empty item\n"),
    ("a descending range", ["lab1", "9-2"], 2,
     "labgen: в диапазоне «9-2» начало больше конца\n", None),
    ("shared file names", ["lab67", "--year", "2026", "1,10,100-101,12,120"], 2,
     "labgen: все варианты 10, 100 и 101 попали бы в один файл Lab_6-710.txt (и ещё 1 имя "
     "файла общее у нескольких вариантов); ничего не записано.", None),
    ("shared file names", ["lab67", "--year", "2026", "1,10,100-103"], 2, None,
     "labgen: variants 10 and 100 to 103 would all be written to Lab_6-710.txt; nothing was "
     "written."),
    ("a roster that cannot be read", ["lab5", "--roster", "нет.csv", "1-3"], 1,
     "labgen: не удаётся прочитать список группы «нет.csv»: нет такого файла или папки; "
     "ничего не записано\n", None),
    ("a roster without a column of names", ["lab5", "--roster", "marks.csv", "1"], 2,
     "labgen: список группы «marks.csv», строка 1: среди «Группа», «Оценка» нет столбца с "
     "именами студентов; назовите столбец с именами одним из слов student, студент, full name, "
     "фио, ф.и.о., фамилия и.о., name, фамилия, в любом регистре; ничего не записано\n", None),
    ("too few variants for a roster", ["lab5", "--roster", "group.csv", "1-2"], 2,
     "labgen: у 3 студентов нет варианта, а в списке вариантов осталось только 2; ничего не "
     "записано\n",
     "labgen: 3 students have no variant, but VARIANTS give only 2 more; nothing was written\n"),
    ("variants that end with an error",
     ["lab67", "--year", "2026", "--full-names", "-o", "late", "63509-63511"], 1,
     "labgen: варианты 63510 и 63511 программы lab67gen в 2026 году завершаются ошибкой "
     "выполнения 215 (целочисленное переполнение: год плюс вариант больше 65535); файлы для них "
     "не записаны\n", None),
    ("a file where a folder should be", ["lab1", "-o", "no-table.txt/class", "1"], 1,
     "labgen: не удаётся создать папку «no-table.txt/class»: «no-table.txt» — это файл; от "
     "этого набора не осталось недописанных файлов\n", None),
    ("--help", ["--help"], 0,
     "out:Запуск: labgen lab1|lab5|lab67 [ПАРАМЕТР]... ВАРИАНТЫ...\n",
     "out:Usage: labgen lab1|lab5|lab67 [OPTION]... VARIANTS...\n"),
    ("verify of no table", ["verify", "no-table.txt", "--year", "2026"], 1,
     "out:no-table.txt: этот файл не даёт ни один вариант lab1gen, lab5gen или lab67gen в 2026 "
     "году (это не таблица ни одной из программ: строки кончаются одним LF, а не CR LF (файл, "
     "видимо, пересохранил редактор); программы пишут 30 строк по 3 поля или 50 строк по 6, "
     "каждая строка кончается CR LF)\n", None),
    ("verify of no table", ["verify", "no-table.txt", "--year", "2025-2026"], 1, None,
     "out:no-table.txt: written by no variant of lab1gen, lab5gen or lab67gen in 2025 to 2026 "
     "(it is no program's table"),
    ("verify of one year", ["verify", "Lab_5_01.txt", "--year", "2026"], 0,
     "out:Lab_5_01.txt: lab5gen, вариант 1 в 2026 году, программа называет файл "
     "Lab_5_01.txt\n", None),
    # lab5gen's variant 1 is the same file in 2025 and 2026.
    ("verify of two years", ["verify", "Lab_5_01.txt", "--year", "2020-2026"], 0,
     "out:Lab_5_01.txt: lab5gen, вариант 1 в 2025 и 2026 годах, программа называет файл "
     "Lab_5_01.txt\n",
     "out:Lab_5_01.txt: lab5gen variant 1 in 2025 and 2026, as Lab_5_01.txt\n"),
]


def every_case():
    """Each case as name, environment, arguments, exit status and expected text: the rule's
    cases (not under wine), then each message in each of its languages."""
    if not WINDOWS:
        yield from LOCALE_CASES
    for name, args, status, russian, english in CASES:
        for language, env, expected in (("Russian", RU, russian), ("C", EN, english)):
            if expected is not None:
                yield f"{name}, {language}", windows_case(env) if WINDOWS else env, args, status, \
                    expected


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAILED:", message)
    return condition


def run(args, env, cwd):
    # Only what the case sets: the caller's own locale must not leak in.
    base = {k: v for k, v in os.environ.items()
            if k not in ("LANG", "LANGUAGE") and not k.startswith("LC_")}
    done = subprocess.run([LABGEN, *args], cwd=cwd, env=dict(base, TZ="UTC", **env),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


def cyrillic(text):
    return any("\u0400" <= c <= "\u04ff" for c in text)


def windows_case(env):
    """The environment for wine of a Russian or an English case."""
    return WINDOWS_RUSSIAN if env == RU else {"LC_ALL": "C"}


def make_russian_locale(work):
    """LC_ALL=ru_RU.UTF-8 for wine, with the locale made into `work` if the system lacks it."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    if "ru_ru.utf8" in listed:
        return
    locales = os.path.join(work, "locales")
    os.mkdir(locales)
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8",
                    os.path.join(locales, "ru_RU.UTF-8")], capture_output=True, timeout=120)
    if os.path.isdir(os.path.join(locales, "ru_RU.UTF-8")):
        WINDOWS_RUSSIAN["LOCPATH"] = locales


def message_cases(work):
    Path(work, "no-table.txt").write_bytes(b"1\t2\n3\t4\n")
    Path(work, "marks.csv").write_text("Группа;Оценка\nА-1;5\n", encoding="utf-8")
    Path(work, "group.csv").write_text("student\nИванова Анна\nПетров Пётр\nСидорова Мария\n",
                                       encoding="utf-8")
    code, _, err = run(["lab5", "--year", "2026", "1"], EN, work)
    check(code == 0, f"lab5 variant 1: {err!r}")
    for name, env, args, status, expected in every_case():
        code, out, err = run(args, env, work)
        on_output = expected.startswith("out:")
        shown = out if on_output else err
        if WINDOWS:
            shown = shown.replace(b"\r\n", b"\n")
        expected = expected.removeprefix("out:")
        try:
            text = shown.decode("utf-8")
        except UnicodeDecodeError as error:
            check(False, f"{name}: not UTF-8 ({error})")
            continue
        check(code == status, f"{name}: exit status {code}, not {status}")
        check(expected in text, f"{name}: {expected!r} not in {text!r}")
        # A Russian message is Russian throughout; an English one has no Cyrillic (--help,
        # which names the roster's Russian headers such as ФИО, may).
        russian = cyrillic(expected)
        if russian or not on_output:
            check(cyrillic(text) == russian,
                  f"{name}: {'English' if russian else 'Cyrillic'} words in {text!r}")


def data_cases(work):
    """The files, the key and its conventions are the same bytes in Russian and in English."""
    trees = {}
    for name, env in (("ru", RU), ("en", EN)):
        if WINDOWS:
            env = windows_case(env)
        folder = Path(work) / name
        code, _, err = run(["lab5", "--year", "2026", "-o", str(folder / "class"), "--key",
                            str(folder / "key.csv"), "1-3"], env, work)
        check(code == 0, f"a class in {name}: exit status {code}: {err!r}")
        trees[name] = {str(p.relative_to(folder)): p.read_bytes()
                       for p in sorted(folder.rglob("*")) if p.is_file()}
    check(len(trees["en"]) == 5, f"the class has {sorted(trees['en'])}")
    check(trees["ru"] == trees["en"], "the files differ between Russian and English")


def main():
    global LABGEN, WINDOWS
    args = sys.argv[1:]
    WINDOWS = args[:1] == ["--windows"]
    LABGEN = os.path.abspath(args[-1])
    with tempfile.TemporaryDirectory() as work:
        if WINDOWS:
            make_russian_locale(work)
        message_cases(work)
        data_cases(work)
    if FAILURES:
        print(f"{len(FAILURES)} failed")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
