// The page's engine: window.labgen, the functions that the page's buttons and the tests call.
// The WebAssembly engine itself runs in the worker (worker.js), whose source the page carries
// inline; each call here is one request to it.
//
//   labgen.file("lab1", 7, 2026)     -> Promise of {name: "Lab_1_07.txt", bytes: Uint8Array},
//                                       rejected with the run-time error number (201, 215...)
//   labgen.readVariant(" 7\t")       -> Promise of 7, as the programs read the typed line;
//                                       rejected with 106 (not an integer) or 201
//   labgen.batch("lab1", "1-30", 2026, {fullNames, onProgress})
//                                    -> Promise of {name, bytes (the zip), files, failed}
//   labgen.verify(bytes, [2025, 2026], {onProgress})
//                                    -> Promise of [{lab, variant, year, name}]
//   labgen.cancel()                  -> ends whatever runs; its promise rejects (cancelled)

// Why a batch was refused: labgen's message for a list it cannot read, or the shared file name.
export class BatchRefusal extends Error {
  constructor(detail) {
    super(detail.list ||
          (detail.clash ? `variants ${detail.clash.variants.join(", ")} share ${detail.clash.name}`
                        : "more variants than one zip holds (65532)"));
    this.name = "BatchRefusal";
    this.list = detail.list || null;    // labgen's text: "'9-2' is a descending range"
    this.clash = detail.clash || null;  // {name, variants, more}
    this.tooMany = Boolean(detail.tooMany);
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

class Engine {
  constructor(workerSource) {
    this.workerUrl = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
    this.worker = null;
    this.nextId = 1;
    this.pending = new Map();  // id -> {resolve, reject, onProgress}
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
    if (message.type === "progress") {
      if (call.onProgress) call.onProgress(message.done, message.total);
      return;
    }
    this.pending.delete(message.id);
    if (message.type === "done") call.resolve(message.result);
    else if (message.type === "refused") call.reject(message);
    else call.reject(new Error(message.message));
  }

  request(op, args, onProgress, transfer = []) {
    const worker = this.start();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      // labgen's messages in the answer come in the language that the page shows.
      const lang = document.documentElement.lang === "ru" ? "ru" : "en";
      worker.postMessage({ id, op, lang, ...args }, transfer);
    });
  }

  // Ends the worker, and with it whatever it was running; every open call rejects.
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

export function installEngine(workerSource) {
  const engine = new Engine(workerSource);
  const api = {
    async file(lab, variant, year) {
      checkYear(year);
      // The programs read a signed 32-bit integer; anything else is not a number to them.
      if (!Number.isInteger(variant) || variant < INT32_MIN || variant > INT32_MAX) throw 106;
      const result = await engine.request("file", { lab, variant, year }).catch(byNumber);
      return { name: result.name, bytes: new Uint8Array(result.bytes) };
    },

    async readVariant(text) {
      return engine.request("readVariant", { text: String(text) }).catch(byNumber);
    },

    async batch(lab, list, year, { fullNames = false, onProgress = null } = {}) {
      checkYear(year);
      try {
        return await engine.request("batch", { lab, list: String(list), year, fullNames },
                                    onProgress);
      } catch (refusal) {
        if (refusal && (refusal.list || refusal.clash || refusal.tooMany)) {
          throw new BatchRefusal(refusal);
        }
        throw refusal;
      }
    },

    async verify(bytes, years, { onProgress = null } = {}) {
      const list = Array.isArray(years) ? years : [years];
      list.forEach(checkYear);
      const copy = new Uint8Array(bytes);  // the caller keeps its own
      return engine.request("verify", { bytes: copy, years: list }, onProgress, [copy.buffer]);
    },

    cancel() {
      engine.stop();
    },

    BatchRefusal,
    Cancelled,
  };
  window.labgen = api;
  return api;
}
