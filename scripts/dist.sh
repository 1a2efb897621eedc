#!/usr/bin/env bash
# The release files in one command, written into dist/ (emptied first):
#   labgen_VERSION_amd64.deb       the four programs and their man pages, for Debian
#   *.html                         the pages (one self-contained file each) to put on a course site
#   labgen-VERSION-windows-*.zip   the Windows programs, as they are handed out
#   SHA256SUMS                     the SHA-256 of each of them (sha256sum -c SHA256SUMS)
# Each is built from scratch in a folder of build-dist/, in Release, without the tests; the
# builds install what they lack, as the test scripts do.
#
#   scripts/dist.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# One job per processor unless CMake's own variable says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

source scripts/packages.sh
install_missing cmake g++ make libeigen3-dev dpkg-dev file \
  emscripten node-acorn nodejs \
  g++-mingw-w64-x86-64-posix

rm -rf build-dist dist
mkdir -p dist

# The Debian package (configure refuses none, cpack refuses one without labgen).
cmake -S . -B build-dist/linux -DCMAKE_BUILD_TYPE=Release -DLAB_BUILD_TESTS=OFF \
  -DLAB_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-dist/linux
(cd build-dist/linux && cpack -G DEB >/dev/null)
cp build-dist/linux/labgen_*.deb dist/

# The pages: every page that the web build makes.
cmake --preset web -B build-dist/web -DLAB_BUILD_TESTS=OFF >/dev/null
cmake --build build-dist/web
pages=(build-dist/web/*.html)
[ -e "${pages[0]}" ] || { echo "dist: the web build made no page" >&2; exit 1; }
cp "${pages[@]}" dist/

# The Windows zips: the students' (the three programs) and the teachers' (with labgen.exe).
cmake --preset windows -B build-dist/windows -DLAB_BUILD_TESTS=OFF >/dev/null
cmake --build build-dist/windows -j6 --target windows_zips >/dev/null
zips=(build-dist/windows/labgen-*-windows-students.zip build-dist/windows/labgen-*-windows-teachers.zip)
for zip in "${zips[@]}"; do
  [ -e "$zip" ] || { echo "dist: the Windows build packed no $zip" >&2; exit 1; }
done
cp "${zips[@]}" dist/

(cd dist && sha256sum -- * >SHA256SUMS)
echo "dist/:"
(cd dist && ls -l)
echo "Built in $root/build-dist; remove it when done."
