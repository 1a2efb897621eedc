// The page's engine: window.labgen, the functions that the page's buttons and the tests call.
// The WebAssembly engine itself runs in workers (worker.js), whose source the page carries
// inline; each call here is one request to one of them. Each kind of work has a worker of its
// own: "student" (readVariant, file), "verify" and, on the teacher's page, "teacher" (batch).
// Cancelling one ends its worker and its requests only; the others run on.
//
//   labgen.file("lab1", 7, 2026, {onState})
//                                    -> Promise of {name: "Lab_1_07.txt", bytes: Uint8Array,
//                                       columns: ["V1", "V2", "V3"]}, rejected with the
//                                       run-time error number (201, 215...)
//   labgen.readVariant(" 7\t")       -> Promise of 7, as the programs read the typed line;
//                                       rejected with 106 (not an integer) or 201
//   labgen.batch("lab1", "1-30", 2026, {fullNames, count, roster, unlike, onProgress, onState})
//                                    -> Promise of {name, bytes (the zip), files, failed, notes}:
//                                       labgen's class for `labgen lab1 --year 2026 1-30`,
//                                       with `count` (a number) for --count N in place of the
//                                       list, `roster` ({name, bytes}) for --roster and
//                                       `unlike` ([{name, bytes}], keys of earlier classes) for
//                                       --unlike; `notes`, labgen's words for the teacher
//                                       (variants left out, how the roster was read)
//   labgen.quizFields("lab5")        -> Promise of [{name: "b1", en, ru}]: the key's fields that a
//                                       quiz can ask for, with their labels in both languages
//   labgen.quiz("lab5", "1-30", 2026, {fields: ["b1", "r2"], language: "ru", onProgress, onState})
//                                    -> Promise of {name, bytes (Moodle XML), questions}, the
//                                       bank that labgen quiz writes for the same request
//   labgen.verify(bytes, 2016, 2026, {name, onProgress, onState})
//                                    -> Promise of {matches: [{lab, variant, year, name}],
//                                       report: {ru, en}}: labgen verify's report for the
//                                       file `name`, {lines, otherYears}, in both languages
//   labgen.cancel("teacher")         -> ends that worker's requests: their promises reject
//                                       with labgen.Cancelled (no argument: every worker's)
//
// onState(state) hears "waiting" while the request waits for the one before it on its worker
// and "running" when its turn comes; onProgress(progress) hears {done, total} (a share of the
// work) and, for a batch, {files, count}: the variants done and the class's variants.

// Why a batch was refused: labgen's message for a list it cannot read, the shared file name,
// labgen's refusal of the roster, a key or too few variants, a student named as a key file, or
// (for a quiz, which is all or nothing) the variants that their program refuses.
export class BatchRefusal extends Error {
  constructor(detail) {
    super(detail.list || detail.message ||
          (detail.failed && `variants ${detail.failed.join(", ")} cannot be written`) ||
          (detail.clash && `variants ${detail.clash.variants.join(", ")} share ${detail.clash.name}`) ||
          `row ${detail.keyName.row}: ${detail.keyName.student} is named as ${detail.keyName.name}`);
    this.name = "BatchRefusal";
    this.list = detail.list || null;    // labgen's text, in the page's language: "'9-2' is a descending range"
    this.clash = detail.clash || null;  // {name, variants, more}
    this.failed = detail.failed || null;  // [63510, 63511]
    this.refusal = detail.message || null;  // labgen's whole sentence: "roster 'a.csv', row 3: ..."
    this.keyName = detail.keyName || null;  // {row, student, name}: the student's folder is a key's name
  }
}

export class Cancelled extends Error {
  constructor() {
    super("cancelled");
    this.name = "Cancelled";
  }
}

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;
const LANES = ["student", "verify", "teacher"];

// One worker and the requests sent to it.
class Lane {
  constructor(workerUrl) {
    this.workerUrl = workerUrl;
    this.worker = null;
    this.nextId = 1;
    this.pending = new Map();  // id -> {resolve, reject, onProgress, onState}
  }

  start() {
    if (this.worker) return this.worker;
    this.worker = new Worker(this.workerUrl);
    this.worker.onmessage = (event) => this.answer(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.stop(new Error(event.message || "the engine failed to start"));
    };
    return this.worker;
  }

  answer(message) {
    const call = this.pending.get(message.id);
    if (!call) return;
    if (message.type === "started") {
      if (call.onState) call.onState("running");
      return;
    }
    if (message.type === "progress") {
      if (call.onProgress) call.onProgress(message);
      return;
    }
    this.pending.delete(message.id);
    if (message.type === "done") call.resolve(message.result);
    else if (message.type === "refused") call.reject(message);
    else call.reject(new Error(message.message));
  }

