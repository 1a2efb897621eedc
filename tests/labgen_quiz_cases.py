#!/usr/bin/env python3
"""labgen quiz as a teacher runs it, as a process: a question bank for each lab, checked
against the Moodle XML format as its documentation gives it. The XML is well formed (xmllint);
every Cloze sub-question parses by the embedded-answers grammar below; each attached file's
bytes are the program's; each numerical answer is the key's value, with a tolerance that
accepts the key rounded to three significant digits and refuses a value 1% off; each
multiple choice has one right answer, the key's.

    labgen_quiz_cases.py LABGEN GOLDEN_DIR

Exit status 0 when every case passed.
"""

import base64
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

LABGEN = None
GOLDEN = None
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAILED:", message)
    return condition


def run(args, cwd, language="C.UTF-8"):
    env = dict(os.environ, TZ="UTC", LC_ALL=language, LANG=language, LANGUAGE="")
    done = subprocess.run([LABGEN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=600)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


# The embedded answers (Cloze) grammar as Moodle documents it:
#   {WEIGHT:TYPE:ANSWER~ANSWER...}  WEIGHT a whole number (may be left out), TYPE one of the
#   names below, each ANSWER [=|%PERCENT%]TEXT[#FEEDBACK], in TEXT and FEEDBACK the characters
#   } ~ # / " \ escaped by a backslash; a NUMERICAL answer's TEXT is VALUE[:TOLERANCE].
TYPES = {"SHORTANSWER", "SA", "MW", "SHORTANSWER_C", "SAC", "MWC", "NUMERICAL", "NM",
         "MULTICHOICE", "MC", "MULTICHOICE_V", "MCV", "MULTICHOICE_H", "MCH", "MULTICHOICE_S",
         "MCS", "MULTICHOICE_VS", "MCVS", "MULTICHOICE_HS", "MCHS", "MULTIRESPONSE", "MR",
         "MULTIRESPONSE_H", "MRH", "MULTIRESPONSE_S", "MRS", "MULTIRESPONSE_HS", "MRHS"}
NUMBER = re.compile(r"-?(\d+(\.\d*)?|\.\d+)$")


def split_unescaped(text, separator):
    parts, current, i = [], "", 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            current += text[i:i + 2]
            i += 2
            continue
        if c == separator:
            parts.append(current)
            current = ""
        else:
            current += c
        i += 1
    parts.append(current)
    return parts


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def parse_cloze(html):
    """Every sub-question of a question text: (weight, type, [(fraction, text, feedback)]).
    Raises ValueError on text that the grammar does not allow."""
    out = []
    i = 0
    while True:
        start = html.find("{", i)
        if start < 0:
            break
        end = start + 1
        while end < len(html) and html[end] != "}":
            end += 2 if html[end] == "\\" else 1
        if end >= len(html):
            raise ValueError("a sub-question is not closed")
        body = html[start + 1:end]
        m = re.match(r"(\d*):([A-Z_]+):(.*)$", body, re.S)
        if not m:
            raise ValueError(f"not WEIGHT:TYPE:ANSWERS: {body!r}")
        weight, kind, answers = int(m.group(1) or 1), m.group(2), m.group(3)
        if kind not in TYPES:
            raise ValueError(f"unknown type {kind}")
        parsed = []
        for answer in split_unescaped(answers, "~"):
            fraction = 0
            if answer.startswith("="):
                fraction, answer = 100, answer[1:]
            elif answer.startswith("%"):
                pm = re.match(r"%(-?\d+(\.\d+)?)%", answer)
                if not pm:
                    raise ValueError(f"bad percent in {answer!r}")
                fraction, answer = float(pm.group(1)), answer[pm.end():]
            pieces = split_unescaped(answer, "#")
            if len(pieces) > 2:
                raise ValueError(f"an unescaped # in {answer!r}")
            parsed.append((fraction, unescape(pieces[0]), unescape(pieces[1]) if len(pieces) > 1
                           else ""))
        if kind in ("NUMERICAL", "NM"):
            for _, text, _ in parsed:
                value, _, tolerance = text.partition(":")
                if not NUMBER.match(value) or (tolerance and not NUMBER.match(tolerance)):
                    raise ValueError(f"not a number: {text!r}")
        out.append((weight, kind, parsed))
        i = end + 1
    return out


def round3(text):
    d = Decimal(text)
    if d == 0:
        return d
    return d.quantize(Decimal(1).scaleb(d.adjusted() - 2), rounding=ROUND_HALF_UP)


def graded_right(answer, student):
    """Moodle's numerical rule: right when |student - value| <= tolerance."""
    value, _, tolerance = answer.partition(":")
    return abs(Decimal(student) - Decimal(value)) <= Decimal(tolerance or "0")


# The fields asked of each lab, and how many sub-questions each gives.
CASES = [
    ("lab1", "7", ["r_12", "t_12", "p_12", "p_23", "detectable"]),
    ("lab5", "7,11,12", ["b1", "se1", "p3", "r2", "f_p", "vif2", "active_factors", "detectable"]),
    ("lab67", "1,2,3187", ["c2_b", "c2_r2", "c3_gq_p", "c2_bp_lm", "c2_dw_p", "c3_bg_lm", "p_col",
                           "heteroscedasticity_detected", "autocorrelation_detected"]),
]
PROGRAM_FILES = {("lab1", 7): "labgen_lab1_variant7_2026.txt",
                 ("lab5", 7): "labgen_lab5_variant7_2026.txt",
                 ("lab67", 1): "labgen_lab67_variant1_2026.txt",
                 ("lab67", 2): "labgen_lab67_variant2_2026.txt"}


def case_bank(tmp, lab, variants, fields, language):
    work = Path(tmp, f"{lab}_{language[:2]}")
    work.mkdir()
    lang = "ru" if language.startswith("ru") else "en"
    status, _, err = run(["quiz", lab, variants, "--year", "2026", "--key-fields", ",".join(fields),
                          "--lang", lang, "-o", "банк.xml"], work)
    if not check(status == 0, f"{lab}: quiz succeeds: {err}"):
        return
    lint = subprocess.run(["xmllint", "--noout", str(work / "банк.xml")], capture_output=True)
    check(lint.returncode == 0, f"{lab}: xmllint finds the XML well formed: {lint.stderr}")
    status, _, err = run([lab, variants, "--year", "2026", "-o", "files", "--key", "key.csv"], work)
    check(status == 0, f"{lab}: the files and key of the same variants: {err}")
    with open(work / "key.csv", newline="") as f:
        key = {int(r["variant"]): r for r in csv.DictReader(f)}

    root = ET.parse(work / "банк.xml").getroot()
    check(root.tag == "quiz", f"{lab}: the root is <quiz>")
    questions = root.findall("question")
    check(questions[0].get("type") == "category" and
          questions[0].findtext("category/text", "").startswith("$course$/"),
          f"{lab}: a category first")
    cloze = [q for q in questions if q.get("type") == "cloze"]
    check(len(cloze) == len(key), f"{lab}: one Cloze question per variant")
    for q, variant in zip(cloze, sorted(key)):
        record = key[variant]
        name = q.findtext("name/text", "")
        check(str(variant) in name, f"{lab} {variant}: the name {name!r} gives the variant")
        text = q.find("questiontext")
        check(text.get("format") == "html", f"{lab} {variant}: an HTML question text")
        html = text.findtext("text", "")
        files = text.findall("file")
        check(len(files) == 1, f"{lab} {variant}: one attached file")
        attached = files[0]
        check(attached.get("name") == record["file"] and attached.get("encoding") == "base64"
              and attached.get("path") == "/", f"{lab} {variant}: the file under the programs' name")
        data = base64.b64decode(attached.text or "", validate=True)
        check(data == (work / "files" / record["file"]).read_bytes(),
              f"{lab} {variant}: the attached bytes are labgen's file")
        if (lab, variant) in PROGRAM_FILES:
            check(data == Path(GOLDEN, PROGRAM_FILES[(lab, variant)]).read_bytes(),
                  f"{lab} {variant}: the attached bytes are the program's own file")
        links = re.findall(r'href="@@PLUGINFILE@@/([^"]+)"', html)
        check(links == [record["file"]], f"{lab} {variant}: the text links the file: {links}")
        try:
            subs = parse_cloze(html)
        except ValueError as e:
            check(False, f"{lab} {variant}: the Cloze grammar: {e}")
            continue
        expected = []
        for field in fields:
            if field == "active_factors":
                active = record[field].split()
                expected += [("MC", f"X{j}" in active) for j in range(1, 6)]
            elif record[field] in ("TRUE", "FALSE"):
                expected.append(("MC", record[field] == "TRUE"))
            elif record[field] != "NA":
                expected.append(("NUM", record[field]))
        check(len(subs) == len(expected), f"{lab} {variant}: {len(expected)} sub-questions, "
                                          f"not {len(subs)}")
        for (weight, kind, answers), (want, value) in zip(subs, expected):
            right = [a for a in answers if a[0] == 100]
            check(len(right) == 1, f"{lab} {variant}: one right answer in {answers}")
            if want == "NUM":
                check(kind == "NUMERICAL", f"{lab} {variant}: {value} asked as NUMERICAL")
                answer = right[0][1]
                check(Decimal(answer.partition(":")[0]) == Decimal(value),
                      f"{lab} {variant}: the answer {answer} is the key's {value}")
                check(graded_right(answer, str(round3(value))),
                      f"{lab} {variant}: {round3(value)} (the key to 3 digits) is right: {answer}")
                if Decimal(value) != 0:
                    for off in (Decimal("1.01"), Decimal("0.99")):
                        check(not graded_right(answer, str(Decimal(value) * off)),
                              f"{lab} {variant}: {value} x {off} is wrong: {answer}")
            else:
                check(kind == "MULTICHOICE", f"{lab} {variant}: a verdict asked as MULTICHOICE")
                words = ("да", "нет") if lang == "ru" else ("yes", "no")
                check(right[0][1] == (words[0] if value else words[1]) and
                      {a[1] for a in answers} == set(words),
                      f"{lab} {variant}: the right choice is the key's ({value}): {answers}")
        if lang == "ru":
            check("Файл" in html and "значащими" in html, f"{lab} {variant}: the text in Russian")
        else:
            check("The file" in html, f"{lab} {variant}: the text in English")


def case_refusals(tmp):
    work = Path(tmp, "refusals")
    work.mkdir()
    for args, words in [
        (["quiz", "lab67", "1", "--key-fields", "c4_r2", "-o", "b.xml"], "c4_r2"),
        (["quiz", "lab67", "1", "--key-fields", "sha256", "-o", "b.xml"], "sha256"),
        (["quiz", "lab67", "1", "--key-fields", "c2_r2"], "-o"),
        (["quiz", "lab67", "1", "--key-fields", "c2_r2", "--lang", "de", "-o", "b.xml"], "--lang"),
    ]:
        status, _, err = run(args, work)
        check(status == 2 and words in err, f"{args}: a usage error naming {words}: {err}")
    status, _, err = run(["quiz", "lab67", "1,63600", "--year", "2026", "--key-fields", "c2_r2",
                          "-o", "b.xml"], work)
    check(status == 1 and "63600" in err, f"a variant the program cannot write: {err}")
    check(list(work.iterdir()) == [], "nothing is written after a refusal")


def main():
    global LABGEN, GOLDEN
    LABGEN = os.path.abspath(sys.argv[1])
    GOLDEN = os.path.abspath(sys.argv[2])
    if shutil.which("xmllint") is None:
        print("xmllint not found (Debian: libxml2-utils)")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        for lab, variants, fields in CASES:
            case_bank(tmp, lab, variants, fields, "ru_RU.UTF-8" if lab != "lab1" else "C.UTF-8")
        case_bank(tmp, "lab67", "5", ["c3_dw_p"], "C.UTF-8")
        case_refusals(tmp)
    print("FAILED" if FAILURES else "passed", f"({len(FAILURES)} failures)")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
