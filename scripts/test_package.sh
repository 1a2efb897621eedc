#!/usr/bin/env bash
# The Debian package: a Release build of the four programs, `cpack -G DEB`, Debian's lintian at
# its default level (an error or a warning fails), then the packaged programs run once.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies.
install_missing cmake g++ make libeigen3-dev dpkg-dev file lintian

# The programs of the preset ci's build (Release, warnings as errors) when there is one, as in
# CI: its tests change nothing in the programs or in what is installed. Else a build of the
# programs alone.
cached() { grep -qx "$1" build-ci/CMakeCache.txt 2>/dev/null; }
if cached 'CMAKE_BUILD_TYPE:STRING=Release' && cached 'LAB_WARNINGS_AS_ERRORS:BOOL=ON'; then
  build=build-ci
else
  build=build-package
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLAB_BUILD_TESTS=OFF \
    -DLAB_WARNINGS_AS_ERRORS=ON
fi
cmake --build "$build" -j8
rm -f "$build"/labgen_*.deb
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/labgen_*.deb)
lintian --fail-on error,warning "$package"

# What was packaged (stripped, man pages compressed) still runs and is complete.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
for program in lab1gen lab5gen lab67gen labgen; do
  [ -x "$root/usr/bin/$program" ] || { echo "$program is not in the package" >&2; exit 1; }
  for section in man1 ru/man1; do
    [ -s "$root/usr/share/man/$section/$program.1.gz" ] ||
      { echo "no page of $program in $section" >&2; exit 1; }
  done
done
(cd "$root" && echo 0 | usr/bin/lab67gen >/dev/null)
cmp "$root/Lab_6-700.txt" tests/golden/Lab_6-700.txt

# Without Eigen there is no labgen, and then no package: cpack stops and says why.
cmake -S . -B "$root/no-eigen" -DLAB_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Eigen3=ON \
  >/dev/null 2>&1
if (cd "$root/no-eigen" && cpack -G DEB) >"$root/cpack.out" 2>&1; then
  echo "cpack made a package without labgen" >&2
  exit 1
fi
grep -q 'No package without labgen' "$root/cpack.out" || { cat "$root/cpack.out" >&2; exit 1; }
! ls "$root"/no-eigen/*.deb >/dev/null 2>&1
echo "package $package: lintian clean, programs run; none is made without labgen"
