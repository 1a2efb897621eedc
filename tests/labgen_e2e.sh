#!/usr/bin/env bash
# labgen next to the real programs, as processes.
#
#   labgen_e2e.sh compare LABGEN PROGRAM LAB YEAR [--full-names] VARIANT...
#       labgen writes the listed variants into one folder; the program runs once per variant
#       (the variant on standard input, the year set by faketime) in a folder of its own; each
#       labgen file must equal the program's file byte for byte, and labgen must write nothing
#       else.
#   labgen_e2e.sh cli LABGEN LAB67GEN LAB5GEN
#       exit statuses, messages and what is left on disk for usage errors, collisions,
#       per-variant failures, a write cut short, and verify.
set -u
export TZ=UTC LC_ALL=C.UTF-8
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fake_year=$(dirname "$(realpath "$0")")/fake_year.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAILED: $*"; fail=1; }

program_file() {  # program year variant folder -> prints the name of the file it wrote
  local program=$1 year=$2 variant=$3 folder=$4
  mkdir -p "$folder"
  (cd "$folder" && printf '%s\n' "$variant" |
    "$fake_year" "$year" "$program" >/dev/null) || { echo "program failed" >&2; return 1; }
  ls "$folder"
}

compare() {
  local labgen program lab=$3 year=$4
  labgen=$(realpath "$1") program=$(realpath "$2")
  shift 4
  local full=""
  if [ "$1" = "--full-names" ]; then full=--full-names; shift; fi
  local variants=("$@") list
  list=$(IFS=,; echo "${variants[*]}")
  mkdir "$work/labgen"
  "$labgen" "$lab" --year "$year" -o "$work/labgen" $full "$list" || bad "labgen exit $?"
  local expected=()
  for v in "${variants[@]}"; do
    local name
    name=$(program_file "$program" "$year" "$v" "$work/program_$v") || { bad "$program $v"; continue; }
    local mine=$name
    [ -n "$full" ] && mine=$(echo "$name" | sed -E "s/[0-9]{2}\.txt$/$v.txt/")
    expected+=("$mine")
    if ! cmp -s "$work/program_$v/$name" "$work/labgen/$mine"; then
      bad "$lab variant $v in $year: labgen's $mine differs from $(basename "$program")'s $name"
    fi
  done
  local written
  written=$(ls -A "$work/labgen" | sort | tr '\n' ' ')
  local wanted
  wanted=$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')
  [ "$written" = "$wanted" ] || bad "labgen wrote [$written], expected [$wanted]"
}

expect() {  # description status command... ; captures out.log and err.log
  local what=$1 status=$2
  shift 2
  "$@" >"$work/out.log" 2>"$work/err.log"
  local rc=$?
  [ "$rc" -eq "$status" ] || bad "$what: exit status $rc, expected $status ($(cat "$work/err.log"))"
}
grep_log() {  # what log pattern
  grep -Eq -- "$3" "$work/$2" || bad "$1: $2 does not match /$3/: $(cat "$work/$2")"
}
empty_folder() {
  [ -z "$(ls -A "$2")" ] || bad "$1: $2 holds $(ls -A "$2" | tr '\n' ' ')"
}

