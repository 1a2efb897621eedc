#!/usr/bin/env bash
# The software Extended on x86-64: the whole suite on the preset soft (golden files, end-to-end
# and failure cases included), then every variant of one year of each program through labgen,
# from the soft build and from the x87 build (build-ci), compared file by file, key by key
# and report by report.
set -euo pipefail
cd "$(dirname "$0")/.."

year=2026
cmake --workflow --preset soft
if [[ ! -x build-ci/labgen/labgen ]]; then
  cmake --preset ci
  cmake --build --preset ci
fi

work=$(mktemp -d build-soft/year.XXXXXX)
trap 'rm -rf "$work"' EXIT
for lab in lab1 lab5 lab67; do
  # The two builds' runs side by side: each is one process, mostly on one processor.
  for build in ci soft; do
    (
      mkdir -p "$work/$build/files"
      status=0
      "build-$build/labgen/labgen" "$lab" --year "$year" -o "$work/$build/files" --full-names \
        --key "$work/$build/key.csv" 0-65535 >"$work/$build/report" 2>&1 || status=$?
      echo "$status" >>"$work/$build/report"
    ) &
  done
  wait
  files=$(find "$work/ci/files" -type f | wc -l)
  if ! diff -r "$work/ci/files" "$work/soft/files" >/dev/null ||
     ! cmp -s "$work/ci/key.csv" "$work/soft/key.csv" ||
     ! cmp -s "$work/ci/report" "$work/soft/report"; then
    echo "test_soft: $lab $year differs between the x87 and the software Extended" >&2
    diff -r "$work/ci/files" "$work/soft/files" | head -20 >&2 || true
    diff "$work/ci/report" "$work/soft/report" >&2 || true
    exit 1
  fi
  echo "test_soft: $lab $year, variants 0-65535: $files files, key and report identical"
  rm -rf "$work/ci" "$work/soft"
done
