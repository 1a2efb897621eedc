#!/usr/bin/env bash
# aarch64, where long double is binary128 and Extended is the software one: the cross build
# with Debian's g++-aarch64-linux-gnu, its whole suite under qemu-aarch64 (unit tests, golden
# files, end-to-end and failure cases), then a sample of high variants of each program in
# 2026, compared byte for byte with the x86-64 build's files (build-ci), and labgen's classes
# with their keys, statistics included, compared with the x86-64 labgen's.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing g++-aarch64-linux-gnu qemu-user faketime

cmake --workflow --preset aarch64
if [[ ! -x build-ci/lab1/lab1gen || ! -x build-ci/labgen/labgen ]]; then
  cmake --preset ci
  cmake --build --preset ci
fi

# program variant: runs it in 2026 under the emulator and natively, and compares the files.
compare_variant() {
  local program=$1 variant=$2 work
  work=$(mktemp -d build-aarch64/sample.XXXXXX)
  mkdir "$work/aarch64" "$work/x86-64"
  local lab=${program%gen}
  (cd "$work/aarch64" && echo "$variant" |
     "$OLDPWD/tests/fake_year.sh" 2026 "$OLDPWD/build-aarch64/emulated/$program" >/dev/null)
  (cd "$work/x86-64" && echo "$variant" |
     "$OLDPWD/tests/fake_year.sh" 2026 "$OLDPWD/build-ci/$lab/$program" >/dev/null)
  if diff -r "$work/aarch64" "$work/x86-64" >/dev/null && [[ -n "$(ls "$work/aarch64")" ]]; then
    echo "test_aarch64: $program $variant (2026): the same file"
    rm -rf "$work"
  else
    echo "test_aarch64: $program $variant (2026): the files differ, see $work" >&2
    return 1
  fi
}
export -f compare_variant
# lab1's and lab5's variant 65535 are golden files of the suite; lab1 costs about a minute
# per 65,000 variants under the emulator, lab5 a quarter of that.
printf '%s\n' "lab1gen 40001" "lab5gen 65534" "lab5gen 61234" "lab5gen 50000" \
  "lab67gen 63509" "lab67gen 40000" "lab67gen 12345" |
  xargs -P 4 -L 1 bash -c 'compare_variant "$0" "$1"'

# lab variants: labgen's class in 2026 with a CSV and a JSON key, from the aarch64 build under
# the emulator and from the x86-64 one: the same folder, byte for byte (under a second each).
compare_class() {
  local lab=$1 variants=$2 work build
  work=$(mktemp -d build-aarch64/class.XXXXXX)
  for build in aarch64 x86-64; do
    local labgen=(build-ci/labgen/labgen)
    [[ $build == aarch64 ]] && labgen=(qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/labgen/labgen)
    for key in key.csv key.json; do
      "${labgen[@]}" "$lab" --year 2026 --full-names -o "$work/$build" --key "$work/$build/$key" \
        --key-with-files "$variants" >/dev/null
    done
  done
  if diff -r "$work/aarch64" "$work/x86-64" >/dev/null && [[ -s "$work/aarch64/key.csv" ]]; then
    echo "test_aarch64: labgen $lab $variants (2026): the same files and keys"
    rm -rf "$work"
  else
    echo "test_aarch64: labgen $lab $variants (2026): the files or keys differ, see $work" >&2
    return 1
  fi
}
compare_class lab1 0-200
compare_class lab5 0-400
compare_class lab67 0-400
