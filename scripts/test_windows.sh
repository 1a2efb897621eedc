#!/usr/bin/env bash
# The Windows build: the programs cross-built with MinGW-w64 (static .exe files), their tests
# run under wine in a prefix inside build-windows/, and the zip for teachers.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing cmake make g++-mingw-w64-x86-64-posix wine64 faketime python3 libgtest-dev \
  libboost-math-dev libeigen3-dev util-linux

cmake --workflow --preset windows
(cd build-windows && cpack -G ZIP >/dev/null)
ls -l build-windows/labgen-*-windows-x64.zip
