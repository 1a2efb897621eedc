// The teacher's mode, on the teacher's page alone: a class of files with its key in one zip,
// and the same class as a question bank for Moodle.

import { $, LABS, chosenLab, download, labChoices, labgen, progressRow, quiet, readYear,
         redrawOnLanguage, say, startPage, texts, thisYear } from "./view.js";

const teacherForm = $("#teacher-form");
const teacherMessage = $("#teacher-message");
const teacherProgress = progressRow($("#teacher-progress"));

// What labgen reads of a roster and of a key at most (a class's roster is a few kilobytes; the
// longest key, lab5's in JSON for every variant, some 84 MB): a larger file is refused unread.
const LONGEST_ROSTER = 4 << 20;
const LONGEST_KEY = 256 << 20;

// The number of --count, or null when the field is empty; undefined when it is no such number.
function readCount(input) {
  const text = input.value.trim();
  if (text === "") return null;
  if (!/^\d{1,5}$/.test(text) || Number(text) < 1 || Number(text) > 65535) return undefined;
  return Number(text);
}

// The chosen files as {name, bytes}; a file above `limit` bytes throws its refusal's text.
async function readFiles(input, limit) {
  const files = [];
  for (const file of input.files) {
    if (file.size > limit) throw texts.tooLong(file.name, limit);
    try {
      files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    } catch (_) {
      throw texts.unreadable(file.name);
    }
  }
  return files;
}

async function makeZip(event) {
  event.preventDefault();
  const lab = chosenLab($(".labs", teacherForm));
  const year = readYear($("#teacher-year"));
  if (year === null) return say(teacherMessage, texts.badYear, "error");
  const count = readCount($("#count"));
  if (count === undefined) return say(teacherMessage, texts.badCount, "error");
  busy(true);
  quiet(teacherMessage);
  teacherProgress.show();
  try {
    const [roster] = await readFiles($("#roster"), LONGEST_ROSTER);
    const unlike = await readFiles($("#unlike"), LONGEST_KEY);
    const zip = await labgen.batch(lab, count === null ? $("#variants").value : "", year, {
      fullNames: $("#full-names").checked, count, roster: roster || null, unlike,
      onProgress: ({ done, total, files, count }) =>
        teacherProgress.set(done, total, texts.progress(files, count)),
      onState: (state) => (state === "waiting" ? teacherProgress.waiting() : teacherProgress.set(0, 0, "")),
    });
    download(zip.name, zip.bytes);
    say(teacherMessage, texts.zipDone(zip.name, zip.files), "ok");
    for (const note of zip.notes) {
      const line = document.createElement("p");
      line.textContent = note;
      teacherMessage.append(line);
    }
    for (const run of failedRuns(zip.failed)) {
      const line = document.createElement("p");
      line.textContent = texts.failed(lab, year, run.variants, run.number);
      teacherMessage.append(line);
      teacherMessage.className = "message warning";
    }
  } catch (refusal) {
    if (refusal instanceof labgen.Cancelled) say(teacherMessage, texts.cancelled);
    else if (typeof refusal === "string") say(teacherMessage, refusal, "error");
    else if (refusal instanceof labgen.BatchRefusal && refusal.clash) say(teacherMessage, texts.clash(refusal.clash), "error");
    else if (refusal instanceof labgen.BatchRefusal && refusal.keyName) say(teacherMessage, texts.keyName(refusal.keyName), "error");
    else if (refusal instanceof labgen.BatchRefusal && refusal.refusal) say(teacherMessage, refusal.refusal, "error");
    else if (refusal instanceof labgen.BatchRefusal) say(teacherMessage, texts.listRefused(refusal.list), "error");
    else say(teacherMessage, String(refusal && refusal.message || refusal), "error");
  } finally {
    teacherProgress.hide();
    busy(false);
  }
}

