// The page's worker: it holds the WebAssembly engine and runs requests on it, so that a long
// run (lab 1's high variants, a class, a verify over all variants) never stops the page. The
// page starts one worker for each kind of work (a student's file, a teacher's class, a
// check), so that ending one of them ends nothing else. It is built from the engine's script
// followed by this file (and, for the teacher's page, zip.js and worker_teacher.js).
//
// Requests: {id, op, lang, ...} (lang "ru" or "en": the language of labgen's messages in the
// answer); answers: {id, type: "started"} when the request's turn comes, {id, type:
// "progress", ...} now and then, and {id, type: "done", result}, {id, type: "refused", ...}
// or {id, type: "error", message} at the end. One request runs at a time, in the order they
// came; the page ends the worker to cancel.


let engine = null;
let labNames = null;  // the engine's labs, in the order of their numbers
let current = null;  // the request that the engine's callbacks belong to

async function loadEngine() {
  if (engine) return engine;
  engine = await createLabEngine({
    onFile: (name, bytes) => current.onFile(name, bytes),
    onKey: (name, bytes) => current.onKey(name, bytes),
    onFailed: (variant, number) => current.onFailed(variant, number),
    onCount: (count) => { current.count = count; },
    onQuestion: () => current.onQuestion(),
    onProgress: (done, total) => postMessage({
      id: current.id, type: "progress", done, total,
      files: current.files || 0, count: current.count || 0,
    }),
  });
  engine._lab_names();
  labNames = decoded(textOf(engine)).split(" ");
  return engine;
}

// Strings cross as UTF-8 bytes in the engine's memory.
export function withBytes(M, bytes, use) {
  const pointer = M._malloc(Math.max(bytes.length, 1));
  try {
    M.HEAPU8.set(bytes, pointer);
    return use(pointer, bytes.length);
  } finally {
    M._free(pointer);
  }
}
export const textOf = (M) => M.HEAPU8.slice(M._lab_text_data(), M._lab_text_data() + M._lab_text_size());
export const nameOf = (M) => M.UTF8ToString(M._lab_name_data(), M._lab_name_size());
export const utf8 = (text) => new TextEncoder().encode(text);
export const decoded = (bytes) => new TextDecoder().decode(bytes);

export function labIndex(lab) {
  const index = labNames.indexOf(lab);
  if (index < 0) throw new TypeError(`unknown lab ${lab}: use ${labNames.join(", ")}`);
  return index;
}

// The request running now, for operations that collect what the engine hands back.
export const running = () => current;

export const operations = {
  // The typed variant, read as the programs read it.
  readVariant(M, { text }) {
    const number = withBytes(M, utf8(text), (p, n) => M._lab_read_variant(p, n));
    if (number !== 0) return { refused: { number } };
    return { result: M._lab_value() };
  },

  // The file, with the short names of its columns as the lab's descriptor gives them.
  file(M, { lab, variant, year }) {
    const number = M._lab_file(labIndex(lab), variant, year);
    if (number !== 0) return { refused: { number } };
    const result = { name: nameOf(M), bytes: textOf(M) };
    M._lab_columns(labIndex(lab));
    result.columns = decoded(textOf(M)).split(" ");
    return { result };
  },

  // Every lab, variant and year from `first` to `last` that writes exactly these bytes, and
  // labgen verify's report of them for the file `name` in Russian and in English: its lines
  // and whether it hints at other years.
  verify(M, { bytes, first, last, name }) {
    const status = withBytes(M, bytes, (p, n) => M._lab_verify(p, n, first, last));
    if (status !== 0) throw new RangeError(`years ${first} to ${last}: use years from 1 to 9999`);
    const matches = [];
    for (const line of decoded(textOf(M)).split("\n")) {
      if (!line) continue;
      const [lab, variant, year, fileName] = line.split(" ");
      matches.push({ lab: labNames[Number(lab)], variant: Number(variant), year: Number(year), name: fileName });
    }
    const report = {};
    for (const lang of ["ru", "en"]) {
      M._lab_set_language(lang === "ru" ? 1 : 0);
      withBytes(M, utf8(name), (p, n) => M._lab_verify_report(p, n));
      report[lang] = { lines: decoded(textOf(M)).split("\n").filter(Boolean), otherYears: nameOf(M) !== "" };
    }
    return { result: { matches, report } };
  },
};

let queue = Promise.resolve();
onmessage = (event) => {
  const request = event.data;
  queue = queue.then(async () => {
    current = { id: request.id };
    postMessage({ id: request.id, type: "started" });
    try {
      const M = await loadEngine();
      M._lab_set_language(request.lang === "ru" ? 1 : 0);  // labgen's messages in the page's language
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
