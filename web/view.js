// The page's view: three modes (student, teacher, verify), Russian or English. Everything it
// makes goes through window.labgen (engine.js), the same functions that the tests call.

import { installEngine } from "./engine.js";
import { TEXTS } from "./texts.js";

const labgen = installEngine(document.getElementById("lab-worker-source").textContent);
const $ = (selector, root = document) => root.querySelector(selector);
const LABS = ["lab1", "lab5", "lab67"];
const thisYear = new Date().getFullYear();  // the device's local year, as the programs read it

let texts = TEXTS.ru;
let mode = "student";

// ---- language and modes ----

function applyTexts() {
  document.documentElement.lang = texts.lang;
  document.title = texts.title;
  $("#title").textContent = texts.title;
  $("#language").textContent = texts.switchTo;
  for (const tab of document.querySelectorAll("#tabs [data-mode]")) {
    tab.textContent = texts.tabs[tab.dataset.mode];
  }
  for (const element of document.querySelectorAll("[data-text]")) {
    element.textContent = texts[element.dataset.text];
  }
  for (const span of document.querySelectorAll(".labs [data-lab]")) {
    span.textContent = texts.labs[span.dataset.lab];
  }
  showYear();
  for (const redraw of redrawOnLanguage) redraw();
}
const redrawOnLanguage = [];

function setMode(next) {
  mode = next;
  for (const tab of document.querySelectorAll("#tabs [data-mode]")) {
    tab.setAttribute("aria-selected", String(tab.dataset.mode === mode));
  }
  for (const section of document.querySelectorAll("main > section")) {
    section.hidden = section.dataset.mode !== mode;
  }
}

// The lab choices; `#lab5` (or lab1, lab67) in the page's address picks one, so that a course
// page can link each lab's own.
function labChoices(fieldset, name) {
  const row = document.createElement("div");
  row.className = "choices";
  for (const lab of LABS) {
    const label = document.createElement("label");
    label.className = "choice";
    label.innerHTML = `<input type="radio" name="${name}" value="${lab}"> <span data-lab="${lab}"></span>`;
    row.append(label);
  }
  fieldset.append(row);
  const linked = LABS.indexOf(location.hash.slice(1));
  fieldset.querySelectorAll("input")[Math.max(linked, 0)].checked = true;
}
const chosenLab = (fieldset) => fieldset.querySelector("input:checked").value;

// A message: the sentence, and the run-time error number after it where there is one.
function say(box, text, kind = "info", number = null) {
  box.className = `message ${kind}`;
  box.textContent = text;
  if (number !== null) {
    const small = document.createElement("span");
    small.className = "number";
    small.textContent = ` ${texts.errorNumber(number)}`;
    box.append(small);
  }
}
const quiet = (box) => { box.className = "message"; box.textContent = ""; };

function readYear(input) {
  const text = input.value.trim();
  if (!/^\d{1,4}$/.test(text) || Number(text) < 1) return null;
  return Number(text);
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A progress row: its bar, its text and its Cancel button.
function progressRow(row) {
  return {
    show() {
      row.hidden = false;
      this.set(0, 0);
    },
    hide() { row.hidden = true; },
    set(done, total) {
      $("progress", row).value = total > 0 ? done / total : 0;
      $(".progress-text", row).textContent = total > 0 ? `${Math.floor((100 * done) / total)} %` : "";
    },
  };
}

// ---- student ----

const studentForm = $("#student-form");
const studentMessage = $("#student-message");
let lastFile = null;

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
  say(studentMessage, lab === "lab1" ? `${texts.working} ${texts.slowHint}` : texts.working, "busy");
  let variant = null;
  try {
    variant = await labgen.readVariant(typed);
    const file = await labgen.file(lab, variant, year);
    lastFile = file;
    download(file.name, file.bytes);
    say(studentMessage, texts.saved(file.name), "ok");
    showTable(file);
  } catch (refusal) {
    if (typeof refusal === "number") {
      say(studentMessage, refusalText(refusal, lab, variant, year), "error", refusal);
    } else if (!(refusal instanceof labgen.Cancelled)) {
      say(studentMessage, String(refusal && refusal.message || refusal), "error");
    }
  } finally {
    button.disabled = false;
  }
}

function parseTable(bytes) {
  const text = new TextDecoder().decode(bytes);
  return text.split("\r\n").filter((row) => row !== "").map((row) => row.split("\t").map(Number));
}

function showTable(file) {
  const rows = parseTable(file.bytes);
  const table = $("#data-table");
  table.textContent = "";
  const caption = table.createCaption();
  caption.textContent = texts.tableCaption(file.name, rows.length, rows[0].length);
  const head = table.createTHead().insertRow();
  head.append(document.createElement("th"));
  rows[0].forEach((_, c) => {
    const th = document.createElement("th");
    th.textContent = String(c + 1);
    head.append(th);
  });
  const body = table.createTBody();
  rows.forEach((values, r) => {
    const tr = body.insertRow();
    const th = document.createElement("th");
    th.textContent = String(r + 1);
    tr.append(th);
    for (const v of values) tr.insertCell().textContent = String(v);
  });
  drawPlots(rows);
  $("#student-result").hidden = false;
}

// Small scatter plots: every pair of columns of a three-column table; for lab 5's six columns,
// the response (column 6) against each factor.
function drawPlots(rows) {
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
    label.textContent = `${texts.column(a + 1)} → ${texts.column(b + 1)}`;
    label.title = `x: ${texts.column(a + 1)}, y: ${texts.column(b + 1)}`;
    figure.append(svg, label);
    box.append(figure);
  }
}

