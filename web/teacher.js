// The teacher's mode, on the teacher's page alone: a class of files with its key in one zip.

import { $, chosenLab, download, labChoices, labgen, progressRow, quiet, readYear, say, startPage,
         texts, thisYear } from "./view.js";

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
      onProgress: ({ done, total, files, count }) =>
        teacherProgress.set(done, total, texts.progress(files, count)),
      onState: (state) => (state === "waiting" ? teacherProgress.waiting() : teacherProgress.set(0, 0, "")),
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

labChoices($(".labs", teacherForm), "teacher-lab");
$("#teacher-year").value = String(thisYear);
teacherForm.addEventListener("submit", makeZip);
$(".cancel", $("#teacher-progress")).addEventListener("click", () => labgen.cancel("teacher"));
startPage();
