#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds, and runs every test: the Release
# build with warnings as errors, the same suite under the address and undefined-behaviour
# sanitizers, and the fuzz targets for a short fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
# labgen alone needs Eigen: the three programs need only the C++ standard library. gettext's
# tools check labgen's message catalogues against its code.
# The failure cases drive the programs from Python; lab1's screen is also tested on its AVX2
# build under valgrind (which offers no AVX-512); the fuzz targets need clang 16 and libFuzzer.
install_missing faketime cmake g++ make libgtest-dev libeigen3-dev python3 gettext \
  valgrind clang-16 libclang-rt-16-dev

cmake --workflow --preset ci
cmake --workflow --preset ci-sanitize
scripts/test_package.sh
scripts/test_first_run.sh
scripts/test_windows.sh
scripts/test_soft.sh
scripts/test_web.sh
scripts/test_aarch64.sh

# Each fuzz target for a short fixed number of runs against its exact model.
cmake --workflow --preset fuzz
