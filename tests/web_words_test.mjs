// The page's words in both languages, as the page shows them: node tests/web_words_test.mjs
// SOURCE_DIR [--write]. Every entry of web/texts.js is rendered (each sentence made by a
// function with the arguments below, chosen to reach each of its branches and each Russian
// plural form) with the message catalogue of po/ read as the page reads it, and compared with
// tests/page_words.json, what the page said when it was written. A Russian text that lost its
// translation, a placeholder in the wrong place or a plural form out of order shows here as
// the entry and both texts. --write rewrites the file from the words as they are now, after a
// deliberate change of a text.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const source = process.argv[2];
const write = process.argv.includes("--write");
const { parsePo } = await import(pathToFileURL(join(source, "web/po_file.mjs")));
globalThis.CATALOGUES = { ru: parsePo(readFileSync(join(source, "po/ru.po"), "utf8")) };
const { TEXTS } = await import(pathToFileURL(join(source, "web/texts.js")));

const clash = (variants, more) => ({ name: "Lab_1_10.txt", variants, more });
const CALLS = {
  saved: [["Lab_1_07.txt", "lab1", 7, 2026], ["Lab_6-712.txt", "lab67", 12, 1999]],
  tableCaption: [["Lab_5_12.txt", 50, 6], ["Lab_1_07.txt", 30, 3], ["a.txt", 21, 22],
                 ["b.txt", 11, 5], ["c.txt", 22, 2], ["d.txt", 30, 21]],
  plotName: [["V1", "V2", 30], ["X1", "Y", 21], ["X", "Y1", 22], ["X", "Y2", 50]],
  "refused.215": [[2026, 63510], [2000, 65535]],
  "refused.other": [[3]],
  errorNumber: [[215]],
  progress: [[3, 30]],
  progressShare: [[37]],
  zipDone: [["lab1_2026.zip", 3], ["lab5_2026.zip", 21], ["lab1_2026.zip", 65536],
            ["lab67_2026.zip", 1]],
  listRefused: [["'9-2' is a descending range"]],
  clash: [[clash([10, 100, 101, 102], 0)], [clash([10, 100], 1)], [clash([10, 100], 2)],
          [clash([10, 100], 5)], [clash([10, 100], 21)]],
  failed: [["lab67", 2026, [63510, 63511, 63512], 215], ["lab1", 2026, [5], 3],
           ["lab5", 2000, [1, 3], 202], ["lab67", 2026, [63600], 215]],
  quizDone: [["lab1_2026_moodle.xml", 1], ["lab5_2026_moodle.xml", 3],
             ["lab67_2026_moodle.xml", 5], ["lab1_2026_moodle.xml", 21]],
  quizFailed: [["lab67", 2026, [63510, 63511, 63512]], ["lab67", 2026, [63600]]],
  unreadable: [["Lab_1_07.txt"]],
  tooLong: [["группа.csv", 16 * 1048576]],
  keyName: [[{ row: 3, student: "key.csv", name: "key.csv" }]],
  otherYears: [[2016, 2026], [10, 20]],
};

// Every entry as text: "name" for a string, "name.key" inside an object, "name(args)" for a
// function called with each of its arguments.
function render(words) {
  const out = {};
  const walk = (prefix, value) => {
    if (typeof value === "string") {
      out[prefix] = value;
    } else if (typeof value === "function") {
      const calls = CALLS[prefix];
      assert.ok(calls, `${prefix}: no arguments to call it with in CALLS`);
      for (const args of calls) out[`${prefix}(${JSON.stringify(args)})`] = value(...args);
    } else if (Array.isArray(value)) {
      out[prefix] = value.join(" ");
    } else {
      for (const [key, inner] of Object.entries(value)) walk(prefix ? `${prefix}.${key}` : key, inner);
    }
  };
  walk("", words);
  return out;
}

const now = { ru: render(TEXTS.ru), en: render(TEXTS.en) };
const fixture = join(source, "tests/page_words.json");
if (write) {
  writeFileSync(fixture, `${JSON.stringify(now, null, 1)}\n`);
  console.log(`${fixture}: written`);
} else {
  const before = JSON.parse(readFileSync(fixture, "utf8"));
  for (const lang of ["ru", "en"]) {
    assert.deepEqual(Object.keys(now[lang]).sort(), Object.keys(before[lang]).sort(), `${lang}: the entries`);
    for (const [entry, text] of Object.entries(before[lang])) {
      assert.equal(now[lang][entry], text, `${lang} ${entry}`);
    }
  }
  // The Russian page shows no English sentence: each text with Latin words has Cyrillic too.
  for (const [entry, text] of Object.entries(now.ru)) {
    if (/[a-z]{4,} [a-z]{2,}/.test(text) && !/[а-яё]/i.test(text)) {
      assert.fail(`ru ${entry}: English on the Russian page: ${text}`);
    }
  }
  console.log(`the page's words: ${Object.keys(now.ru).length} in Russian and English, as before`);
}