redrawOnLanguage.push(() => {
  if (lastFile && !$("#student-result").hidden) showTable(lastFile);
});

// ---- teacher ----

const teacherForm = $("#teacher-form");
const teacherMessage = $("#teacher-message");
const teacherProgress = progressRow($("#teacher-progress"));

async function makeZip(event) {
  event.preventDefault();
  const lab = chosenLab($(".labs", teacherForm));
  const year = readYear($("#teacher-year"));
  if (year === null) return say(teacherMessage, texts.badYear, "error");
  const button = $("#make-zip");
  button.disabled = true;
  quiet(teacherMessage);
  teacherProgress.show();
  try {
    const zip = await labgen.batch(lab, $("#variants").value, year, {
      fullNames: $("#full-names").checked,
      onProgress: (done, total) => teacherProgress.set(done, total),
    });
    download(zip.name, zip.bytes);
    say(teacherMessage, texts.zipDone(zip.name, zip.files), "ok");
    for (const run of failedRuns(zip.failed)) {
      const line = document.createElement("p");
      line.textContent = texts.failed(lab, year, run.variants, run.number);
      teacherMessage.append(line);
      teacherMessage.className = "message warning";
    }
  } catch (refusal) {
    if (refusal instanceof labgen.Cancelled) say(teacherMessage, texts.cancelled);
    else if (refusal instanceof labgen.BatchRefusal && refusal.clash) say(teacherMessage, texts.clash(refusal.clash), "error");
    else if (refusal instanceof labgen.BatchRefusal && refusal.tooMany) say(teacherMessage, texts.tooMany, "error");
    else if (refusal instanceof labgen.BatchRefusal) say(teacherMessage, texts.listRefused(refusal.list), "error");
    else say(teacherMessage, String(refusal && refusal.message || refusal), "error");
  } finally {
    teacherProgress.hide();
    button.disabled = false;
  }
}

// Consecutive failed variants with the same number, for one sentence each.
function failedRuns(failed) {
  const runs = [];
  for (const [variant, number] of failed) {
    const last = runs[runs.length - 1];
    if (last && last.number === number && last.variants[last.variants.length - 1] + 1 === variant) {
      last.variants.push(variant);
    } else {
      runs.push({ number, variants: [variant] });
    }
  }
  return runs;
}

// ---- verify ----

const verifyMessage = $("#verify-message");
const verifyProgress = progressRow($("#verify-progress"));
let chosen = null;  // {name, bytes}

async function takeFile(file) {
  if (!file) return;
  chosen = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  $("#dropped-name").textContent = file.name;
  quiet(verifyMessage);
  await checkFile();
}

// "2026", "2024-2026", "2024, 2026" -> the years, or null.
function readYears(text) {
  const years = new Set();
  for (const part of text.split(/[\s,;]+/).filter(Boolean)) {
    const m = /^(\d{1,4})(?:\s*[-–]\s*(\d{1,4}))?$/.exec(part);
    if (!m) return null;
    const from = Number(m[1]);
    const to = m[2] === undefined ? from : Number(m[2]);
    if (from < 1 || to < from || to - from > 50) return null;
    for (let y = from; y <= to; y++) years.add(y);
  }
  return years.size ? [...years].sort((a, b) => a - b) : null;
}

async function checkFile(event) {
  if (event) event.preventDefault();
  if (!chosen) return say(verifyMessage, texts.chooseFile, "error");
  const years = readYears($("#verify-years").value);
  if (!years) return say(verifyMessage, texts.badYears, "error");
  const button = $("#check");
  button.disabled = true;
  quiet(verifyMessage);
  verifyProgress.show();
  const file = chosen;
  try {
    const found = await labgen.verify(file.bytes, years, {
      onProgress: (done, total) => verifyProgress.set(done, total),
    });
    // Variant 0 is the same in every year: one line for it.
    const seen = new Set();
    const lines = found.filter((m) => {
      const key = m.variant === 0 ? `${m.lab} 0` : `${m.lab} ${m.variant} ${m.year}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
    if (lines.length === 0) {
      say(verifyMessage, texts.noMatch(file.name, years), "error");
    } else {
      say(verifyMessage, "", "ok");
      for (const m of lines) {
        const line = document.createElement("p");
        line.textContent = texts.match(file.name, m);
        verifyMessage.append(line);
      }
    }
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
labChoices($(".labs", teacherForm), "teacher-lab");
$("#student-year").value = String(thisYear);
$("#teacher-year").value = String(thisYear);
$("#verify-years").value = String(thisYear);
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
$("#save-again").addEventListener("click", (event) => {
  event.preventDefault();
  if (lastFile) download(lastFile.name, lastFile.bytes);
});
teacherForm.addEventListener("submit", makeZip);
$("#verify-form").addEventListener("submit", checkFile);
for (const cancel of document.querySelectorAll(".cancel")) {
  cancel.addEventListener("click", () => labgen.cancel());
}
$("#verify-file").addEventListener("change", (event) => takeFile(event.target.files[0]));
const drop = $("#drop");
drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  takeFile(event.dataTransfer.files[0]);
});
for (const tab of document.querySelectorAll("#tabs [data-mode]")) {
  tab.addEventListener("click", () => {
    setMode(tab.dataset.mode);
    history.replaceState(null, "", `#${mode}`);  // a link or a reload keeps the mode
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
applyTexts();
setMode(["student", "teacher", "verify"].includes(location.hash.slice(1)) ? location.hash.slice(1) : "student");
if (mode === "student") $("#variant").focus();
document.body.dataset.ready = "true";
