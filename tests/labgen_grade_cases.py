#!/usr/bin/env python3
"""labgen grade as a teacher runs it, as a process: a class of 30 with a roster of Cyrillic
names, the answers that students handed in (right, rounded, 1% off, with decimal commas,
missing), graded against the CSV key and the JSON key; and each bad input refused with the
row and column and nothing written.

    labgen_grade_cases.py LABGEN

Exit status 0 when every case passed.
"""

import csv
import io
import os
import subprocess
import sys
import tempfile
from decimal import Decimal, ROUND_DOWN, ROUND_HALF_UP
from pathlib import Path

LABGEN = None
FAILURES = []

SURNAMES = ["Иванов", "Петрова", "Сидоров", "Кузнецова", "Смирнов", "Попова", "Васильев",
            "Морозова", "Новиков", "Фёдорова", "Волков", "Соловьёва", "Лебедев", "Козлова",
            "Егоров", "Павлова", "Орлов", "Андреева", "Макаров", "Никитина", "Захаров",
            "Зайцева", "Борисов", "Яковлева", "Григорьев", "Романова", "Воробьёв", "Сергеева",
            "Кириллов", "Жукова"]


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAILED:", message)
    return condition


def run(args, cwd):
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", LANGUAGE="", LANG="C.UTF-8")
    done = subprocess.run([LABGEN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=600)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def tree(root):
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*"))


def significant(text, digits, rounding=ROUND_HALF_UP):
    """The key's number rounded (or cut) to `digits` significant digits, as a decimal text."""
    d = Decimal(text)
    if d == 0:
        return "0"
    place = Decimal(1).scaleb(d.adjusted() - digits + 1)
    return format(d.quantize(place, rounding=rounding), f".{digits - 1}e")


def decimal_comma(text):
    return text.replace(".", ",")


def off_by_percent(text, percent):
    return repr(float(text) * (1 + percent / 100))


def read_csv(path, delimiter=";"):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter=delimiter))


# The fields asked, with the headers the answers give them: the key's own name or the
# conventions' Russian one.
FIELDS = [("c2_b", "наклон 2"), ("c2_r2", "c2_r2"), ("c3_dw_p", "p DW 3"),
          ("c2_bg_lm", "BG 2"), ("autocorrelation_detected", "автокорреляция обнаружена")]


def answer_rows(key):
    """The rows of ANSWERS and the points each student should get: student i answers in the
    way i mod 6 says."""
    rows = []
    expected = {}
    for i, record in enumerate(key):
        way = i % 6
        row = {"ФИО": record["student"]}
        points = 0
        for field, header in FIELDS:
            value = record[field]
            if field == "autocorrelation_detected":
                truth = value == "TRUE"
                answer = ["да" if truth else "нет", "TRUE" if truth else "FALSE",
                          "1" if truth else "0", "yes" if truth else "no",
                          "нет" if truth else "да", ""][way]
                points += way < 4
            elif way == 0:  # the key's text as it is
                answer, right = value, True
            elif way == 1:  # rounded to three significant digits
                answer, right = significant(value, 3), True
            elif way == 2:  # rounded to four, with a decimal comma
                answer, right = decimal_comma(significant(value, 4)), True
            elif way == 3:  # one digit only: two are needed
                # right when the key rounded or cut to two digits is that digit and a 0
                answer = significant(value, 1)
                right = Decimal(answer) in (Decimal(significant(value, 2)),
                                            Decimal(significant(value, 2, ROUND_DOWN)))
            elif way == 4:  # 1% off
                answer, right = decimal_comma(off_by_percent(value, 1)), False
            else:  # left out
                answer, right = "", False
            if field != "autocorrelation_detected":
                points += right
            row[header] = answer
        rows.append(row)
        expected[record["student"]] = points
    return rows, expected


def write_answers(path, rows, headers, delimiter=";", encoding="utf-8"):
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=headers, delimiter=delimiter, lineterminator="\r\n")
    writer.writeheader()
    for row in rows:
        writer.writerow(row)
    Path(path).write_bytes(out.getvalue().encode(encoding))


