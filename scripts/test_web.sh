#!/usr/bin/env bash
# The page in the browser: builds build-web/labgen.html with emscripten (preset web) and the
# native programs and labgen that it is compared with (preset ci), then drives the page in
# headless Chromium (tests/web_page_test.py).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
# emscripten's optimizer needs Debian's acorn (node-acorn); the tests use Debian's Chromium,
# its driver and Selenium, and faketime for the native programs' year.
install_missing emscripten node-acorn nodejs chromium chromium-driver python3-selenium faketime \
  cmake g++ make libeigen3-dev

cmake --preset ci >/dev/null
cmake --build --preset ci --target lab1gen lab5gen lab67gen labgen
cmake --preset web >/dev/null
cmake --build --preset web

# Debian's python3 holds Debian's Selenium.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" tests/web_page_test.py --page build-web/labgen.html --bin build-ci
