// Makes the one self-contained page: node build_page.mjs SOURCE_DIR ENGINE_JS OUTPUT_HTML.
// SOURCE_DIR is web/; the message catalogues are read from po/ beside it.
//
// index.html gets style.css, the worker's source (the engine's script, which carries the
// WebAssembly inline, then zip.js and worker.js) and the page's module (texts.js, engine.js,
// view.js) inline. The sources are ES modules that import one another by "./name.js"; inlined,
// they become one script in dependency order, their import lines dropped and "export" taken
// off their declarations.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { parsePo } from "./po_file.mjs";

const [source, engineScript, output] = process.argv.slice(2);
const read = (name) => readFileSync(join(source, name), "utf8");

function unmodule(name) {
  return read(name)
    .split("\n")
    .filter((line) => !/^import .* from "\.\/[\w.]+\.js";$/.test(line))
    .map((line) => line.replace(/^export (?=(async )?(function|class|const|let) )/, ""))
    .join("\n");
}

// Inside a script element the text must not close it or open a comment.
function scriptText(text) {
  return text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

const worker = [readFileSync(engineScript, "utf8"), unmodule("zip.js"), unmodule("worker.js")].join("\n");
// labgen's catalogues (po/ru.po, ...) for catalogue.js: the entries whose English text the
// page's scripts hold as a string, so that the page carries only the words it can show (the
// engine has its own copy of labgen's messages for what it says).
const pageSources = ["catalogue.js", "texts.js", "engine.js", "view.js"];
const scripts = pageSources.map(read).join("\n");
const used = (text) => scripts.includes(JSON.stringify(text).slice(1, -1));
const poFolder = join(source, "..", "po");
const catalogues = {};
for (const name of readdirSync(poFolder).filter((n) => n.endsWith(".po")).sort()) {
  let table;
  try {
    table = parsePo(readFileSync(join(poFolder, name), "utf8"));
  } catch (error) {
    throw new Error(`po/${name}: ${error.message}`);
  }
  catalogues[name.slice(0, -3)] = Object.fromEntries(
    Object.entries(table).filter(([key]) => used(key.split("\x04").pop().split("\0")[0])));
}
const page = [
  `const CATALOGUES = ${JSON.stringify(catalogues)};`,
  ...pageSources.map(unmodule),
].join("\n");
for (const [name, text] of [["worker", worker], ["page", page]]) {
  if (/^\s*(import|export)\s/m.test(text)) throw new Error(`${name}: an import or export is left`);
}
const html = read("index.html")
  .replace("/*STYLE*/", () => read("style.css"))
  .replace("/*WORKER*/", () => scriptText(worker))
  .replace("/*PAGE*/", () => scriptText(page));
writeFileSync(output, html);
console.log(`${output}: ${html.length} bytes`);
