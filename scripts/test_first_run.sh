#!/usr/bin/env bash
# The README's first command on a machine without GoogleTest: a fresh clone of this checkout's
# commit, run in a private mount namespace where GoogleTest's headers, libraries and CMake
# files are hidden. Started in the clone as the README says, the program must write variant 0's
# file there, and git must see nothing new. Needs root (unshare).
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
INSIDE
cmp "$work/clone/Lab_6-700.txt" tests/golden/Lab_6-700.txt
[ -z "$(git -C "$work/clone" status --porcelain)" ]
echo "first run: built and ran lab67gen without GoogleTest"
