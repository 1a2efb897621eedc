#!/usr/bin/env bash
# The page is the same bytes whatever folder the checkout is in: two clones of this checkout's
# commit, in folders of different names and depths, each build the page (preset web), and every
# page they make is compared byte for byte. Takes two builds of the page (a minute or two).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing emscripten node-acorn nodejs cmake make g++ libeigen3-dev git

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse HEAD)
checkouts=("$work/a" "$work/a much longer folder/of the checkout/labgen")
for checkout in "${checkouts[@]}"; do
  git clone -q --no-hardlinks . "$checkout"
  git -C "$checkout" checkout -q "$commit"
  (cd "$checkout" && cmake --preset web >/dev/null && cmake --build --preset web >/dev/null) ||
    { echo "the page did not build in '$checkout'" >&2; exit 1; }
done
pages=$(cd "${checkouts[0]}/build-web" && ls ./*.html)
[ -n "$pages" ] || { echo "no page was built" >&2; exit 1; }
for page in $pages; do
  cmp "${checkouts[0]}/build-web/$page" "${checkouts[1]}/build-web/$page"
  echo "page ${page#./}: the same bytes from both checkouts"
done
