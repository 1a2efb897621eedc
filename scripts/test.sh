#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds, and runs every test: the Release
# build with warnings as errors, then the same suite under the address and undefined-behaviour
# sanitizers.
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
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  fi
fi

cmake --workflow --preset ci
cmake --workflow --preset ci-sanitize
