#!/usr/bin/env bash
# Times labgen writing all 65,536 variants of lab1 for 2026 (full file names, so that they do
# not share names), with and without the answer key, next to lab1gen's own run of variant
# 65535, the run that the whole pass costs as much as.
#
#   bench/labgen_bench.sh [BUILD_DIR]     (default: build-bench; a Release build)
set -euo pipefail
build=$(realpath "${1:-build-bench}")
labgen=$build/labgen/labgen
lab1gen=$build/lab1/lab1gen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC

seconds() {  # command... -> wall seconds
  local TIMEFORMAT=%R
  { time "$@" >/dev/null; } 2>&1
}

echo "machine: $(nproc) cores, $(uname -m)"
mkdir "$work/one"
t_one=$(cd "$work/one" && seconds bash -c \
  "printf '65535\n' | faketime '2026-06-15 12:00:00' '$lab1gen'")
mkdir "$work/all"
t_all=$(seconds "$labgen" lab1 --year 2026 --full-names -o "$work/all" 0-65535)
count=$(ls "$work/all" | wc -l)
rm -rf "$work/all" && mkdir "$work/all"
t_key=$(seconds "$labgen" lab1 --year 2026 --full-names -o "$work/all" --key "$work/key.csv" \
  0-65535)
printf '| %-62s | %8s s |\n' "lab1gen, variant 65535, 2026 (one run)" "$t_one"
printf '| %-62s | %8s s |\n' "labgen lab1, all 65,536 variants, 2026 ($count files)" "$t_all"
printf '| %-62s | %8s s |\n' "the same with --key (CSV)" "$t_key"
