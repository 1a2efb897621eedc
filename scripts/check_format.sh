#!/usr/bin/env bash
# Checks that every C++ file of the repository is as clang-format 14 writes it under the
# repository's .clang-format. Another version of clang-format may lay out the same code
# differently, so the check runs the one version the tree was formatted with.
#
#   scripts/check_format.sh        report the files that differ; exit 1 if any does
#   scripts/check_format.sh --fix  format them in place
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "check_format: $format is missing (Debian's package clang-format-14)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc')
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit
fi
"$format" --dry-run -Werror "${files[@]}"