cli() {
  local labgen lab67 lab5
  labgen=$(realpath "$1") lab67=$(realpath "$2") lab5=$(realpath "$3")
  local out="$work/out"
  mkdir "$out"

  expect "help" 0 "$labgen" --help
  grep_log "help" out.log "^Usage: labgen lab1\|lab5\|lab67"
  expect "version" 0 "$labgen" --version
  grep_log "version" out.log "^labgen [0-9]+\.[0-9]+"

  expect "usage error" 2 "$labgen" lab1 --year 20x6 1
  grep_log "usage error" err.log "^labgen: invalid year '20x6'"
  [ -s "$work/out.log" ] && bad "usage error: standard output is not empty"
  expect "no arguments" 2 "$labgen"
  grep_log "no arguments" err.log "^labgen: missing"

  expect "collision" 2 "$labgen" lab1 --year 2026 -o "$out" 10,100-109
  grep_log "collision" err.log "^labgen: variants 10 and 100 to 109 would all be written to Lab_1_10.txt"
  empty_folder "collision" "$out"

  # Missing folders are made as mkdir -p makes them; a file on the way stops the batch.
  expect "missing folder" 0 "$labgen" lab67 --year 2026 -o "$work/nowhere/deeper" 1
  [ -f "$work/nowhere/deeper/Lab_6-701.txt" ] || bad "missing folder: no file in the folder made"
  expect "file on the way" 1 "$labgen" lab67 --year 2026 -o "$work/nowhere/deeper/Lab_6-701.txt/x" 1
  grep_log "file on the way" err.log "^labgen: cannot make the folder '.*/x': '.*Lab_6-701.txt' is a file"

  # Variants past 65535 - year fail alone; the others are written, the key lists them.
  expect "overflow" 1 "$labgen" lab67 --year 2026 -o "$out" --full-names --key "$out/k.csv" \
    --key-with-files 63508-63511
  grep_log "overflow" err.log "^labgen: variants 63510 and 63511 of lab67gen in 2026 end with run-time error 215"
  [ "$(ls "$out" | tr '\n' ' ')" = "Lab_6-763508.txt Lab_6-763509.txt k.conventions.txt k.csv " ] ||
    bad "overflow: the folder holds $(ls -A "$out" | tr '\n' ' ')"
  [ "$(grep -c '^6350[89],2026,' "$out/k.csv")" -eq 2 ] || bad "overflow: key rows"
  rm -f "$out"/*

  # A write cut short by the file size limit leaves nothing: no file, no temporary file.
  expect "size limit" 1 bash -c 'ulimit -f 1; exec "$0" lab5 --year 2026 -o "$1" --key "$1/k.json" --key-with-files 1-3' "$labgen" "$out"
  grep_log "size limit" err.log "^labgen: cannot write '.*': File too large"
  empty_folder "size limit" "$out"

  # A key whose folder cannot be made stops the batch before anything is written.
  expect "key folder" 1 "$labgen" lab67 --year 2026 -o "$out" --key "$work/nowhere/deeper/Lab_6-701.txt/k.csv" 1-3
  empty_folder "key folder" "$out"

  # A folder where a file should go stops the batch before anything is written.
  mkdir "$out/Lab_6-703.txt"
  expect "folder in the way" 1 "$labgen" lab67 --year 2026 -o "$out" 1-3
  grep_log "folder in the way" err.log "cannot replace '.*Lab_6-703.txt': it is a folder"
  [ "$(ls -A "$out")" = "Lab_6-703.txt" ] || bad "folder in the way: $(ls -A "$out")"
  rmdir "$out/Lab_6-703.txt"

  # An existing file is replaced, as the program replaces it.
  printf 'old' >"$out/Lab_6-701.txt"
  expect "replace" 0 "$labgen" lab67 --year 2026 -o "$out" 1
  local name
  name=$(program_file "$lab67" 2026 1 "$work/program_1")
  cmp -s "$out/Lab_6-701.txt" "$work/program_1/$name" || bad "replace: not the program's file"

  # verify: the program's own file is found, a changed byte is not. (A file of lab5's shape
  # is searched among lab5gen's variants only; one of 30 rows of 3 fields costs a whole pass
  # of lab1gen's calls as well.)
  name=$(program_file "$lab5" 2030 345 "$work/program_345")
  local file="$work/program_345/$name"
  expect "verify" 0 "$labgen" verify --year 2030 "$file"
  grep_log "verify" out.log ": lab5gen variant 345 in 2030, as Lab_5_34.txt$"
  name=$(program_file "$lab5" 2010 0 "$work/program_0")
  expect "verify variant 0" 0 "$labgen" verify --year 1999 "$work/program_0/$name"
  grep_log "verify variant 0" out.log ": lab5gen variant 0 \(in every year\), as Lab_5_00.txt$"
  sed '3s/^\([0-9]\)/9\1/' "$file" >"$work/changed.txt"
  expect "verify changed" 1 "$labgen" verify --year 2030 "$work/changed.txt"
  grep_log "verify changed" out.log "written by no variant of lab1gen, lab5gen or lab67gen in 2030"
  expect "verify missing" 1 "$labgen" verify "$work/absent.txt"
  grep_log "verify missing" err.log "^labgen: cannot read '.*absent.txt': No such file"
}

case "${1:-}" in
  compare) shift; compare "$@" ;;
  cli) shift; cli "$@" ;;
  *) echo "usage: $0 compare|cli ..." >&2; exit 2 ;;
esac
exit $fail
