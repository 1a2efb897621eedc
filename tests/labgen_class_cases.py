#!/usr/bin/env python3
"""labgen as a teacher runs it, as a process: folders, the key in a plain CSV reader and kept
out of the students' files, files unlike an earlier class, a roster, and verify across years
and by the key.

    labgen_class_cases.py [--quick] LABGEN GROUP...

GROUP is one of folders, key, key-place, unlike, roster, verify, verify-key. --quick, for slow builds, leaves out the
search of a file of 30 rows of 3 fields (a pass of lab1gen's calls) and searches fewer years. Exit status 0 when every
case passed.
"""

import csv
import hashlib
import io
import json
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LABGEN = None
QUICK = False  # --quick: for slow builds, no search of a 30 x 3 file and fewer years
FAILURES = []
CHECKS = [0]


def check(condition, message):
    CHECKS[0] += 1
    if not condition:
        FAILURES.append(message)
        print("FAILED:", message)
    return condition


def run(args, cwd):
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    done = subprocess.run([LABGEN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=600)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def tree(root):
    """Every path under root, relative, sorted."""
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*"))


def sha(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def program_name(prefix, variant):
    """The programs' file name: two characters of the variant's text, "0" before one digit."""
    return prefix + f"{variant:02d}"[:2] + ".txt"


def read_key(path):
    """The rows of a CSV key as dictionaries, after checking it is one plain table."""
    text = Path(path).read_text(encoding="utf-8")
    rows = list(csv.reader(io.StringIO(text)))
    check(rows and not rows[0][0].startswith("#"), f"{path}: the first line is not column names")
    check(all(len(r) == len(rows[0]) for r in rows), f"{path}: rows of differing lengths")
    return [dict(zip(rows[0], r)) for r in rows[1:]]


def group_folders(work):
    # The README's own example: neither "class" nor the key exists yet.
    status, _, err = run(["lab1", "--year", "2026", "-o", "class", "--key", "key.csv",
                          "1-3"], work)
    check(status == 0, f"missing -o folder: status {status}: {err}")
    check(tree(work / "class") == ["Lab_1_01.txt", "Lab_1_02.txt", "Lab_1_03.txt"] and
          (work / "key.csv").is_file() and (work / "key.conventions.txt").is_file(),
          f"missing -o folder: {tree(work / 'class')}")
    status, _, err = run(["lab67", "--year", "2026", "-o", "a/b/c", "--key", "k/e/y.json", "1"],
                         work)
    check(status == 0 and (work / "a/b/c/Lab_6-701.txt").is_file() and
          (work / "k/e/y.json").is_file(), f"nested folders: status {status}: {err}")

    # A file where a folder should be: a clear error, and nothing made or written.
    (work / "plain").write_text("x")
    for args, blocked in (
            (["-o", "plain/sub"], "plain"),
            (["-o", "fresh", "--key", "plain/deeper/k.csv"], "plain"),
    ):
        status, _, err = run(["lab5", "--year", "2026", *args, "1"], work)
        check(status == 1 and f"'{blocked}' is a file" in err, f"{args}: {status}: {err}")
        check(not (work / "fresh").exists(), f"{args}: the folder made for the batch stayed")


def group_key(work):
    for lab, logical in (("lab1", ["detectable"]), ("lab5", ["detectable"]),
                         ("lab67", ["heteroscedasticity_detected", "autocorrelation_detected",
                                    "detectable"])):
        status, _, err = run([lab, "--year", "2026", "-o", lab, "--key", f"keys/{lab}/key.csv",
                              "0-4"], work)
        check(status == 0, f"{lab}: status {status}: {err}")
        rows = read_key(work / "keys" / lab / "key.csv")
        check([r["variant"] for r in rows] == ["0", "1", "2", "3", "4"], f"{lab}: key rows")
        for name in logical:
            values = {r[name] for r in rows}
            check(values <= {"TRUE", "FALSE"}, f"{lab}: {name} holds {values}")
        for r in rows:
            check(r["sha256"] == sha(work / lab / r["file"]), f"{lab}: sha256 of {r['file']}")
        conventions = (work / "keys" / lab / "key.conventions.txt").read_text(encoding="utf-8")
        check('read.csv("key.csv")' in conventions and "detectable:" in conventions,
              f"{lab}: the conventions file does not describe key.csv")
    status, _, err = run(["lab5", "--year", "2026", "-o", "j", "--key", "keys/j/k.json", "1-2"],
                         work)
    key = json.loads((work / "keys/j/k.json").read_text())
    check(status == 0 and "detectable" in key["conventions"] and
          [r["detectable"] in (True, False) for r in key["variants"]] == [True, True] and
          not (work / "keys/j/k.conventions.txt").exists(), "the JSON key keeps its conventions")

    # Only failing variants: the key is still a table with its column names.
    status, _, _ = run(["lab67", "--year", "2026", "-o", "none", "--key", "keys/none/k.csv",
                        "65000"], work)
    rows = list(csv.reader(open(work / "keys/none/k.csv", encoding="utf-8")))
    check(status == 1 and len(rows) == 1 and rows[0][:3] == ["variant", "year", "file"],
          f"a key without records: {rows}")


def group_unlike(work):
    # Last year's class of lab5, and its files' hashes.
    status, _, err = run(["lab5", "--year", "2025", "-o", "old", "--key", "keys/key.csv",
                          "--full-names", "1-40"], work)
    check(status == 0, f"the old class: {err}")
    old = {r["sha256"] for r in read_key(work / "keys/key.csv")}
    run(["lab5", "--year", "2025", "-o", "old", "--key", "keys/key.json", "--full-names", "1-40"],
        work)
    # This year's variants 1 to 30 are last year's files again.
    run(["lab5", "--year", "2026", "-o", "same", "--key", "same-key.csv", "1-30"], work)
    repeated = [r["variant"] for r in read_key(work / "same-key.csv") if r["sha256"] in old]
    check(len(repeated) == 30, f"lab5 1-30 of 2026 repeat 2025's files: only {repeated}")

    for source in ("keys/key.csv", "keys/key.json", "2025:1-40"):
        folder = "new_" + source.replace("/", "_").replace(":", "_")
        status, _, err = run(["lab5", "--year", "2026", "-o", folder, "--key",
                              f"{folder}/k.csv", "--key-with-files", "--unlike", source,
                              "--count", "5"], work)
        check(status == 0, f"--unlike {source}: status {status}: {err}")
        rows = read_key(work / folder / "k.csv")
        variants = [int(r["variant"]) for r in rows]
        check(len(variants) == 5 and all(r["sha256"] not in old for r in rows),
              f"--unlike {source}: {variants}")
        check(variants == sorted(variants) and variants[0] > 30,
              f"--unlike {source}: not the lowest unlike variants: {variants}")
        check(sorted(tree(work / folder)) ==
              sorted([program_name("Lab_5_", v) for v in variants] +
                     ["k.conventions.txt", "k.csv"]), f"--unlike {source}: {tree(work / folder)}")
        note = (work / folder / "k.conventions.txt").read_text(encoding="utf-8")
        check(f"Left out: every variant whose file equals one of the files of {source} (40 files)"
              in " ".join(note.split()), f"--unlike {source}: the key does not record it")
    # A list keeps the variants unlike the files, and the JSON key records the rest.
    status, _, err = run(["lab5", "--year", "2026", "-o", "list", "--key", "list-key.json",
                          "--unlike", "2025:1-10", "--unlike", "keys/key.json", "1-3,35-45"],
                         work)
    key = json.loads((work / "list-key.json").read_text())
    taken = [r["variant"] for r in key["variants"]]
    check(status == 0 and key["unlike"] == [{"source": "2025:1-10", "files": 10},
                                            {"source": "keys/key.json", "files": 40}],
          f"the JSON key's unlike: {key.get('unlike')} {err}")
    check(sorted(taken + key["left_out"]) == [1, 2, 3] + list(range(35, 46)) and
          all(v not in taken for v in (1, 2, 3)), f"a list: took {taken}, left {key['left_out']}")

    # Refused before anything is written: a key of another program, a bad source, a missing key.
    for source, status_wanted, message in (
            ("2025:1-x", 2, "not a range"),
            ("nowhere.csv", 1, "cannot read the key 'nowhere.csv'"),
            ("lab1key.csv", 2, "a key of lab1gen, not of lab5gen"),
    ):
        if source == "lab1key.csv":
            run(["lab1", "--year", "2025", "-o", "l1", "--key", "lab1key.csv", "1-2"], work)
        status, _, err = run(["lab5", "-o", "refused", "--unlike", source, "--count", "2"], work)
        check(status == status_wanted and message in err, f"--unlike {source}: {status}: {err}")
        check(not (work / "refused").exists(), f"--unlike {source}: wrote {tree(work)}")


def group_roster(work):
    roster = ("\ufeffStudent;Variant\r\nAnna;\r\nBoris;17\r\n\"Smith; Jo\";\r\n\r\n"
              "Дарья Петрова;\r\n")
    (work / "class.csv").write_bytes(roster.encode("utf-8"))
    status, _, err = run(["lab67", "--year", "2026", "-o", "out", "--roster", "class.csv",
                          "--key", "key.csv", "--unlike", "2026:2"], work)
    check(status == 0, f"roster: status {status}: {err}")
    expected = {"Anna": 1, "Boris": 17, "Smith; Jo": 3, "Дарья Петрова": 4}
    check(tree(work / "out") == sorted(
        [*expected, *(f"{s}/{program_name('Lab_6-7', v)}" for s, v in expected.items())]),
        f"roster: {tree(work / 'out')}")
    rows = read_key(work / "key.csv")
    check([(r["student"], int(r["variant"])) for r in rows] == list(expected.items()),
          f"roster: key rows {[(r['student'], r['variant']) for r in rows]}")
    for r in rows:
        check(r["sha256"] == sha(work / "out" / r["student"] / r["file"]), f"roster: {r['file']}")

    # --count hands out the lowest variants, leaving out those given by name.
    (work / "named.csv").write_text("student,variant\nA,\nB,2\nC,\n")
    status, _, err = run(["lab1", "--year", "2026", "-o", "named", "--roster", "named.csv",
                          "--count", "2"], work)
    check(status == 0 and tree(work / "named") == ["A", "A/Lab_1_01.txt", "B", "B/Lab_1_02.txt",
                                                   "C", "C/Lab_1_03.txt"],
          f"roster with --count: {status}: {tree(work / 'named')} {err}")

    # A roster as a Russian spreadsheet saves it, in each of its encodings: the same folders
    # and the same key. Names with initials keep their dots in the key; the folder drops the
    # last one, as Windows would.
    russian = ("ФИО;Группа;Вариант\r\nИванов И.И.;ПМ-21;\r\nПетрова Анна;ПМ-21;5\r\n"
               "\"Сидоров; Пётр\";ПМ-22;\r\nAnna?;ПМ-22;\r\n")
    encodings = [("utf-8-sig", "UTF-8 with its mark"), ("utf-8", "UTF-8"),
                 ("cp1251", "Windows-1251"), ("utf-16", "UTF-16 (LE with its mark)"),
                 ("utf-16-be", "UTF-16 BE")]
    keys = {}
    for codec, what in encodings:
        data = russian.encode(codec)
        if codec == "utf-16-be":
            data = b"\xfe\xff" + data
        (work / "russian.csv").write_bytes(data)
        folder = f"ru_{codec}"
        status, _, err = run(["lab5", "--year", "2026", "-o", folder, "--roster", "russian.csv",
                              "--key", f"{folder}.csv"], work)
        check(status == 0, f"{what}: status {status}: {err}")
        check(("Windows-1251" in err) == (codec == "cp1251"), f"{what}: standard error {err!r}")
        check(tree(work / folder) == ["Anna_", "Anna_/Lab_5_03.txt", "Иванов И.И",
                                      "Иванов И.И/Lab_5_01.txt", "Петрова Анна",
                                      "Петрова Анна/Lab_5_05.txt", "Сидоров; Пётр",
                                      "Сидоров; Пётр/Lab_5_02.txt"],
              f"{what}: {tree(work / folder)}")
        rows = read_key(work / f"{folder}.csv")
        check([r["student"] for r in rows] == ["Иванов И.И.", "Петрова Анна", "Сидоров; Пётр",
                                               "Anna?"], f"{what}: key {rows}")
        keys[what] = (work / f"{folder}.csv").read_bytes()
    check(len(set(keys.values())) == 1, "the keys differ between encodings")

    # A roster of one column, ended by CRs alone, and one of TABs.
    (work / "plain.csv").write_bytes("Список\rАнна\rБорис\r".encode("utf-8"))
    (work / "tabs.csv").write_bytes("student\tvariant\nАнна\t\nБорис\t7\n".encode("utf-8"))
    for roster, expected in (("plain.csv", ["Анна", "Анна/Lab_1_01.txt", "Борис",
                                            "Борис/Lab_1_02.txt"]),
                             ("tabs.csv", ["Анна", "Анна/Lab_1_01.txt", "Борис",
                                           "Борис/Lab_1_07.txt"])):
        out = roster.replace(".csv", "")
        status, _, err = run(["lab1", "--year", "2026", "-o", out, "--roster", roster], work)
        check(status == 0 and tree(work / out) == expected,
              f"{roster}: {status}: {tree(work / out)} {err}")

    # Hostile or broken rosters: refused with the row, and nothing is made or written.
    long_name = "я" * 51  # 102 bytes
    for text, row, message in (
            ("student\nAnna\n../x\n", 3, "path separator"),
            ("student,variant\nAnna,1\n\"\",2\n", 3, "the name is empty"),
            ("student\nAnna\nBoris\nanna\n", 2, "rows 2 and 4: 'Anna' and 'anna' would be one folder"),
            ("ФИО\nИванов\nиванов\n", 2, "rows 2 and 3: 'Иванов' and 'иванов' would be one folder"),
            ("student\nAnna?\nAnna_\n", 2, "would both be the folder 'Anna_'"),
            ("student\nÉlise\nE\u0301lise\n", 2, "would both be the folder 'Élise'"),
            ("student\nAnna\nAnna\n", 3, "a duplicate of row 2"),
            ("student\n..\n", 2, "starts with a dot"),
            ("student\n.hidden\n", 2, "starts with a dot"),
            ("student\na\\b\n", 2, "path separator"),
            ("student\nbell\x07\n", 2, "control character, U+0007"),
            ("student\nAn\u200bna\n", 2, "'An<U+200B>na' cannot be a folder: it holds an invisible"),
            ("student\n\u202eanna\n", 2, "U+202E"),
            ("student\nAnna\u0085\n", 2, "U+0085"),
            ("student\nAnna\nCon.txt\n", 3, "the name of a device on Windows"),
            ("student\nAnna\nLPT1.\n", 3, "the name of a device on Windows"),
            (f"student\n{long_name}\n", 2, "longer than 100 bytes"),
            ("student,variant\nAnna,65536\n", 2, "not a variant number"),
            ("student\nIvanov, Ivan\n", 2, "2 fields, but the line of column names has 1"),
            ("Группа;Телефон\nПМ-21;1\n", 1, "no column of students' names among 'Группа', 'Телефон'"),
    ):
        (work / "bad.csv").write_text(text, encoding="utf-8")
        status, _, err = run(["lab1", "-o", "refused", "--roster", "bad.csv", "--key",
                              "refused.csv", "1-9"], work)
        check(status == 2 and re.search(rf"\brows? {row}\b", err) and message in err,
              f"roster {text!r}: {status}: {err}")
        check(not (work / "refused").exists(), f"roster {text!r}: wrote {tree(work / 'refused')}")
        check(not (work / "refused.csv").exists(), f"roster {text!r}: wrote a key")
    # A student whose folder would be the key's name beside it.
    (work / "keyname.csv").write_text("student\nAnna\nKEY.csv\n")
    status, _, err = run(["lab1", "-o", "refused", "--roster", "keyname.csv", "--key",
                          "refused/key.csv", "--key-with-files", "1-9"], work)
    if "--key-with-files" in err and "unrecognized" in err:  # before the option exists
        status, _, err = run(["lab1", "-o", "refused", "--roster", "keyname.csv", "--key",
                              "refused/key.csv", "1-9"], work)
    check(status == 2 and "row 3: the student 'KEY.csv' would have a folder of the name of the "
          "key's file 'key.csv'" in err and not (work / "refused").exists(),
          f"a student named as the key: {status}: {err}")
    # Too few variants for the students: nothing is written either.
    (work / "three.csv").write_text("student\nA\nB\nC\n")
    status, _, err = run(["lab1", "-o", "refused", "--roster", "three.csv", "--unlike", "2026:2",
                          "--year", "2026", "1-3"], work)
    check(status == 1 and "3 students need a variant, but only 2" in err and
          not (work / "refused").exists(), f"too few variants: {status}: {err}")


def group_key_place(work):
    """The key is the teacher's: one that would lie among the files handed out is refused with
    status 2 and nothing written, however its path reaches there; --key-with-files allows it."""
    (work / "given").mkdir()
    (work / "given/Anna").mkdir()
    os.symlink("given", work / "link")
    (work / "roster.csv").write_text("student\nAnna\nБорис\n", encoding="utf-8")
    outside = "e.g. --key key.csv (--key-with-files puts it there on purpose)"
    for args, folder, hint in (
            (["-o", "class", "--key", "class/key.csv"], "class", outside),
            (["-o", "class/", "--key", "class/sub/k.json"], "class/", "--key k.json"),
            (["-o", "class", "--key", "elsewhere/../class/key.csv"], "class", outside),
            (["-o", "given", "--key", "link/key.csv"], "given", outside),
            (["-o", "link", "--key", "given/Anna/key.csv"], "link", outside),
            (["-o", "given", "--roster", "roster.csv", "--key", "given/Борис/key.csv"], "given",
             outside),
            (["--key", "key.csv"], ".", "e.g. --key ../key.csv"),
            (["-o", ".", "--key", "./keys/key.csv"], ".", "e.g. --key ../key.csv"),
            # One folder where file systems fold case (Windows, macOS), so refused everywhere.
            (["-o", "Группа 1", "--key", "группа 1/key.csv"], "Группа 1", outside),
    ):
        before = tree(work)
        status, _, err = run(["lab5", "--year", "2026", *args, "1-3"], work)
        check(status == 2 and "the key would be handed out with the students' files: write it "
              f"outside '{folder}'" in err and hint in err, f"{args}: {status}: {err}")
        check(tree(work) == before, f"{args}: wrote {sorted(set(tree(work)) - set(before))}")
    # Beside the output folder, also under a name that starts like it: the teacher's own.
    for args, key in ((["-o", "class", "--key", "class2/key.csv"], "class2/key.csv"),
                      (["-o", "given/Anna", "--key", "given/key.csv"], "given/key.csv")):
        status, _, err = run(["lab5", "--year", "2026", *args, "1-3"], work)
        check(status == 0 and (work / key).is_file(), f"{args}: {status}: {err}")
    # On purpose: the key among the files.
    status, _, err = run(["lab5", "--year", "2026", "-o", "mine", "--key", "mine/key.csv",
                          "--key-with-files", "1-2"], work)
    check(status == 0 and tree(work / "mine") == ["Lab_5_01.txt", "Lab_5_02.txt",
                                                  "key.conventions.txt", "key.csv"],
          f"--key-with-files: {status}: {err} {tree(work / 'mine')}")


def group_verify_key(work):
    """verify --key says whose file each one is, by the key's records; a file that is no file
    of the key is said to be so, then searched for as verify does without a key."""
    (work / "roster.csv").write_text("student,variant\nПетрова Анна,27\nBoris,\n",
                                     encoding="utf-8")
    status, _, err = run(["lab5", "--year", "2026", "-o", "class", "--roster", "roster.csv",
                          "--key", "key.csv", "1"], work)
    check(status == 0, f"the class: {status}: {err}")
    run(["lab5", "--year", "2026", "-o", "plain", "--key", "plain.json", "4-5"], work)
    anna = work / "class/Петрова Анна/Lab_5_27.txt"
    boris = work / "class/Boris/Lab_5_01.txt"
    stranger = file_of(work, "lab5", 2026, 3)
    status, out, err = run(["verify", "--year", "2026", "--key", "key.csv", str(anna),
                            str(boris), str(stranger)], work)
    check(out.startswith(f"{anna}: the file of Петрова Анна, lab5gen variant 27, 2026\n"
                         f"{boris}: the file of Boris, lab5gen variant 1, 2026\n"
                         f"{stranger}: no file of the key 'key.csv'\n"
                         f"{stranger}: lab5gen variant 3 in 2026, as Lab_5_03.txt\n"),
          f"verify --key: {out!r} {err!r}")
    check(status == 1, f"verify --key with a file outside the key: status {status}")
    # A JSON key without a roster; every file of it: status 0.
    plain = work / "plain/Lab_5_05.txt"
    status, out, err = run(["verify", "--key", "plain.json", str(plain)], work)
    check(status == 0 and out == f"{plain}: the file of lab5gen variant 5, 2026, Lab_5_05.txt "
          "in the key\n", f"verify --key JSON: {status}: {out!r} {err!r}")
    # What is no key is refused before any file is read.
    (work / "bad.csv").write_text("student\nAnna\n")
    status, out, err = run(["verify", "--key", "bad.csv", str(plain)], work)
    check(status == 2 and "the key 'bad.csv': not an answer key" in err and not out,
          f"verify --key of no key: {status}: {out!r} {err!r}")
    status, out, err = run(["verify", "--key", "missing.csv", str(plain)], work)
    check(status == 1 and "cannot read the key 'missing.csv'" in err and not out,
          f"verify --key of a missing key: {status}: {out!r} {err!r}")


def file_of(work, lab, year, variant):
    folder = work / f"{lab}_{year}_{variant}"
    status, _, err = run([lab, "--year", str(year), "-o", str(folder), str(variant)], work)
    check(status == 0, f"{lab} {year} {variant}: {err}")
    return next(folder.iterdir())


def run_on_terminal(args, cwd):
    """labgen with standard error on a terminal; returns status and what the terminal got."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(LABGEN, [LABGEN, *args], dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8"))
    seen = b""
    while True:
        ready, _, _ = select.select([master], [], [], 600)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), seen.decode(errors="replace")


def group_verify(work):
    # lab67 positions by year + variant: variant 7 of 2025 is variant 6 of 2026. (A file of 30
    # rows of 3 fields is searched among lab1gen's variants as well, a pass of its calls; a
    # sanitized build takes minutes for it and leaves this case to the other builds.)
    if not QUICK:
        path = file_of(work, "lab67", 2025, 7)
        status, out, err = run(["verify", "--year", "2025-2026", str(path)], work)
        check(status == 0 and f"{path}: lab67gen variant 7 in 2025, as Lab_6-707.txt\n" in out
              and f"{path}: lab67gen variant 6 in 2026, as Lab_6-706.txt\n" in out and
              "by year + variant" in out and "add up to 2032" in out,
              f"verify lab67: {status}: {out} {err}")
    # Nothing in the range: a hint at --year, and no progress on a pipe.
    path = file_of(work, "lab5", 1990, 3)
    status, out, err = run(["verify", "--year", "2025-2026", str(path)], work)
    check(status == 1 and "written by no variant of lab1gen, lab5gen or lab67gen in 2025 to 2026"
          in out and "--year" in err, f"verify, no match: {status}: {out} {err}")
    check("searching" not in err, f"progress on a pipe: {err}")
    # A range that holds the year: one line for the variant with every year that writes it;
    # the search takes more than a second and shows its progress on a terminal. (Every year
    # takes some three seconds in a Release build on 15 cores; a sanitized build takes as long
    # for a few centuries.)
    if QUICK:
        years = "1800-2026"
        wanted = [f"{path}: lab5gen variant 3 in 1989 to 1991, as Lab_5_03.txt\r\n"]
    else:
        years = "1-9999"
        wanted = [f"{path}: lab5gen variant 3 in 1989 to 1991, 2583, ",
                  f"{path}: lab5gen variant 2 in 5221 to 5227, as Lab_5_02.txt\r\n"]
    status, seen = run_on_terminal(["verify", "--year", years, str(path)], work)
    lines = seen.split("\r")
    check(status == 0 and "labgen: searching lab5gen " in seen and "%" in seen and
          len(lines) == len(set(lines)) and all(line in seen for line in wanted),
          f"verify on a terminal: {status}: {seen[:300]!r} ... {seen[-300:]!r}")


def main():
    global LABGEN, QUICK
    args = sys.argv[1:]
    if args and args[0] == "--quick":
        QUICK = True
        args = args[1:]
    LABGEN = os.path.realpath(args[0])
    groups = {"folders": group_folders, "key": group_key, "unlike": group_unlike,
              "roster": group_roster, "verify": group_verify, "key-place": group_key_place,
              "verify-key": group_verify_key}
    for name in args[1:]:
        with tempfile.TemporaryDirectory() as work:
            groups[name](Path(work))
    print(f"{CHECKS[0]} checks, {len(FAILURES)} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
