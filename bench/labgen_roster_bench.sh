#!/usr/bin/env bash
# Times labgen writing a class from a roster of 4,096, 16,384 and 65,536 students (lab5 for
# 2026, each student in a folder of their own; no key, whose statistics would take most of the
# time) under a limit of 1,024 open files,
# so that the time per student shows whether it grows with the class; and the peak memory of
# labgen refusing a 50 MiB --unlike file of commas, against the file's size.
#
#   bench/labgen_roster_bench.sh [BUILD_DIR]     (default: build-bench; a Release build)
set -euo pipefail
build=$(realpath "${1:-build-bench}")
labgen=$build/labgen/labgen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores, $(uname -m); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for students in 4096 16384 65536; do
  python3 - "$students" >"$work/roster.csv" <<'PY'
import sys
n = int(sys.argv[1])
print("ФИО,Вариант")
print("Студент 00000,0")
for i in range(1, n):
    print(f"Студент {i:05d},")
PY
  rm -rf "$work/class"
  start=$(date +%s.%N)
  (ulimit -n 1024 && "$labgen" lab5 --year 2026 -o "$work/class" --roster "$work/roster.csv" \
     >/dev/null)
  end=$(date +%s.%N)
  awk -v n="$students" -v s="$start" -v e="$end" \
    'BEGIN { printf "%6d students: %6.2f s, %5.1f us a student\n", n, e - s, (e - s) * 1e6 / n }'
done
head -c $((50 << 20)) /dev/zero | tr '\0' ',' >"$work/commas.csv"
peak=$( { /usr/bin/time -f '%M' "$labgen" lab5 -o "$work/out" --unlike "$work/commas.csv" 1 \
          2>&1 >/dev/null || true; } | tail -1)
echo "a 50 MiB --unlike file of commas: refused at a peak of $((peak / 1024)) MiB"
