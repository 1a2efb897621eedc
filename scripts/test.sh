#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds, and runs every test: the Release
# build with warnings as errors, the same suite under the address and undefined-behaviour
# sanitizers, and the fuzz targets for a short fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v faketime >/dev/null || need+=(faketime)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# labgen only: the three programs need nothing beyond the C++ standard library.
[ -f /usr/include/boost/math/distributions/students_t.hpp ] || need+=(libboost-math-dev)
[ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)
# The failure cases drive the programs from Python; the fuzz targets need clang 16 and libFuzzer.
command -v python3 >/dev/null || need+=(python3)
# lab1's screen is also tested on its AVX2 build, under valgrind (which offers no AVX-512).
command -v valgrind >/dev/null || need+=(valgrind)
command -v clang++-16 >/dev/null || need+=(clang-16)
[ -f /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a ] || need+=(libclang-rt-16-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  fi
fi

cmake --workflow --preset ci
cmake --workflow --preset ci-sanitize

# Each fuzz target for a short fixed number of runs against its exact model.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLAB_BUILD_TESTS=OFF -DLAB_BUILD_FUZZERS=ON
cmake --build build-fuzz -j4 --target lab_fuzzers
ctest --test-dir build-fuzz --output-on-failure