def class_of_30(tmp):
    roster = Path(tmp, "группа.csv")
    lines = ["student;email;номер"]
    for i, name in enumerate(SURNAMES):
        lines.append(f"{name} {chr(ord('А') + i % 28)}{chr(ord('А') + (i * 7) % 28)};"
                     f"s{i + 1}@example.org;{2026000 + i}")
    roster.write_text("\r\n".join(lines) + "\r\n", encoding="utf-8")
    status, _, err = run(["lab67", "--year", "2026", "-o", "класс", "--roster", roster.name,
                          "--key", "ключ.csv", "--count", "30"], tmp)
    check(status == 0, f"the class of 30 is written: {err}")
    status, _, err = run(["lab67", "--year", "2026", "-o", "класс2", "--roster", roster.name,
                          "--key", "ключ.json", "--count", "30"], tmp)
    check(status == 0, f"the class of 30 is written with a JSON key: {err}")
    with open(Path(tmp, "ключ.csv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def case_class(tmp, key):
    rows, expected = answer_rows(key)
    headers = ["ФИО"] + [h for _, h in FIELDS]
    write_answers(Path(tmp, "ответы.csv"), rows, headers)
    for key_name in ("ключ.csv", "ключ.json"):
        out = Path(tmp, "оценки")
        out.mkdir(exist_ok=True)
        status, _, err = run(["grade", "--key", key_name, "ответы.csv", "-o",
                              "оценки/итог.csv"], tmp)
        if not check(status == 0, f"{key_name}: grade succeeds: {err}"):
            continue
        grades = read_csv(out / "итог.csv")
        check(len(grades) == 30, f"{key_name}: a row per student")
        got = {g["student"]: int(g["total"]) for g in grades}
        check(got == expected, f"{key_name}: the totals are {expected}, not {got}")
        check(all(g["out_of"] == "5" for g in grades), f"{key_name}: out of 5 points")
        for g in grades:
            record = next(r for r in key if r["student"] == g["student"])
            check(g["c2_b_key"] == record["c2_b"], f"{key_name}: the key's value beside the answer")
        book = read_csv(out / "итог.gradebook.csv")
        check([b["student"] for b in book] == [g["student"] for g in grades],
              f"{key_name}: the grade book has every student")
        check(all(b["grade"] == str(got[b["student"]]) for b in book),
              f"{key_name}: the grade book's grades")
        roster = {r["student"]: r for r in key}
        check(all(b["email"] == roster[b["student"]]["email"] and
                  b["номер"] == roster[b["student"]]["номер"] and b["email"].endswith(".org")
                  for b in book), f"{key_name}: the roster's email and number carried through "
                                  f"the key into the grade book: {book[:2]}")
        check("30" in err and "c2_b" in err, f"{key_name}: a summary on standard error: {err}")
        for f in out.iterdir():
            f.unlink()
        out.rmdir()

    # A tolerance of 2% takes the answers 1% off; the slope is worth 2 points.
    status, out, err = run(["grade", "--key", "ключ.csv", "--tolerance", "c2_*=0.02",
                            "--points", "c2_b=2", "ответы.csv"], tmp)
    if check(status == 0, f"grade with --tolerance succeeds: {err}"):
        grades = list(csv.DictReader(io.StringIO(out), delimiter=";"))
        for i, g in enumerate(grades):
            check(g["out_of"] == "6", f"out of 6 points with the slope's 2: {g['out_of']}")
            if i % 6 == 4:
                check(g["c2_b_points"] == "2" and g["c2_r2_points"] == "1" and
                      g["c3_dw_p_points"] == "0", f"a 1% slip within c2_* tolerance only: {g}")

    # Answers saved by a spreadsheet in Windows-1251, UTF-16 ("Unicode text") or UTF-8 with its
    # mark, by variant, with commas.
    by_variant = [{"вариант": r["variant"], "c2_r2": r["c2_r2"].replace(".", ",")} for r in key]
    for encoding in ("cp1251", "utf-16", "utf-8-sig"):
        write_answers(Path(tmp, f"ответы-{encoding}.csv"), by_variant, ["вариант", "c2_r2"], ",",
                      encoding)
        status, out, err = run(["grade", "--key", "ключ.csv", f"ответы-{encoding}.csv"], tmp)
        if check(status == 0, f"answers in {encoding} by variant: {err}"):
            grades = list(csv.DictReader(io.StringIO(out)))
            check(all(g["total"] == "1" for g in grades),
                  f"{encoding}: every quoted decimal comma is right")


def case_factors(tmp):
    """lab5 by variant: the active factors as names, numbers or with semicolons, in any order,
    and the verdict in Russian."""
    status, _, err = run(["lab5", "--year", "2026", "-o", "класс5", "--key", "ключ5.csv",
                          "1-6"], tmp)
    if not check(status == 0, f"lab5's class: {err}"):
        return
    with open(Path(tmp, "ключ5.csv"), newline="") as f:
        key = list(csv.DictReader(f))
    rows, expected = [], []
    for i, record in enumerate(key):
        names = record["active_factors"].split()
        numbers = [n[1:] for n in names]
        answer = [" ".join(reversed(names)), "; ".join(numbers), ", ".join(numbers),
                  " ".join(names[:-1]), " ".join(names + ["X9"]), ""][i]
        rows.append({"вариант": record["variant"], "активные факторы": answer,
                     "detectable": "да" if record["detectable"] == "TRUE" else "нет"})
        expected.append(str((i < 3) + 1))
    write_answers(Path(tmp, "ответы5.csv"), rows, ["вариант", "активные факторы", "detectable"])
    status, out, err = run(["grade", "--key", "ключ5.csv", "ответы5.csv"], tmp)
    if check(status == 0, f"lab5's answers: {err}"):
        totals = [g["total"] for g in csv.DictReader(io.StringIO(out), delimiter=";")]
        check(totals == expected, f"the factors as sets: totals {totals}, not {expected}")


def case_bad_inputs(tmp, key):
    first, second = key[0]["student"], key[1]["student"]
    cases = [
        ("an unknown student", [["ФИО", "c2_r2"], [first, "0.5"], ["Незнакомов Н", "0.5"]],
         ["row 3", "column 1", "Незнакомов Н"]),
        ("a field the key lacks", [["ФИО", "c2_r2", "c4_r2"], [first, "0.5", "1"]],
         ["column 3", "c4_r2"]),
        ("two rows for one student", [["ФИО", "c2_r2"], [first, "0.5"], [second, "0.1"],
                                      [first, "0.4"]], ["rows 2 and 4", first]),
        ("no student or variant column", [["имя", "c2_r2"], [first, "0.5"]], ["column 1"]),
        ("a variant that is not the student's",
         [["student", "variant", "c2_r2"], [first, "999", "0.5"]], ["row 2", "column 2"]),
    ]
    for name, lines, words in cases:
        with tempfile.TemporaryDirectory(dir=tmp) as work:
            for f in ("ключ.csv",):
                Path(work, f).write_bytes(Path(tmp, f).read_bytes())
            Path(work, "ответы.csv").write_text(
                "".join(";".join(line) + "\n" for line in lines), encoding="utf-8")
            before = tree(work)
            status, out, err = run(["grade", "--key", "ключ.csv", "ответы.csv", "-o",
                                    "итог.csv"], work)
            check(status == 1, f"{name}: exit status 1, not {status}")
            check(all(w in err for w in words), f"{name}: the message names {words}: {err}")
            check("nothing was written" in err, f"{name}: says nothing was written: {err}")
            check(tree(work) == before and out == "", f"{name}: nothing is written")
    status, _, err = run(["grade", "--key", "ключ.csv", "--tolerance", "c2_b", "ответы.csv"], tmp)
    check(status == 2 and "FIELD=NUMBER" in err, f"a bad --tolerance is a usage error: {err}")
    # A JSON key whose records lack their variants (no key that labgen wrote) is refused, not
    # graded with another field in the variant's place.
    with tempfile.TemporaryDirectory(dir=tmp) as work:
        Path(work, "ключ.json").write_text(
            '{"program": "lab67gen", "variants": [{"student": "%s", "file": "Lab_6-701.txt", '
            '"c2_r2": 0.5}]}' % first, encoding="utf-8")
        Path(work, "ответы.csv").write_text(f"ФИО;c2_r2\n{first};0.5\n", encoding="utf-8")
        status, out, err = run(["grade", "--key", "ключ.json", "ответы.csv"], work)
        check(status == 1 and "no variant and file columns" in err and out == "",
              f"a JSON key without variants is refused: {status} {out!r} {err}")


def main():
    global LABGEN
    LABGEN = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        key = class_of_30(tmp)
        if key:
            case_class(tmp, key)
            case_bad_inputs(tmp, key)
        case_factors(tmp)
    print("FAILED" if FAILURES else "passed", f"({len(FAILURES)} failures)")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
