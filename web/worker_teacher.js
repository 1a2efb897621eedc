// The teacher's part of the worker: a class as labgen writes it, zipped with its key. Only the
// teacher's page carries it (with the engine built with the key).

import { ZipWriter } from "./zip.js";
import { decoded, labIndex, nameOf, operations, running, textOf, utf8, withBytes } from "./worker.js";

const lines = (M) => decoded(textOf(M)).split("\n").filter(Boolean);

// A file handed to the engine: its name and its bytes, both in the engine's memory.
const withFile = (M, file, use) =>
  withBytes(M, utf8(file.name), (name, nameSize) =>
    withBytes(M, new Uint8Array(file.bytes), (bytes, size) => use(name, nameSize, bytes, size)));

// `roster`: {name, bytes} or null; `unlike`: [{name, bytes}], keys of earlier classes.
operations.batch = (M, { lab, list, year, fullNames, count = 0, roster = null, unlike = [] }) => {
  const index = labIndex(lab);
  const notes = [];
  M._lab_batch_clear();
  try {
    if (roster) {
      if (withFile(M, roster, (...file) => M._lab_batch_roster(...file)) !== 0) {
        return { refused: { message: decoded(textOf(M)) } };
      }
      notes.push(...lines(M));
    }
    for (const key of unlike) {
      if (withFile(M, key, (...file) => M._lab_batch_unlike(index, ...file)) !== 0) {
        return { refused: { message: decoded(textOf(M)) } };
      }
    }
    return runClass(M, { index, lab, list, year, fullNames, count, notes });
  } finally {
    M._lab_batch_clear();
  }
};

function runClass(M, { index, lab, list, year, fullNames, count, notes }) {
  const zip = new ZipWriter();
  const failed = [];
  const current = running();
  current.files = 0;
  current.onFile = (name, bytes) => {
    current.files++;
    zip.add(name, bytes);
  };
  current.onKey = (name, bytes) => zip.add(name, bytes);
  current.onFailed = (variant, number) => {
    current.files++;
    failed.push([variant, number]);
  };
  const status = withBytes(M, utf8(list), (p, n) =>
    M._lab_batch(index, year, fullNames ? 1 : 0, count, p, n));
  if (status === -1) return { refused: { list: decoded(textOf(M)) } };
  if (status === -3) throw new RangeError(`lab ${lab}, year ${year}: use a year from 1 to 9999`);
  if (status === -2) {
    const [more, ...variants] = decoded(textOf(M)).split(" ").map(Number);
    return { refused: { clash: { name: nameOf(M), variants, more } } };
  }
  if (status === -4) return { refused: { message: decoded(textOf(M)) } };
  if (status === -5) {
    const [row, student, name] = decoded(textOf(M)).split("\t");
    return { refused: { keyName: { row: Number(row), student, name } } };
  }
  notes.push(...lines(M));
  return {
    result: { name: `${lab}_${year}.zip`, bytes: zip.bytes(), files: current.files - failed.length, failed, notes },
  };
}

// The fields of a lab's key that a quiz question can ask for, in the key's order, each with its
// label in English and in Russian ("" where the key gives it none).
operations.quizFields = (M, { lab }) => {
  M._lab_quiz_fields(labIndex(lab));
  const fields = decoded(textOf(M)).split("\n").filter(Boolean).map((line) => {
    const [name, en, ru] = line.split("\t");
    return { name, en, ru };
  });
  return { result: fields };
};

// A question bank in Moodle XML, as labgen quiz writes it for the same lab, variants, year,
// fields and language.
operations.quiz = (M, { lab, list, year, fields, language }) => {
  const index = labIndex(lab);
  const current = running();
  current.files = 0;
  current.onQuestion = () => current.files++;
  const status = withBytes(M, utf8(fields.join(",")), (fp, fn) =>
    withBytes(M, utf8(list), (p, n) => M._lab_quiz(index, year, language === "ru" ? 1 : 0, fp, fn, p, n)));
  if (status === -1) return { refused: { list: decoded(textOf(M)) } };
  if (status === -3) throw new RangeError(`lab ${lab}, year ${year}: use a year from 1 to 9999`);
  if (status === -4) return { refused: { failed: decoded(textOf(M)).split(" ").map(Number) } };
  if (status === -5) throw new TypeError(`${lab}: ${decoded(textOf(M))}`);
  return { result: { name: `${lab}_${year}_moodle.xml`, bytes: textOf(M), questions: current.files } };
};
