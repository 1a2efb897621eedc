#!/usr/bin/env python3
"""Lists the C++ functions longer than a limit, longest first.

    python3 scripts/long_functions.py            # the tracked C++ files, functions over 80 lines
    python3 scripts/long_functions.py --limit 60 labgen/grade.cpp
    python3 scripts/long_functions.py --top 5    # the five longest, whatever their length

A function's length runs from the first line of its declaration (the template line, if any) to
its closing brace. The scan works on the text alone, so it needs no build and reads every
platform's sources alike: comments, string and character literals (raw ones too) and
preprocessor lines are blanked first, then the braces are followed. A brace at namespace or
class level opens a function body when what stands before it ends in a parameter list (and its
qualifiers) or in a constructor's initialisers; one after `=` or a bare name opens data. Lambdas
and local classes count as part of the function they stand in. Prints `lines file:line name`,
one function a line, and always exits 0: it is a tool for reading, not a gate.
"""

import argparse
import os
import re
import subprocess
import sys

SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")

# What may follow a function's parameter list before its body.
AFTER_PARAMETERS = re.compile(
    r"\)\s*(?:const\b|volatile\b|&&|&|noexcept\b(?:\s*\([^()]*\))?|override\b|final\b|"
    r"mutable\b|constexpr\b|->[^;{}]*|requires\b[^;{}]*|try\b|\[\[[^\]]*\]\]|\s)*$"
)
# A constructor's initialiser list: `) :` (not `::`) after the parameters.
INITIALISERS = re.compile(r"\)\s*(?:noexcept\b\s*)?:(?!:)")
ACCESS_LABEL = re.compile(r"^\s*(?:public|private|protected)\s*:(?!:)")
CONTAINER = re.compile(r"^\s*(?:namespace\b|extern\s+\"\s*\"|(?:template\s*<.*>\s*)?(?:class|struct|union)\b)")
ENUM = re.compile(r"^\s*enum\b")


def blank_non_code(text):
    """Returns the text with comments, literals and preprocessor lines turned into spaces,
    newlines kept, so that offsets and line numbers stay those of the file."""
    out = list(text)
    i, n = 0, len(text)
    at_line_start = True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if at_line_start and c in " \t":
            i += 1
            continue
        if at_line_start and c == "#":
            j = i
            while j < n:
                if text[j] == "\n" and text[j - 1] != "\\":
                    break
                j += 1
            blank(i, j)
            i = j
            continue
        at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_") or text[i - 1] in "uU8L"):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            blank(i + 1, end)
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and re.match(r"[0-9A-Fa-f]", text[i + 1 : i + 2] or " "):
                prev = re.search(r"[\w']*$", text[:i]).group(0)
                if prev[:1].isdigit():
                    out[i] = " "
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def function_name(header):
    """The name before the parameter list: `Roster parse_roster(std::string_view b)` ->
    `parse_roster`; a macro such as TEST(Suite, Case) keeps its arguments."""
    depth = 0
    for k, c in enumerate(header):
        if c == "(" and depth == 0:
            m = re.search(r"((?:[\w~]+\s*::\s*)*(?:operator\s*(?:\(\s*\)|[^\w\s(]+|\w+)|[~\w]+))\s*$", header[:k])
            if m:
                name = re.sub(r"\s+", "", m.group(1))
                if re.fullmatch(r"[A-Z_0-9]+", name.split("::")[-1]):
                    close = header.find(")", k)
                    return name + re.sub(r"\s+", " ", header[k : close + 1])
                return name
            if header[:k].rstrip().endswith("]"):
                return "(lambda)"
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth = max(depth - 1, 0)
    return header.strip().split("\n")[0][:40]


def scan(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = blank_non_code(f.read())
    found = []
    stack = []  # (kind, start offset, header)
    header_start = 0
    line_of = []
    line = 1
    for c in code:
        line_of.append(line)
        if c == "\n":
            line += 1
    in_function = 0
    for i, c in enumerate(code):
        if c == ";" and not in_function and not any(k == "data" for k, _, _ in stack):
            header_start = i + 1
        elif c == "{":
            if in_function or any(k == "data" for k, _, _ in stack):
                stack.append(("inner", i, ""))
                continue
            header = code[header_start:i]
            label = ACCESS_LABEL.match(header)
            if label:
                header_start += label.end()
                header = code[header_start:i]
            flat = header.strip()
            if CONTAINER.match(flat) and "(" not in flat.split("{")[0]:
                kind = "container"
            elif ENUM.match(flat):
                kind = "data"
            elif INITIALISERS.search(flat) and re.search(r"[\w>]\s*$", flat):
                kind = "initialiser"
            elif AFTER_PARAMETERS.search(flat) or INITIALISERS.search(flat):
                kind = "function"
            else:
                kind = "data"
            stack.append((kind, i, header))
            if kind == "function":
                in_function += 1
            elif kind == "container":
                header_start = i + 1
        elif c == "}":
            if not stack:
                print(f"{path}: unbalanced closing brace at line {line_of[i]}", file=sys.stderr)
                continue
            kind, start, header = stack.pop()
            if kind == "function":
                in_function -= 1
                skip = len(header) - len(header.lstrip())
                first = line_of[header_start + skip] if header.strip() else line_of[start]
                found.append((line_of[i] - first + 1, path, first, function_name(header)))
                header_start = i + 1
            elif kind == "container":
                header_start = i + 1
            # Data and initialiser braces leave the statement open until its `;` or body.
    if stack:
        print(f"{path}: {len(stack)} braces left open at the end", file=sys.stderr)
    return found


def tracked_files(root):
    names = subprocess.run(
        ["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True, text=True
    ).stdout.split("\0")
    return [os.path.join(root, n) for n in names if n.endswith(SUFFIXES)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("paths", nargs="*", help="files to read (default: every tracked C++ file)")
    parser.add_argument("--limit", type=int, default=80, help="list functions longer than this")
    parser.add_argument("--top", type=int, help="list the N longest, whatever their length")
    args = parser.parse_args()
    root = subprocess.run(
        ["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True, text=True
    ).stdout.strip()
    paths = args.paths or tracked_files(root)
    found = []
    for path in paths:
        found.extend(scan(path))
    found.sort(key=lambda f: (-f[0], f[1], f[2]))
    if args.top:
        found = found[: args.top]
    else:
        found = [f for f in found if f[0] > args.limit]
    for length, path, first, name in found:
        print(f"{length:5d} {os.path.relpath(path)}:{first} {name}")


if __name__ == "__main__":
    main()
