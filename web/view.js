// The page's view: its modes (student, verify and, on the teacher's page, teacher), Russian or
// English. Everything it makes goes through window.labgen (engine.js), the same functions that
// the tests call. teacher.js adds the teacher's mode on the teacher's page.

import { installEngine } from "./engine.js";
import { TEXTS } from "./texts.js";

export const $ = (selector, root = document) => root.querySelector(selector);
export const teacherPage = document.body.dataset.page === "teacher";
export const labgen = installEngine(document.getElementById("lab-worker-source").textContent,
                                    { teacher: teacherPage });
export const LABS = ["lab1", "lab5", "lab67"];
export const thisYear = new Date().getFullYear();  // the device's local year, as the programs read it

export let texts = TEXTS.ru;
let mode = "student";
const tabs = [...document.querySelectorAll("#tabs [role='tab']")];
const modes = tabs.map((tab) => tab.dataset.mode);

// ---- language and modes ----

export const redrawOnLanguage = [];

function applyTexts() {
  document.documentElement.lang = texts.lang;
  document.title = teacherPage ? texts.teacherTitle : texts.title;
  $("#title").textContent = document.title;
  $("#language").textContent = texts.switchTo;
  $("#language").lang = texts.lang === "ru" ? "en" : "ru";
  $("#tabs").setAttribute("aria-label", texts.tabsLabel);
  for (const tab of tabs) tab.textContent = texts.tabs[tab.dataset.mode];
  for (const element of document.querySelectorAll("[data-text]")) {
    element.textContent = texts[element.dataset.text];
  }
  for (const span of document.querySelectorAll(".labs [data-lab]")) {
    span.textContent = texts.labs[span.dataset.lab];
  }
  showYear();
  for (const redraw of redrawOnLanguage) redraw();
}

// Tabs as a tab list: the chosen tab alone takes Tab's focus, the arrows move between tabs.
function setMode(next, { focus = false } = {}) {
  mode = modes.includes(next) ? next : "student";
  for (const tab of tabs) {
    const chosen = tab.dataset.mode === mode;
    tab.setAttribute("aria-selected", String(chosen));
    tab.tabIndex = chosen ? 0 : -1;
    if (chosen && focus) tab.focus();
  }
  for (const section of document.querySelectorAll("main > section")) {
    section.hidden = section.dataset.mode !== mode;
  }
}

// The lab choices of a form.
export function labChoices(fieldset, name) {
  const row = document.createElement("div");
  row.className = "choices";
  for (const lab of LABS) {
    const label = document.createElement("label");
    label.className = "choice";
    label.innerHTML = `<input type="radio" name="${name}" value="${lab}"> <span data-lab="${lab}"></span>`;
    row.append(label);
  }
  fieldset.append(row);
  fieldset.querySelector("input").checked = true;
}
export const chosenLab = (fieldset) => fieldset.querySelector("input:checked").value;

