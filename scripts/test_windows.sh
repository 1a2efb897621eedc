#!/usr/bin/env bash
# The Windows build: the programs cross-built with MinGW-w64 (static .exe files), their tests
# run under wine in a prefix inside build-windows/ (on wine's console in tmux, under a Russian
# locale that localedef makes), and the two zips, for students and for teachers.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing cmake make g++ g++-mingw-w64-x86-64-posix wine64 faketime python3 libgtest-dev \
  libeigen3-dev util-linux tmux locales

# labgen.exe's Cyrillic classes are compared with the Linux build's labgen (build-ci's, which
# scripts/test.sh has built before; made here when it is missing).
if [ ! -x build-ci/labgen/labgen ]; then
  cmake --preset ci >/dev/null
  cmake --build build-ci -j6 --target labgen
fi

cmake --preset windows
cmake --build build-windows -j6
ctest --preset windows
cmake --build build-windows --target windows_zips

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
students=build-windows/labgen-$version-windows-students.zip
teachers=build-windows/labgen-$version-windows-teachers.zip
ls -l "$students" "$teachers"

# Each zip holds its files in one folder, no more and no less: labgen.exe (which holds the
# answer key's code) only in the teachers' zip.
check_zip() {  # ZIP NAME...
  local zip=$1 top
  shift
  top=$(basename "$zip" .zip)
  python3 - "$zip" "$top" "$@" <<'PY'
import sys, zipfile
zip_path, top, *names = sys.argv[1:]
held = sorted(n for n in zipfile.ZipFile(zip_path).namelist() if not n.endswith("/"))
wanted = sorted(f"{top}/{n}" for n in names)
if held != wanted:
    sys.exit(f"{zip_path} holds {held}, not {wanted}")
PY
  (cd "$unpacked" && python3 -m zipfile -e "$OLDPWD/$zip" .)
}
check_zip "$students" lab1gen.exe lab5gen.exe lab67gen.exe README-ru.txt README-en.txt
check_zip "$teachers" lab1gen.exe lab5gen.exe lab67gen.exe labgen.exe README-ru.txt README-en.txt \
  README-teachers-ru.txt README-teachers-en.txt
echo "the zips hold what they should"

# The programs as unpacked (stripped): their resources, and one writing its golden file.
python3 tests/pe_resources.py --version "$version" "$unpacked"/labgen-*-windows-teachers/*.exe
folder=$(ls -d "$unpacked"/labgen-*-windows-students)
# No standard stream on a terminal: wine would give the program a console of its own, and a
# program alone on its console waits for a key at its end, as after a double-click.
(cd "$unpacked" && printf '0\r\n' |
  WINEPREFIX="$OLDPWD/build-windows/wine-prefix" WINEDEBUG=-all /usr/lib/wine/wine64 \
    "$folder/lab5gen.exe" >/dev/null 2>"$unpacked/stderr") ||
  { cat "$unpacked/stderr" >&2; exit 1; }
cmp "$unpacked/Lab_5_00.txt" tests/golden/Lab_5_00.txt
echo "the students' zip's lab5gen.exe writes tests/golden/Lab_5_00.txt"
