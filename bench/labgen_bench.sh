#!/usr/bin/env bash
# Times labgen writing all 65,536 variants of lab1 for 2026 (full file names, so that they do
# not share names), with and without the answer key, next to lab1gen's own run of variant
# 65535, the run that the whole pass costs as much as. Wall and CPU seconds (the generator
# may use several threads); the load average says how busy the machine was.
#
#   bench/labgen_bench.sh [BUILD_DIR]     (default: build-bench; a Release build)
set -euo pipefail
build=$(realpath "${1:-build-bench}")
labgen=$build/labgen/labgen
lab1gen=$build/lab1/lab1gen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC

timed() {  # command... -> "WALL s (CPU C s)"
  local TIMEFORMAT='%R %U %S' times
  times=$({ time "$@" >/dev/null 2>"$work/stderr.log"; } 2>&1) ||
    { cat "$work/stderr.log" >&2; exit 1; }
  read -r wall user sys <<<"$times"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f s (CPU %.2f s)", w, u + s }'
}

echo "machine: $(nproc) cores, $(uname -m); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
mkdir "$work/one"
t_one=$(cd "$work/one" && timed bash -c \
  "printf '65535\n' | faketime '2026-06-15 12:00:00' '$lab1gen'")
mkdir "$work/all"
t_all=$(timed "$labgen" lab1 --year 2026 --full-names -o "$work/all" 0-65535)
count=$(ls "$work/all" | wc -l)
rm -rf "$work/all" && mkdir "$work/all"
t_key=$(timed "$labgen" lab1 --year 2026 --full-names -o "$work/all" --key "$work/key.csv" \
  0-65535)
printf '| %-56s | %-26s |\n' "lab1gen, variant 65535, 2026 (one run)" "$t_one"
printf '| %-56s | %-26s |\n' "labgen lab1, all 65,536 variants, 2026 ($count files)" "$t_all"
printf '| %-56s | %-26s |\n' "the same with --key (CSV)" "$t_key"