// The page's address: "#lab5" (or lab1, lab67) picks that lab in every form, so that a course
// page can link each lab's own; "#verify" (or student, teacher) opens that mode.
function followAddress() {
  const wanted = decodeURIComponent(location.hash.slice(1));
  if (LABS.includes(wanted)) {
    for (const input of document.querySelectorAll(`.labs input[value='${wanted}']`)) {
      input.checked = true;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
    if (mode === "verify") setMode("student");
  } else if (modes.includes(wanted)) {
    setMode(wanted);
  }
}

// A message: the sentence, and the run-time error number after it where there is one.
export function say(box, text, kind = "info", number = null) {
  box.className = `message ${kind}`;
  box.textContent = text;
  if (number !== null) {
    const small = document.createElement("span");
    small.className = "number";
    small.textContent = ` ${texts.errorNumber(number)}`;
    box.append(small);
  }
}
export const quiet = (box) => { box.className = "message"; box.textContent = ""; };

// A year as the programs take it: 1 to 9999.
export function readYear(input) {
  const text = input.value.trim();
  if (!/^\d{1,4}$/.test(text) || Number(text) < 1) return null;
  return Number(text);
}

export function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A progress row: its bar, its text ("Готово 12 из 30") and its Cancel button.
export function progressRow(row) {
  return {
    show() {
      row.hidden = false;
      this.set(0, 0, "");
    },
    hide() { row.hidden = true; },
    waiting() {
      $("progress", row).removeAttribute("value");
      $(".progress-text", row).textContent = texts.waiting;
    },
    set(done, total, words) {
      $("progress", row).value = total > 0 ? done / total : 0;
      $(".progress-text", row).textContent = words;
    },
  };
}

// ---- student ----

const studentForm = $("#student-form");
const studentMessage = $("#student-message");
const studentCancel = $("#student-cancel");
let lastFile = null;  // {name, bytes, lab, variant, year}

function showYear() {
  const year = readYear($("#student-year"));
  $(".year-shown").textContent = year === null ? "?" : String(year);
}

function refusalText(number, lab, variant, year) {
  if (number === 215 && lab === "lab67") return texts.refused[215](year, variant);
  if (number === 106 || number === 201) return texts.refused[number];
  return texts.refused.other(number);
}

async function getFile(event) {
  event.preventDefault();
  const lab = chosenLab($(".labs", studentForm));
  const typed = $("#variant").value;
  const year = readYear($("#student-year"));
  $("#student-result").hidden = true;
  if (typed.trim() === "") return say(studentMessage, texts.noVariant, "error");
  if (year === null) return say(studentMessage, texts.badYear, "error");
  const button = $("#get-file");
  button.disabled = true;
  const working = () => say(studentMessage, lab === "lab1" ? `${texts.working} ${texts.slowHint}` : texts.working, "busy");
  const onState = (state) => (state === "waiting" ? say(studentMessage, texts.waiting, "busy") : working());
  working();
  studentCancel.hidden = false;
  let variant = null;
  try {
    variant = await labgen.readVariant(typed);
    const file = await labgen.file(lab, variant, year, { onState });
    lastFile = { ...file, lab, variant, year };
    download(file.name, file.bytes);
    showSaved();
    showTable(lastFile);
  } catch (refusal) {
    if (typeof refusal === "number") {
      say(studentMessage, refusalText(refusal, lab, variant, year), "error", refusal);
    } else if (refusal instanceof labgen.Cancelled) {
      say(studentMessage, texts.cancelled);
    } else {
      say(studentMessage, String(refusal && refusal.message || refusal), "error");
    }
  } finally {
    studentCancel.hidden = true;
    button.disabled = false;
  }
}

function showSaved() {
  const { name, lab, variant, year } = lastFile;
  say(studentMessage, texts.saved(name, lab, variant, year), "ok");
}

export function parseTable(bytes) {
  const text = new TextDecoder().decode(bytes);
  return text.split("\r\n").filter((row) => row !== "").map((row) => row.split("\t").map(Number));
}

function showTable(file) {
  const rows = parseTable(file.bytes);
  const names = file.columns;
  const table = $("#data-table");
  table.textContent = "";
  const caption = table.createCaption();
  caption.id = "table-caption";
  caption.textContent = texts.tableCaption(file.name, rows.length, rows[0].length);
  const head = table.createTHead().insertRow();
  const corner = document.createElement("th");
  corner.scope = "col";
  corner.textContent = texts.rowHeader;
  head.append(corner);
  rows[0].forEach((_, c) => {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = names[c];
    head.append(th);
  });
  const body = table.createTBody();
  rows.forEach((values, r) => {
    const tr = body.insertRow();
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = String(r + 1);
    tr.append(th);
    for (const v of values) tr.insertCell().textContent = String(v);
  });
  $("#columns-text").textContent = texts.columnsText[file.lab];
  showHowToOpen(file);
  drawPlots(rows, names);
  $("#student-result").hidden = false;
}

// How to read the file in R, in pandas and in a spreadsheet, with this file's name and columns.
function showHowToOpen(file) {
  const box = $("#how-to-open-text");
  box.textContent = "";
  const names = file.columns;
  const quoted = names.map((n) => `"${n}"`).join(", ");
  for (const [words, code] of [
    [texts.openInR, `d <- read.table("${file.name}", sep = "\\t", col.names = c(${quoted}))`],
    [texts.openInPandas, `import pandas as pd\nd = pd.read_csv("${file.name}", sep="\\t", header=None, names=[${quoted}])`],
    [texts.openInSpreadsheet, null],
  ]) {
    const p = document.createElement("p");
    p.textContent = words;
    box.append(p);
    if (code) {
      const pre = document.createElement("pre");
      pre.textContent = code;
      box.append(pre);
    }
  }
}

// Small scatter plots: every pair of columns of a three-column table; for lab 5's six columns,
// the response (column 6) against each factor. Each is named by what it shows.
function drawPlots(rows, names) {
  const cols = rows[0].length;
  const pairs = [];
  if (cols === 3) pairs.push([0, 1], [0, 2], [1, 2]);
  else for (let c = 0; c < cols - 1; c++) pairs.push([c, cols - 1]);
  const box = $("#plots");
  box.textContent = "";
  const heading = document.createElement("p");
  heading.className = "plot-caption";
  heading.textContent = texts.plotCaption;
  box.append(heading);
  const NS = "http://www.w3.org/2000/svg";
  const size = 150;
  const pad = 8;
  for (const [a, b] of pairs) {
    const xs = rows.map((r) => r[a]);
    const ys = rows.map((r) => r[b]);
    const scale = (values) => {
      const low = Math.min(...values);
      const high = Math.max(...values);
      const span = high - low || 1;
      return (v) => pad + ((v - low) / span) * (size - 2 * pad);
    };
    const sx = scale(xs);
    const sy = scale(ys);
    const figure = document.createElement("figure");
    const svg = document.createElementNS(NS, "svg");
    svg.setAttribute("viewBox", `0 0 ${size} ${size}`);
    svg.setAttribute("width", String(size));
    svg.setAttribute("height", String(size));
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", texts.plotName(names[a], names[b], rows.length));
    const frame = document.createElementNS(NS, "rect");
    frame.setAttribute("x", "0.5");
    frame.setAttribute("y", "0.5");
    frame.setAttribute("width", String(size - 1));
    frame.setAttribute("height", String(size - 1));
    frame.setAttribute("class", "frame");
    svg.append(frame);
    xs.forEach((x, i) => {
      const dot = document.createElementNS(NS, "circle");
      dot.setAttribute("cx", sx(x).toFixed(1));
      dot.setAttribute("cy", (size - sy(ys[i])).toFixed(1));
      dot.setAttribute("r", "2.5");
      svg.append(dot);
    });
    const label = document.createElement("figcaption");
    label.setAttribute("aria-hidden", "true");  // the plot's own name says it
    label.textContent = `${names[a]} → ${names[b]}`;
    figure.append(svg, label);
    box.append(figure);
  }
}

// Copy: exactly the file's text, tabs and line ends as they are.
async function copyFile() {
  if (!lastFile) return;
  const text = new TextDecoder().decode(lastFile.bytes);
  const note = $("#copy-message");
  try {
    await navigator.clipboard.writeText(text);
    note.textContent = texts.copied;
  } catch (_) {
    // Where the clipboard's interface is refused: a hidden text field copied the old way.
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("readonly", "");
    area.className = "visually-hidden";
    document.body.append(area);
    area.select();
    const copied = document.execCommand("copy");
    area.remove();
    note.textContent = copied ? texts.copied : texts.notCopied;
  }
}

redrawOnLanguage.push(() => {
  if (lastFile && !$("#student-result").hidden) {
    showTable(lastFile);
    if (studentMessage.classList.contains("ok")) showSaved();
  }
});

// ---- verify ----

const verifyMessage = $("#verify-message");
const verifyProgress = progressRow($("#verify-progress"));
let chosen = null;  // {name, bytes}

async function takeFile(file) {
  if (!file) return;
  // Until the file is read, the page shows nothing of the one before.
  lastCheck = null;
  quiet(verifyMessage);
  $("#dropped-name").textContent = file.name;
  $("#check").disabled = true;
  try {
    chosen = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (error) {
    chosen = null;
    $("#check").disabled = false;
    return say(verifyMessage, texts.unreadable(file.name), "error");
  }
  $("#check").disabled = false;
  await checkFile();
}

// The last check's result, shown again in the other language.
let lastCheck = null;
function showCheck() {
  const { found, first, last } = lastCheck;
  const report = found.report[texts.lang];
  say(verifyMessage, "", found.matches.length ? "ok" : "error");
  // labgen verify's words, and where it would name another range of years, the page's.
  for (const text of [...report.lines, ...(report.otherYears ? [texts.otherYears(first, last)] : [])]) {
    const line = document.createElement("p");
    line.textContent = text;
    verifyMessage.append(line);
  }
}
redrawOnLanguage.push(() => { if (lastCheck) showCheck(); });

// "2026", "2016-2026", "2016–2026", "2016 - 2026" -> {first, last}, or null.
function readYears(text) {
  const m = /^\s*(\d{1,4})\s*(?:[-–—]\s*(\d{1,4})\s*)?$/.exec(text);
  if (!m) return null;
  const first = Number(m[1]);
  const last = m[2] === undefined ? first : Number(m[2]);
  if (first < 1 || last < first) return null;
  return { first, last };
}

async function checkFile(event) {
  if (event) event.preventDefault();
  if (!chosen) return say(verifyMessage, texts.chooseFile, "error");
  const years = readYears($("#verify-years").value);
  if (!years) return say(verifyMessage, texts.badYears, "error");
  const button = $("#check");
  button.disabled = true;
  lastCheck = null;
  quiet(verifyMessage);
  verifyProgress.show();
  const file = chosen;
  try {
    const found = await labgen.verify(file.bytes, years.first, years.last, {
      name: file.name,
      onProgress: ({ done, total }) =>
        verifyProgress.set(done, total, texts.progressShare(Math.floor((100 * done) / total))),
      onState: (state) => (state === "waiting" ? verifyProgress.waiting() : verifyProgress.set(0, 0, "")),
    });
    lastCheck = { name: file.name, found, first: years.first, last: years.last };
    showCheck();
  } catch (refusal) {
    if (refusal instanceof labgen.Cancelled) say(verifyMessage, texts.cancelled);
    else say(verifyMessage, String(refusal && refusal.message || refusal), "error");
  } finally {
    verifyProgress.hide();
    button.disabled = false;
  }
}

// ---- wiring ----

labChoices($(".labs", studentForm), "student-lab");
$("#student-year").value = String(thisYear);
$("#verify-years").value = `${Math.max(thisYear - 10, 1)}-${thisYear}`;
$("#student-year").addEventListener("input", showYear);
studentForm.addEventListener("submit", getFile);
// Another lab or variant: the table shown is no longer the one asked for.
for (const input of [...studentForm.querySelectorAll("input[name='student-lab']"), $("#variant")]) {
  input.addEventListener("input", () => {
    if ($("#get-file").disabled) return;
    $("#student-result").hidden = true;
    quiet(studentMessage);
  });
}
$("#save-again").addEventListener("click", () => {
  if (lastFile) download(lastFile.name, lastFile.bytes);
});
$("#copy").addEventListener("click", copyFile);
studentCancel.addEventListener("click", () => labgen.cancel("student"));
$("#verify-form").addEventListener("submit", checkFile);
$(".cancel", $("#verify-progress")).addEventListener("click", () => labgen.cancel("verify"));
$("#verify-file").addEventListener("change", (event) => takeFile(event.target.files[0]));
const drop = $("#drop");
drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  takeFile(event.dataTransfer.files[0]);
});
for (const tab of tabs) {
  tab.addEventListener("click", () => {
    setMode(tab.dataset.mode);
    history.replaceState(null, "", `#${mode}`);  // a link or a reload keeps the mode
  });
  tab.addEventListener("keydown", (event) => {
    const at = tabs.indexOf(tab);
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    setMode(tabs[(to + tabs.length) % tabs.length].dataset.mode, { focus: true });
    history.replaceState(null, "", `#${mode}`);
  });
}
$("#language").addEventListener("click", () => {
  texts = texts === TEXTS.ru ? TEXTS.en : TEXTS.ru;
  try { localStorage.setItem("labgen-language", texts.lang); } catch (_) { /* file:// may refuse */ }
  applyTexts();
});
try {
  if (localStorage.getItem("labgen-language") === "en") texts = TEXTS.en;
} catch (_) { /* no storage: Russian */ }
addEventListener("hashchange", followAddress);
// The teacher's mode (teacher.js) joins in before the page is shown.
export function startPage() {
  applyTexts();
  setMode("student");
  followAddress();
  if (mode === "student") $("#variant").focus();
  document.body.dataset.ready = "true";
}
if (!teacherPage) startPage();
