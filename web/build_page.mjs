// Makes one self-contained page: node build_page.mjs KIND SOURCE_DIR ENGINE_JS OUTPUT_HTML,
// KIND "student" or "teacher". SOURCE_DIR is web/; the message catalogues are read from po/
// beside it.
//
// index.html gets style.css, the worker's source (the engine's script, which carries the
// WebAssembly inline, then worker.js and, for the teacher, zip.js and worker_teacher.js) and
// the page's module (texts.js, engine.js, view.js and, for the teacher, teacher.js) inline.
// The parts of index.html between <!--teacher--> and <!--/teacher--> are the teacher's page's
// alone. The sources are ES modules that import one another by "./name.js"; inlined, they
// become one script in dependency order, their import lines dropped and "export" taken off
// their declarations.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { parsePo } from "./po_file.mjs";

const [kind, source, engineScript, output] = process.argv.slice(2);
if (kind !== "student" && kind !== "teacher") throw new Error(`${kind}: make student or teacher`);
const teacher = kind === "teacher";
const read = (name) => readFileSync(join(source, name), "utf8");

function unmodule(name) {
  return read(name)
    .replace(/^import [^;]* from "\.\/[\w.]+\.js";\n/gm, "")
    .split("\n")
    .map((line) => line.replace(/^export (?=(async )?(function|class|const|let) )/, ""))
    .join("\n");
}

// Inside a script element the text must not close it or open a comment.
function scriptText(text) {
  return text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

// The teacher's parts of the HTML: kept without their marks, or taken out with them.
function teacherParts(html) {
  const opened = (html.match(/<!--teacher-->/g) || []).length;
  const closed = (html.match(/<!--\/teacher-->/g) || []).length;
  if (opened !== closed) throw new Error("index.html: a <!--teacher--> part is not closed");
  const part = /[ \t]*<!--teacher-->\n?([\s\S]*?)[ \t]*<!--\/teacher-->\n?/g;
  return html.replace(part, (_, inside) => (teacher ? inside : ""));
}

const workerParts = [readFileSync(engineScript, "utf8"), unmodule("worker.js")];
if (teacher) workerParts.push(unmodule("zip.js"), unmodule("worker_teacher.js"));
const worker = workerParts.join("\n");
// labgen's catalogues (po/ru.po, ...) for catalogue.js: the entries whose English text the
// page's scripts hold as a string, so that the page carries only the words it can show (the
// engine has its own copy of labgen's messages for what it says).
const pageSources = ["catalogue.js", "texts.js", "engine.js", "view.js", ...(teacher ? ["teacher.js"] : [])];
// A text split over lines ("..." +\n "...") is looked for as the one string it is.
const scripts = pageSources.map(read).join("\n").replace(/"\s*\+\s*\n\s*"/g, "");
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
const html = teacherParts(read("index.html"))
  .replace("/*PAGE-KIND*/", kind)
  .replace("/*STYLE*/", () => read("style.css"))
  .replace("/*WORKER*/", () => scriptText(worker))
  .replace("/*PAGE*/", () => scriptText(page));
writeFileSync(output, html);
console.log(`${output}: ${html.length} bytes`);
