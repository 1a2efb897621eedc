// The page's reading of labgen's catalogues (web/po_file.mjs at build time, web/catalogue.js in
// the page) agrees with labgen's own: node tests/web_catalogue_test.mjs SOURCE_DIR.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const source = process.argv[2];
const { parsePo } = await import(pathToFileURL(join(source, "web/po_file.mjs")));
const ru = parsePo(readFileSync(join(source, "po/ru.po"), "utf8"));
globalThis.CATALOGUES = { ru };
const { tr, trn, trc, pluralForm } = await import(pathToFileURL(join(source, "web/catalogue.js")));

// The entries that labgen's own tests name, as the page finds them.
assert.equal(tr("ru", "'{1}' is a descending range", "9-2"), "в диапазоне «9-2» начало больше конца");
assert.equal(tr("en", "'{1}' is a descending range", "9-2"), "'9-2' is a descending range");
assert.equal(tr("ru", "no such text {1}", 5), "no such text 5");
assert.equal(trc("ru", "several years", "{1}: {2} variant {3} in {4}, as {5}", "f", "lab5gen", 1,
                 "2025 и 2026", "Lab_5_01.txt"),
             "f: lab5gen, вариант 1 в 2025 и 2026 годах, программа называет файл Lab_5_01.txt");
const bytes = (n) => trn("ru", "{1} byte", "{1} bytes", n, n);
assert.deepEqual([1, 2, 5, 11, 21, 22, 112].map(bytes),
                 ["1 байт", "2 байта", "5 байт", "11 байт", "21 байт", "22 байта", "112 байт"]);
assert.equal(trn("en", "{1} byte", "{1} bytes", 1, 1), "1 byte");
assert.deepEqual([0, 1, 2, 4, 5, 11, 14, 21, 25, 101, 111].map((n) => pluralForm("ru", n)),
                 [2, 0, 1, 1, 2, 2, 2, 0, 2, 0, 2]);

// What labgen leaves out, the page leaves out: fuzzy and untranslated entries; and what it
// refuses, the page refuses.
const small = parsePo('msgid ""\nmsgstr "Language: ru\\n"\n\n#, fuzzy\nmsgid "a"\nmsgstr "б"\n\n' +
                      'msgid "c"\nmsgstr ""\n\nmsgctxt "x"\nmsgid "d \\"q\\""\n"\\tmore"\n' +
                      'msgstr "г"\n');
assert.deepEqual(small, { 'x\x04d "q"\tmore': ["г"] });
for (const bad of ['msgstr "x"\n', 'msgid "a\nmsgstr ""\n', 'msgid "a\\q"\nmsgstr ""\n',
                   '"stray"\n', 'msgid "a"\nmsgid_plural "b"\nmsgstr[1] "x"\n']) {
  assert.throws(() => parsePo(bad), /line \d+:/, bad);
}
console.log("the page reads labgen's catalogues as labgen does");
