#!/usr/bin/env bash
# The README's first command on a machine without GoogleTest: a fresh clone of this checkout's
# commit, run in a private mount namespace where GoogleTest's headers, libraries and CMake
# files are hidden. Started in the clone as the README says, it must build the four programs,
# say where they are, and lab67gen must write variant 0's file there, and git must see nothing
# new; then `scripts/run.sh labgen ...` from another folder writes a class of three and its key
# there. Needs root (unshare).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "first run: skipped, a private mount namespace needs root" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks . "$work/clone"
git -C "$work/clone" checkout -q "$(git rev-parse HEAD)"

unshare -m --propagation private bash -euo pipefail -s "$work" <<'INSIDE'
work=$1
for d in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest \
         /usr/lib/*/cmake/GTest; do
  [ -d "$d" ] && mount -t tmpfs tmpfs "$d"
done
for f in /usr/lib/*/libgtest*.a /usr/lib/*/libgmock*.a /usr/lib/*/libgtest*.so*; do
  [ -e "$f" ] && mount --bind /dev/null "$f"
done
[ ! -e /usr/include/gtest/gtest.h ] || { echo "GoogleTest is still visible" >&2; exit 1; }
cd "$work/clone"
if ! echo 0 | scripts/run.sh >"$work/stdout" 2>"$work/stderr"; then
  tail -40 "$work/stderr" >&2
  exit 1
fi
grep -q 'GoogleTest not found' "$work/stderr"
# The last lines name the four programs, each of which is there.
tail -4 "$work/stderr" >"$work/where"
for program in lab1/lab1gen lab5/lab5gen lab67/lab67gen labgen/labgen; do
  grep -qx "  $work/clone/build/$program" "$work/where" || { cat "$work/where" >&2; exit 1; }
  [ -x "$work/clone/build/$program" ]
done
mkdir "$work/teacher"
cd "$work/teacher"
if ! "$work/clone/scripts/run.sh" labgen lab5 --year 2026 -o class --key key.csv 1-3 \
    </dev/null >"$work/stdout" 2>"$work/stderr"; then
  tail -40 "$work/stderr" >&2
  exit 1
fi
INSIDE
cmp "$work/clone/Lab_6-700.txt" tests/golden/Lab_6-700.txt
[ -z "$(git -C "$work/clone" status --porcelain)" ]
cmp "$work/teacher/class/Lab_5_01.txt" tests/golden/Lab_5_01_2026.txt
[ "$(ls "$work/teacher/class")" = "$(printf 'Lab_5_01.txt\nLab_5_02.txt\nLab_5_03.txt')" ]
[ "$(wc -l <"$work/teacher/key.csv")" -eq 4 ]
for v in 01 02 03; do
  grep -q "$(sha256sum <"$work/teacher/class/Lab_5_$v.txt" | cut -c1-64)" "$work/teacher/key.csv"
done
echo "first run: built the four programs without GoogleTest, ran lab67gen and labgen"
