#!/usr/bin/env bash
# Runs a command under faketime, the clock at YEAR-06-15 12:00:00 (local time, as TZ says) and
# running on from there:
#
#   fake_year.sh YEAR COMMAND [ARGUMENT]...
#
# faketime makes a semaphore and a shared memory named after its own process id before it
# starts the command, and fails at once (status 1, "faketime: sem_open: File exists") where
# a pair of that name is left in /dev/shm, by a faketime that was killed or by a program that
# outlived its faketime. Process ids come round again, so any run may meet one. That failure
# comes before the command has started, and only then is faketime started again, under
# another process id. The command's standard error is passed on when it has ended.
set -u
[ $# -ge 2 ] || { echo "usage: $0 YEAR COMMAND [ARGUMENT]..." >&2; exit 2; }
year=$1
shift
command -v faketime >/dev/null || { echo "faketime is not installed" >&2; exit 2; }
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
  faketime "$year-06-15 12:00:00" "$@" 2>"$errors"
  status=$?
  if [ "$status" -eq 1 ] && head -n 1 "$errors" | grep -q '^faketime: [a-z_]*open: File exists$'
  then
    echo "fake_year.sh: faketime did not start (attempt $attempt): $(head -n 1 "$errors")" >&2
    continue
  fi
  break
done
cat "$errors" >&2
exit "$status"
