#!/usr/bin/env bash
# Runs a program as a process in a fresh folder, the variant on standard input and the year set
# by faketime (tests/fake_year.sh), and checks its exit status, its standard output and the file
# it leaves.
#
#   e2e_case.sh --program PATH --input TEXT [--year YYYY] [--status N]
#               [--file NAME (--golden PATH | --empty | --absent)] [--stdout-regex PCRE]
#               [--env NAME=VALUE]... [--mkdir NAME]
#
# TZ and the locale are pinned, since the local year follows TZ.
set -u
fake_year=$(dirname "$(realpath "$0")")/fake_year.sh
program="" input="" year="" status=0 file="" golden="" expect="" stdout_regex="" folder=""
envs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --input) input=$2; shift 2 ;;
    --no-input) input=""; shift ;;
    --year) year=$2; shift 2 ;;
    --status) status=$2; shift 2 ;;
    --file) file=$2; shift 2 ;;
    --golden) golden=$2; expect=golden; shift 2 ;;
    --empty) expect=empty; shift ;;
    --absent) expect=absent; shift ;;
    --stdout-regex) stdout_regex=$2; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --mkdir) folder=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
export TZ=UTC LC_ALL=C.UTF-8
# faketime is preloaded ahead of the sanitizer runtime of a sanitized build.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
[ -n "$folder" ] && mkdir "$folder"
run=(env "${envs[@]}" "$program")
if [ -n "$year" ]; then
  command -v faketime >/dev/null || { echo "faketime is not installed" >&2; exit 2; }
  run=(env "${envs[@]}" "$fake_year" "$year" "$program")
fi
printf '%b' "$input" | "${run[@]}" >stdout.log 2>stderr.log
rc=$?
fail=0
if [ "$rc" -ne "$status" ]; then
  echo "exit status $rc, expected $status"; fail=1
fi
if [ -n "$stdout_regex" ] && ! grep -Pq -- "$stdout_regex" stdout.log; then
  echo "standard output does not match /$stdout_regex/:"; od -c stdout.log | head; fail=1
fi
if [ -n "$file" ]; then
  case "$expect" in
    golden)
      if ! cmp -s "$file" "$golden"; then
        echo "$file differs from $golden"; cmp "$file" "$golden"; fail=1
      fi ;;
    empty)
      if [ ! -f "$file" ] || [ -s "$file" ]; then echo "$file is not an empty file"; fail=1; fi ;;
    absent)
      if [ -e "$file" ]; then echo "$file exists"; fail=1; fi ;;
  esac
fi
if [ -n "$folder" ] && [ -n "$(ls -A "$folder")" ]; then echo "$folder was changed"; fail=1; fi
others=$(ls -A | grep -v -x -e stdout.log -e stderr.log -e "${file:-stdout.log}" -e "${folder:-stdout.log}")
if [ -n "$others" ]; then echo "unexpected files: $others"; fail=1; fi
if [ "$fail" -ne 0 ] && [ -s stderr.log ]; then
  echo "standard error:"; head -c 2000 stderr.log; echo
fi
exit $fail
