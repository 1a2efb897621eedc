#!/usr/bin/env bash
# tests/catalogue_check.sh SOURCE_DIR: labgen's message catalogues against its code, with the
# translators' own tools (Debian: gettext). Every text that the code passes to tr() or tr_n()
# must have its translation in each po/*.po, each catalogue must hold nothing the code no
# longer says, and msgfmt must accept it (syntax, header, placeholders of entries flagged
# python-brace-format). Exit 77 (skipped) without the tools.
set -euo pipefail
source_dir=$1
for tool in xgettext msgcmp msgfmt; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian: gettext)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
# The code's messages: labgen's sources, the page's engine, which runs labgen's code, and the
# page's scripts.
mapfile -t sources < <(find labgen web -name '*.cpp' -o -name '*.h' | sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=tr --keyword=tr_n:1,2 \
  --keyword=tr_context:1c,2 \
  --add-location=file -o "$work/labgen.pot" "${sources[@]}"
# The page's own words through web/catalogue.js (its first argument is the language).
xgettext --language=JavaScript --from-code=UTF-8 --keyword= --keyword=tr:2 --keyword=trn:2,3 \
  --keyword=trc:2c,3 --add-location=file --join-existing -o "$work/labgen.pot" web/*.js
status=0
for po in po/*.po; do
  echo "== $po"
  msgfmt --check --statistics -o /dev/null "$po" || status=1
  # Each message of the code is translated in the catalogue...
  msgcmp "$po" "$work/labgen.pot" || status=1
  # ...and each message of the catalogue is one the code still uses.
  msgcmp --use-untranslated --use-fuzzy "$work/labgen.pot" "$po" 2>"$work/stale" ||
    { sed 's/is used but not defined in .*/is no longer in the code/' "$work/stale"; status=1; }
done
exit $status