// One run of the teacher's at a time: both of its buttons wait for it.
function busy(on) {
  for (const id of ["#make-zip", "#make-quiz"]) $(id).disabled = on;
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

// ---- the question bank ----

const quizForm = $("#quiz-form");
const quizFields = {};  // lab -> [{name, en, ru}]: what its key offers, from the engine
const quizChosen = Object.fromEntries(LABS.map((lab) => [lab, new Set()]));  // lab -> ticked names

// The chosen lab's fields as boxes to tick, each labelled in the page's language; what was
// ticked for a lab stays ticked when another lab is chosen and this one again.
function showQuizFields() {
  const lab = chosenLab($(".labs", teacherForm));
  const list = $("#quiz-field-list");
  list.textContent = "";
  for (const field of quizFields[lab] || []) {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.name = "quiz-field";
    box.value = field.name;
    box.checked = quizChosen[lab].has(field.name);
    box.addEventListener("change", () => {
      if (box.checked) quizChosen[lab].add(field.name);
      else quizChosen[lab].delete(field.name);
    });
    const words = field[texts.lang];
    label.append(box, ` ${words ? `${words} (${field.name})` : field.name}`);
    list.append(label);
  }
}

async function loadQuizFields() {
  try {
    for (const lab of LABS) quizFields[lab] = await labgen.quizFields(lab);
  } catch (error) {
    say(teacherMessage, String(error && error.message || error), "error");
  }
  showQuizFields();
}

async function makeQuiz(event) {
  event.preventDefault();
  const lab = chosenLab($(".labs", teacherForm));
  const year = readYear($("#teacher-year"));
  if (year === null) return say(teacherMessage, texts.badYear, "error");
  // In the key's order, as the boxes stand.
  const fields = [...quizForm.querySelectorAll("input[name='quiz-field']:checked")].map((box) => box.value);
  if (fields.length === 0) return say(teacherMessage, texts.quizNoFields, "error");
  busy(true);
  quiet(teacherMessage);
  teacherProgress.show();
  try {
    const bank = await labgen.quiz(lab, $("#variants").value, year, {
      fields,
      language: $("#quiz-lang").value,
      onProgress: ({ done, total, files, count }) =>
        teacherProgress.set(done, total, texts.progress(files, count)),
      onState: (state) => (state === "waiting" ? teacherProgress.waiting() : teacherProgress.set(0, 0, "")),
    });
    download(bank.name, bank.bytes);
    say(teacherMessage, texts.quizDone(bank.name, bank.questions), "ok");
  } catch (refusal) {
    if (refusal instanceof labgen.Cancelled) say(teacherMessage, texts.cancelled);
    else if (refusal instanceof labgen.BatchRefusal && refusal.failed) say(teacherMessage, texts.quizFailed(lab, year, refusal.failed), "error");
    else if (refusal instanceof labgen.BatchRefusal) say(teacherMessage, texts.listRefused(refusal.list), "error");
    else say(teacherMessage, String(refusal && refusal.message || refusal), "error");
  } finally {
    teacherProgress.hide();
    busy(false);
  }
}

labChoices($(".labs", teacherForm), "teacher-lab");
for (const input of teacherForm.querySelectorAll("input[name='teacher-lab']")) {
  input.addEventListener("input", showQuizFields);
  input.addEventListener("change", showQuizFields);
}
redrawOnLanguage.push(showQuizFields);
$("#quiz-lang").value = texts.lang;
quizForm.addEventListener("submit", makeQuiz);
loadQuizFields();
$("#teacher-year").value = String(thisYear);
teacherForm.addEventListener("submit", makeZip);
// A number of variants takes the place of the list, as --count does.
$("#count").addEventListener("input", () => { $("#variants").disabled = $("#count").value.trim() !== ""; });
// A chosen roster or key can be taken back: its button empties the file input.
for (const button of teacherForm.querySelectorAll("[data-clears]")) {
  const input = $(`#${button.dataset.clears}`);
  input.addEventListener("change", () => { button.hidden = input.files.length === 0; });
  button.addEventListener("click", () => {
    input.value = "";
    button.hidden = true;
    input.focus();
  });
}
$(".cancel", $("#teacher-progress")).addEventListener("click", () => labgen.cancel("teacher"));
startPage();
