#!/usr/bin/env bash
# The Windows build: the programs cross-built with MinGW-w64 (static .exe files), their tests
# run under wine in a prefix inside build-windows/, and the zip for teachers.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing cmake make g++-mingw-w64-x86-64-posix wine64 faketime python3 libgtest-dev \
  libeigen3-dev util-linux

cmake --workflow --preset windows
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/labgen-*-windows-x64.zip)
ls -l "$zip"

# The zip as a teacher hands it out: the four programs and both texts, and a program from it
# (stripped) writing its golden file under wine.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && python3 -m zipfile -e "$OLDPWD/$zip" .)
folder=$(ls -d "$unpacked"/labgen-*-windows-x64)
for name in lab1gen.exe lab5gen.exe lab67gen.exe labgen.exe README-ru.txt README-en.txt; do
  [ -f "$folder/$name" ] || { echo "the zip lacks $name" >&2; exit 1; }
done
# No standard stream on a terminal: wine would give the program a console of its own, and a
# program alone on its console waits for a key at its end, as after a double-click.
(cd "$unpacked" && printf '0\r\n' |
  WINEPREFIX="$OLDPWD/build-windows/wine-prefix" WINEDEBUG=-all /usr/lib/wine/wine64 \
    "$folder/lab5gen.exe" >/dev/null 2>"$unpacked/stderr") ||
  { cat "$unpacked/stderr" >&2; exit 1; }
cmp "$unpacked/Lab_5_00.txt" tests/golden/Lab_5_00.txt
echo "the zip's lab5gen.exe writes tests/golden/Lab_5_00.txt"
