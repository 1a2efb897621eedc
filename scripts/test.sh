#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds, and runs the tests.
#
#   scripts/test.sh           every test, as CI runs it (.ci/run): the format check, the
#                             Release build with warnings as errors, the same suite under
#                             the address and undefined-behaviour sanitizers, the Debian package, the first run
#                             in a fresh clone, the Windows build under wine, the software
#                             Extended, the page in a browser and built from two folders,
#                             aarch64 under qemu, and the fuzz targets for a short fixed number
#                             of runs
#   scripts/test.sh --quick   the format check and the ci preset alone (build-ci), for a change
#                             on a laptop
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

# The tests read nothing from whoever started them. Wine gives a program a console of its own
# when any of its standard streams is a terminal, and a program alone on its console waits for
# a key at its end, as after a double-click: no test leaves a Windows program a stream on this
# terminal (CTest gives them pipes; scripts/test_windows.sh sends them elsewhere). The cases
# that test that wait give the program a pseudo-terminal of its own and press the key there.
exec </dev/null

source scripts/packages.sh
# The three programs need only the C++ standard library, labgen Eigen; the unit tests
# GoogleTest, the end-to-end and failure cases Python and faketime; gettext's tools check
# labgen's message catalogues against its code.
install_missing cmake g++ make libgtest-dev libeigen3-dev python3 faketime gettext libxml2-utils
if $quick; then
  cmake --workflow --preset ci
  exit
fi
# lab1's screen is also tested on its AVX2 build under valgrind (which offers no AVX-512); the
# fuzz targets need clang 16 and libFuzzer; labgen's case of a disk that ignores case mounts a
# FAT image through FUSE. The other scripts install what they need.
install_missing valgrind clang-16 libclang-rt-16-dev dosfstools fusefat

cmake --workflow --preset ci
cmake --workflow --preset ci-sanitize
scripts/test_package.sh
scripts/test_first_run.sh
scripts/test_windows.sh
scripts/test_soft.sh
scripts/test_web.sh
scripts/test_page_reproducible.sh
scripts/test_aarch64.sh

# Each fuzz target for a short fixed number of runs against its exact model.
cmake --workflow --preset fuzz
