// Reads a message catalogue (po/<language>.po) for the page at build time, as labgen reads it
// (labgen/po_catalogue.h): entries keyed by their English text, a plural one by its two forms
// joined with "\0", one with a context by the context and "\x04" before that. Fuzzy entries and
// entries with an untranslated form are left out, so that their English stays. A catalogue that
// does not parse stops the build with the line at fault.
const ESCAPES = { n: "\n", t: "\t", r: "\r", '"': '"', "\\": "\\" };

function unquote(text, line) {
  const match = /^"((?:[^"\\]|\\.)*)"$/.exec(text.trim());
  if (!match) throw new Error(`line ${line}: a badly quoted string`);
  return match[1].replace(/\\(.)/g, (all, c) => {
    if (!(c in ESCAPES)) throw new Error(`line ${line}: a badly quoted string`);
    return ESCAPES[c];
  });
}

export function parsePo(text) {
  const entries = [];
  let entry = null;  // {context, id, plural, strings, fuzzy}
  let target = null;  // [object, field] that a continuation line adds to
  let fuzzy = false;
  const close = () => {
    if (entry && entry.strings.length > 0) entries.push(entry);
    entry = null;
    target = null;
  };
  text.split("\n").forEach((raw, index) => {
    const line = index + 1;
    const trimmed = raw.trim();
    if (trimmed === "") return;
    if (trimmed.startsWith("#")) {
      if (entry && entry.strings.length > 0) close();
      if (trimmed.startsWith("#,") && trimmed.includes("fuzzy")) fuzzy = true;
      return;
    }
    if (trimmed.startsWith('"')) {
      if (!target) throw new Error(`line ${line}: a string that belongs to no keyword`);
      target[0][target[1]] += unquote(trimmed, line);
      return;
    }
    const [, keyword, rest] = /^(\S+)\s+(.*)$/.exec(trimmed) || [];
    if (!keyword) throw new Error(`line ${line}: a keyword without its string`);
    const value = unquote(rest, line);
    if (keyword === "msgctxt") {
      close();
      entry = { context: value, id: null, plural: "", strings: [], fuzzy: false };
      target = [entry, "context"];
    } else if (keyword === "msgid") {
      if (!entry || entry.strings.length > 0 || entry.id !== null) close();
      entry = entry || { context: "", id: null, plural: "", strings: [], fuzzy: false };
      entry.id = value;
      entry.fuzzy = fuzzy;
      fuzzy = false;
      target = [entry, "id"];
    } else if (keyword === "msgid_plural" && entry && entry.id !== null) {
      entry.plural = value;
      target = [entry, "plural"];
    } else if (/^msgstr(\[\d+\])?$/.test(keyword) && entry && entry.id !== null) {
      const wanted = entry.plural ? `msgstr[${entry.strings.length}]` : "msgstr";
      if (keyword !== wanted || (!entry.plural && entry.strings.length > 0)) {
        throw new Error(`line ${line}: ${keyword} out of place`);
      }
      entry.strings.push(value);
      target = [entry.strings, entry.strings.length - 1];
    } else {
      throw new Error(`line ${line}: ${keyword} out of place`);
    }
  });
  if (entry && entry.strings.length === 0) throw new Error("an entry without msgstr at the end");
  close();
  const table = {};
  for (const e of entries) {
    if (e.id === "" || e.fuzzy || e.strings.some((s) => s === "")) continue;
    let key = e.plural ? `${e.id}\0${e.plural}` : e.id;
    if (e.context) key = `${e.context}\x04${key}`;
    table[key] = e.strings;
  }
  return table;
}
