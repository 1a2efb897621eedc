#!/usr/bin/env bash
# The pages in the browser: builds build-web/labgen-student.html and labgen-teacher.html with
# emscripten (preset web) and the native programs and labgen that they are compared with
# (preset ci), then drives the pages in headless Chromium (tests/web_page_test.py), with
# axe-core from npm for the accessibility checks.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
# emscripten's optimizer needs Debian's acorn (node-acorn); the tests use Debian's Chromium,
# its driver and Selenium, and faketime for the native programs' year. npm (with Node) brings
# axe-core.
install_missing emscripten node-acorn nodejs chromium chromium-driver python3-selenium faketime \
  cmake g++ make libeigen3-dev
command -v npm >/dev/null || install_missing npm

cmake --preset ci >/dev/null
cmake --build --preset ci --target lab1gen lab5gen lab67gen labgen
cmake --preset web >/dev/null
cmake --build --preset web

# axe-core into the build folder, once.
axe=build-web/axe/node_modules/axe-core/axe.min.js
if [ ! -f "$axe" ]; then
  mkdir -p build-web/axe
  npm install --prefix build-web/axe --no-audit --no-fund --no-save axe-core@4 >/dev/null
fi

# Debian's python3 holds Debian's Selenium.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" tests/web_page_test.py --pages build-web --bin build-ci --axe "$axe" "$@"