  request(op, args, { onProgress = null, onState = null } = {}, transfer = []) {
    const worker = this.start();
    const id = this.nextId++;
    // A request waits while one sent before it has not ended.
    if (onState) onState(this.pending.size > 0 ? "waiting" : "running");
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress, onState });
      // labgen's messages in the answer come in the language that the page shows.
      const lang = document.documentElement.lang === "ru" ? "ru" : "en";
      worker.postMessage({ id, op, lang, ...args }, transfer);
    });
  }

  // Ends the worker, and with it whatever it was running; every open call of it rejects.
  stop(reason = new Cancelled()) {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    const calls = [...this.pending.values()];
    this.pending.clear();
    for (const call of calls) call.reject(reason);
  }
}

function checkYear(year) {
  if (!Number.isInteger(year) || year < 1 || year > 9999) {
    throw new RangeError(`year ${year}: use a year from 1 to 9999`);
  }
}

// Refusals of the engine come back as {number}; the promise then rejects with the number.
const byNumber = (refusal) => {
  throw typeof refusal === "object" && refusal !== null && "number" in refusal ? refusal.number : refusal;
};

export function installEngine(workerSource, { teacher = false } = {}) {
  const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
  const lanes = Object.fromEntries(LANES.map((name) => [name, new Lane(workerUrl)]));
  const api = {
    async file(lab, variant, year, { onState = null } = {}) {
      checkYear(year);
      // The programs read a signed 32-bit integer; anything else is not a number to them.
      if (!Number.isInteger(variant) || variant < INT32_MIN || variant > INT32_MAX) throw 106;
      const result = await lanes.student.request("file", { lab, variant, year }, { onState })
        .catch(byNumber);
      return { name: result.name, bytes: new Uint8Array(result.bytes), columns: result.columns };
    },

    async readVariant(text) {
      return lanes.student.request("readVariant", { text: String(text) }).catch(byNumber);
    },

    async verify(bytes, first, last, { name = "file", onProgress = null, onState = null } = {}) {
      checkYear(first);
      checkYear(last);
      if (first > last) throw new RangeError(`years ${first} to ${last}: the first is later`);
      const copy = new Uint8Array(bytes);  // the caller keeps its own
      return lanes.verify.request("verify", { bytes: copy, first, last, name: String(name) },
                                  { onProgress, onState },
                                  [copy.buffer]);
    },

    cancel(lane = null) {
      if (lane !== null && !(lane in lanes)) throw new TypeError(`no worker ${lane}: use ${LANES.join(", ")}`);
      for (const name of lane === null ? LANES : [lane]) lanes[name].stop();
    },

    BatchRefusal,
    Cancelled,
  };
  if (teacher) {
    api.batch = async (lab, list, year, { fullNames = false, count = null, roster = null, unlike = [],
                                          onProgress = null, onState = null } = {}) => {
      checkYear(year);
      if (count !== null && !(Number.isInteger(count) && count >= 1 && count <= 65535)) {
        throw new RangeError(`count ${count}: use a number from 1 to 65535`);
      }
      const file = (f) => ({ name: String(f.name), bytes: new Uint8Array(f.bytes) });
      try {
        return await lanes.teacher.request("batch", {
          lab, list: String(list), year, fullNames, count: count || 0,
          roster: roster && file(roster), unlike: [...unlike].map(file),
        }, { onProgress, onState });
      } catch (refusal) {
        // The worker's refusals are plain objects; Cancelled and the engine's failures are errors.
        if (refusal && !(refusal instanceof Error) &&
            (refusal.list || refusal.clash || refusal.message || refusal.keyName)) {
          throw new BatchRefusal(refusal);
        }
        throw refusal;
      }
    };
  }
  if (teacher) {
    api.quizFields = async (lab) => lanes.teacher.request("quizFields", { lab });
    api.quiz = async (lab, list, year, { fields = [], language = "ru", onProgress = null, onState = null } = {}) => {
      checkYear(year);
      if (!Array.isArray(fields) || fields.length === 0) throw new TypeError("quiz: give fields to ask");
      if (language !== "ru" && language !== "en") throw new TypeError(`quiz: language ${language}: use ru or en`);
      try {
        return await lanes.teacher.request("quiz", { lab, list: String(list), year, fields: fields.map(String), language },
                                           { onProgress, onState });
      } catch (refusal) {
        if (refusal && (refusal.list || refusal.failed)) throw new BatchRefusal(refusal);
        throw refusal;
      }
    };
  }
  window.labgen = api;
  return api;
}
