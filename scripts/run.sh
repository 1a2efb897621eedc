#!/usr/bin/env bash
# The first run on a fresh machine: installs what the build lacks (Debian's cmake, g++, make
# and libeigen3-dev, with apt-get as root, else through sudo), builds the four programs in
# build/ and starts one of them in the current folder, where it writes its files.
#
#   scripts/run.sh [lab1gen | lab5gen | lab67gen]      (lab67gen when none is named)
#   scripts/run.sh labgen ARGUMENTS...                  (labgen with those arguments)
#
# Everything the set-up says goes to standard error and it reads nothing: standard input and
# output are the program's (echo 7 | scripts/run.sh). Its last lines say where the programs are.
set -euo pipefail
program=${1:-lab67gen}
case "$program" in
  lab1gen | lab5gen | lab67gen) [ $# -le 1 ] || { echo "$program takes no arguments here" >&2; exit 2; } ;;
  labgen) shift ;;
  *) echo "usage: $0 [lab1gen | lab5gen | lab67gen] | $0 labgen ARGUMENTS..." >&2; exit 2 ;;
esac
here=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

# A tool already on the PATH is used as it is, whoever installed it; Eigen's headers (labgen's
# only library) wherever Debian or the system keeps them.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v c++ >/dev/null || command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
have_eigen() {
  local d
  for d in /usr/include/eigen3 /usr/local/include/eigen3 /opt/homebrew/include/eigen3; do
    [ -e "$d/Eigen/Dense" ] && return 0
  done
  return 1
}
have_eigen || missing+=(libeigen3-dev)
if [ ${#missing[@]} -gt 0 ]; then
  if command -v apt-get >/dev/null; then
    source "$root/scripts/packages.sh"
    install_missing "${missing[@]}" </dev/null >&2
  elif [ "${missing[*]}" = libeigen3-dev ] && [ "$program" != labgen ]; then
    echo "Eigen is missing: lab1gen, lab5gen and lab67gen are built, labgen is not." >&2
  else
    echo "Missing: ${missing[*]}. Install CMake 3.25 or later, a C++20 compiler, make and" \
         "Eigen 3.3 or later (labgen's headers), then run this again." >&2
    exit 1
  fi
fi

# CMake's own CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per processor.
parallel=(-j "$(nproc 2>/dev/null || echo 2)")
[ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || parallel=()
cmake -S "$root" -B "$build" </dev/null >&2
targets=(lab1gen lab5gen lab67gen)
# labgen's target exists when configure found Eigen (the whole list is read: no early exit).
if cmake --build "$build" --target help </dev/null 2>/dev/null | grep -x '\.\.\. labgen' >/dev/null; then
  targets+=(labgen)
elif [ "$program" = labgen ]; then
  echo "labgen was not built: it needs Eigen 3.3 or later (Debian: libeigen3-dev)." >&2
  exit 1
fi
cmake --build "$build" "${parallel[@]}" --target "${targets[@]}" </dev/null >&2

{
  echo
  echo "The programs are in $build:"
  for target in "${targets[@]}"; do
    case "$target" in
      labgen) echo "  $build/labgen/labgen" ;;
      *) echo "  $build/${target%gen}/$target" ;;
    esac
  done
} >&2
cd "$here"
if [ "$program" = labgen ]; then
  exec "$build/labgen/labgen" "$@"
fi
exec "$build/${program%gen}/$program"
