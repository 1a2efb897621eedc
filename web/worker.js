// The page's worker: it holds the WebAssembly engine and runs every request on it, so that a
// long run (lab 1's high variants, a class, a verify over all variants) never stops the page.
// The page builds this worker from the engine's script followed by zip.js and this file.
//
// Requests: {id, op, lang, ...} (lang "ru" or "en": the language of labgen's messages in the
// answer); answers: {id, type: "progress", done, total}, then
// {id, type: "done", result} or {id, type: "refused", ...}. One request runs at a time, in
// the order they came; the page ends the worker to cancel.

import { ZipWriter } from "./zip.js";

let engine = null;
let labNames = null;  // the engine's labs, in the order of their numbers
let current = null;  // the request that the engine's callbacks belong to

async function loadEngine() {
  if (engine) return engine;
  engine = await createLabEngine({
    onFile: (name, bytes) => current.onFile(name, bytes),
    onKey: (name, bytes) => current.onKey(name, bytes),
    onFailed: (variant, number) => current.onFailed(variant, number),
    onProgress: (done, total) => postMessage({ id: current.id, type: "progress", done, total }),
  });
  engine._lab_names();
  labNames = decoded(textOf(engine)).split(" ");
  return engine;
}

// Strings cross as UTF-8 bytes in the engine's memory.
function withBytes(M, bytes, use) {
  const pointer = M._malloc(Math.max(bytes.length, 1));
  try {
    M.HEAPU8.set(bytes, pointer);
    return use(pointer, bytes.length);
  } finally {
    M._free(pointer);
  }
}
const textOf = (M) => M.HEAPU8.slice(M._lab_text_data(), M._lab_text_data() + M._lab_text_size());
const nameOf = (M) => M.UTF8ToString(M._lab_name_data(), M._lab_name_size());
const utf8 = (text) => new TextEncoder().encode(text);
const decoded = (bytes) => new TextDecoder().decode(bytes);

function labIndex(lab) {
  const index = labNames.indexOf(lab);
  if (index < 0) throw new TypeError(`unknown lab ${lab}: use ${labNames.join(", ")}`);
  return index;
}

const operations = {
  // The typed variant, read as the programs read it.
  readVariant(M, { text }) {
    const number = withBytes(M, utf8(text), (p, n) => M._lab_read_variant(p, n));
    if (number !== 0) return { refused: { number } };
    return { result: M._lab_value() };
  },

  file(M, { lab, variant, year }) {
    const number = M._lab_file(labIndex(lab), variant, year);
    if (number !== 0) return { refused: { number } };
    return { result: { name: nameOf(M), bytes: textOf(M) } };
  },

  batch(M, { lab, list, year, fullNames }) {
    const index = labIndex(lab);
    const zip = new ZipWriter();
    const failed = [];
    let files = 0;
    current.onFile = (name, bytes) => {
      files++;
      zip.add(name, bytes);
    };
    current.onKey = (name, bytes) => zip.add(name, bytes);
    current.onFailed = (variant, number) => failed.push([variant, number]);
    const status = withBytes(M, utf8(list), (p, n) =>
      M._lab_batch(index, year, fullNames ? 1 : 0, p, n));
    if (status === -1) return { refused: { list: decoded(textOf(M)) } };
    if (status === -3) return { refused: { tooMany: true } };
    if (status === -2) {
      const [more, ...variants] = decoded(textOf(M)).split(" ").map(Number);
      return { refused: { clash: { name: nameOf(M), variants, more } } };
    }
    return {
      result: { name: `${lab}_${year}.zip`, bytes: zip.bytes(), files, failed },
    };
  },

  // Every lab, variant and year that writes exactly these bytes, for the listed years: one
  // search over the span from the first to the last (variant 0 stands for every year).
  verify(M, { bytes, years }) {
    const first = Math.min(...years);
    const last = Math.max(...years);
    const status = withBytes(M, bytes, (p, n) => M._lab_verify(p, n, first, last));
    if (status !== 0) throw new RangeError(`years ${first} to ${last}: use years from 1 to 9999`);
    const wanted = new Set(years);
    const matches = [];
    for (const line of decoded(textOf(M)).split("\n")) {
      if (!line) continue;
      const [lab, variant, year, name] = line.split(" ");
      const match = { lab: labNames[Number(lab)], variant: Number(variant), year: Number(year), name };
      if (match.variant === 0) match.year = years[0];
      if (match.variant === 0 || wanted.has(match.year)) matches.push(match);
    }
    return { result: matches };
  },
};

let queue = Promise.resolve();
onmessage = (event) => {
  const request = event.data;
  queue = queue.then(async () => {
    const M = await loadEngine();
    current = { id: request.id };
    M._lab_set_language(request.lang === "ru" ? 1 : 0);  // labgen's messages in the page's language
    try {
      const answer = operations[request.op](M, request);
      if (answer.refused) {
        postMessage({ id: request.id, type: "refused", ...answer.refused });
      } else {
        const bytes = answer.result && answer.result.bytes;
        postMessage({ id: request.id, type: "done", result: answer.result },
                    bytes instanceof Uint8Array ? [bytes.buffer] : []);
      }
    } catch (error) {
      engine = null;  // a run broken off half-way: the next request starts a fresh engine
      postMessage({ id: request.id, type: "error", message: String(error && error.message || error) });
    } finally {
      current = null;
    }
  });
};
