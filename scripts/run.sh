#!/usr/bin/env bash
# The first run on a fresh machine: installs the build tools that are missing (Debian's cmake,
# g++ and make, with apt-get as root, else through sudo), builds the three programs in build/
# and starts one of them in the current folder, where it writes its file.
#
#   scripts/run.sh [lab1gen | lab5gen | lab67gen]      (lab67gen when none is named)
set -euo pipefail
program=${1:-lab67gen}
case "$program" in
  lab1gen | lab5gen | lab67gen) ;;
  *) echo "usage: $0 [lab1gen | lab5gen | lab67gen]" >&2; exit 2 ;;
esac
here=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)

# A tool already on the PATH is used as it is, whoever installed it.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v c++ >/dev/null || command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
if [ ${#missing[@]} -gt 0 ]; then
  if ! command -v apt-get >/dev/null; then
    echo "Missing: ${missing[*]}. Install CMake 3.25 or later, a C++20 compiler and make." >&2
    exit 1
  fi
  source "$root/scripts/packages.sh"
  install_missing "${missing[@]}" </dev/null >&2
fi

# The set-up reads nothing and reports on standard error: standard input and output are the
# program's (echo 7 | scripts/run.sh).
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build" </dev/null >&2
cmake --build "$root/build" -j "$jobs" --target lab1gen lab5gen lab67gen </dev/null >&2
cd "$here"
exec "$root/build/${program%gen}/$program"
