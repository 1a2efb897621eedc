// The page's words in English and Russian (the programs' language). Each English text is the
// key of its Russian in the message catalogue that labgen's own Russian comes from (po/ru.po,
// read through catalogue.js), with {1}, {2}, ... for what the sentence is given and plural
// forms by the catalogue's rule. Functions take what their sentence needs.

import { tr, trc, trn } from "./catalogue.js";

// A sorted list of variants as ranges: [1, 2, 3, 7] -> "1–3, 7".
export function ranges(variants) {
  const parts = [];
  for (let i = 0; i < variants.length; ) {
    let j = i;
    while (j + 1 < variants.length && variants[j + 1] === variants[j] + 1) j++;
    parts.push(j > i ? `${variants[i]}–${variants[j]}` : `${variants[i]}`);
    i = j + 1;
  }
  return parts.join(", ");
}

const PROGRAMS = { lab1: "lab1gen", lab5: "lab5gen", lab67: "lab67gen" };

function words(lang) {
  return {
    lang,
    title: tr(lang, "Data sets for the statistics labs"),
    teacherTitle: tr(lang, "Data sets for the statistics labs: the teacher's page"),
    teacherOnly: tr(lang, "For the teacher: do not put this page where students can reach it, since it " +
      "makes the answer key. Students have their own page, labgen-student.html."),
    switchTo: lang === "ru" ? "English" : "Русский",  // the other language, by its own name
    tabsLabel: tr(lang, "What to do"),
    tabs: {
      student: trc(lang, "tab", "Student"),
      teacher: trc(lang, "tab", "Teacher"),
      verify: trc(lang, "tab", "Check a file"),
    },
    labs: { lab1: tr(lang, "Lab 1"), lab5: tr(lang, "Lab 5"), lab67: tr(lang, "Labs 6–7") },
    labLegend: tr(lang, "Lab"),
    variantLabel: tr(lang, "Variant number"),
    variantHint: tr(lang, "A whole number from 0 to 65535; your teacher gives it to you."),
    yearLabel: tr(lang, "Year"),
    yearOfLab: tr(lang, "Year of the lab"),
    yearHint: tr(lang, "The year the lab was set, from 1 to 9999. For a past term, put that year."),
    teacherYearHint: tr(lang, "A year from 1 to 9999: the files are those of the students who get them that year."),
    getFile: tr(lang, "Get the file"),
    working: tr(lang, "Working…"),
    waiting: tr(lang, "Waiting for the request before it to end…"),
    slowHint: tr(lang, "High variant numbers of lab 1 take longer, up to half a minute."),
    saved: (name, lab, variant, year) =>
      tr(lang, "The browser saved {1}: variant {2} in {3}, the same bytes as {4} writes.",
         name, variant, year, PROGRAMS[lab]),
    saveAgain: tr(lang, "Download again"),
    copy: tr(lang, "Copy the data"),
    copied: tr(lang, "The file's text was copied."),
    notCopied: tr(lang, "The browser did not let the page copy: open the saved file instead."),
    tableCaption: (name, rows, cols) =>
      trc(lang, "a table's caption: its file, rows and numbers in a row", "{1}: {2} of {3}", name,
          trn(lang, "{1} row", "{1} rows", rows, rows),
          trn(lang, "{1} number", "{1} numbers", cols, cols)),
    rowHeader: tr(lang, "Row"),
    columnsText: {
      lab1: tr(lang, "Three variables V1, V2 and V3, 30 observations. Which of them is which variable of " +
        "the lab is yours to find: each variant has its own order of the columns."),
      lab5: tr(lang, "Five factors X1 to X5 and the response Y (the sixth column), 50 observations."),
      lab67: tr(lang, "X (the first column, ascending) and two responses Y1 and Y2, 30 observations."),
    },
    howToOpen: tr(lang, "How to open the file in R, pandas or a spreadsheet"),
    openInR: tr(lang, "In R (the file in the working folder):"),
    openInPandas: tr(lang, "In Python with pandas:"),
    openInSpreadsheet: tr(lang, "In a spreadsheet, open the file or paste the copied data and choose Tab as " +
      "the separator. The file has no header row: its first row is data."),
    plotCaption: tr(lang, "Scatter plots of the columns"),
    plotName: (a, b, n) =>
      trn(lang, "Scatter plot of {2} (vertical) against {1} (horizontal), {3} point",
          "Scatter plot of {2} (vertical) against {1} (horizontal), {3} points", n, a, b, n),
    noVariant: tr(lang, "Type your variant number: a whole number such as 7."),
    refused: {
      106: tr(lang, "That is not a variant number: type a whole number such as 7."),
      201: tr(lang, "There is no such variant: the number must be from 0 to 65535."),
      215: (year, variant) =>
        tr(lang, "The program cannot make variant {1} in {2}: the year and the variant " +
           "together exceed 65535. In {2} the variants run from 0 to {3}.", variant, year, 65535 - year),
      other: (n) => tr(lang, "The program stopped with run-time error {1}.", n),
    },
    errorNumber: (n) => tr(lang, "(run-time error {1})", n),
    badYear: tr(lang, "The year is a whole number from 1 to 9999, such as 2026."),
    cancel: tr(lang, "Cancel"),
    cancelled: tr(lang, "Cancelled."),
    progressLabel: tr(lang, "Progress"),
    progress: (done, total) => tr(lang, "{1} of {2} done", done, total),
    progressShare: (percent) => tr(lang, "{1}% done", percent),
    // Teacher
    teacherIntro: tr(lang, "A zip of every student's file with the answer key (CSV and JSON), as labgen makes it. " +
      "It is computed on this computer; nothing is sent anywhere."),
    variantsLabel: tr(lang, "Variants"),
    variantsHint: tr(lang, "Numbers, ranges and lists: 1-30 or 1, 5, 9-12."),
    countLabel: tr(lang, "How many variants"),
    countHint: tr(lang, "Optional. A number in place of the list: that many variants in a row from 1, " +
      "leaving out those whose files are in the keys of earlier classes (labgen's --count)."),
    rosterLabel: tr(lang, "Class roster"),
    rosterHint: tr(lang, "Optional. A CSV saved from a spreadsheet (UTF-8 or Windows-1251, separated by " +
      "“;”, “,” or Tab) with a column “student” or “name” and, if wanted, " +
      "“variant”. Each student's file goes into a folder named after the student, with a row in the key."),
    unlikeLabel: tr(lang, "Keys of earlier classes"),
    unlikeHint: tr(lang, "Optional; several may be chosen. Keys key.csv or key.json made before: variants " +
      "with the same files are left out (labgen's --unlike)."),
    removeRoster: tr(lang, "Remove the roster"),
    removeKeys: tr(lang, "Remove the keys"),
    badCount: tr(lang, "The number of variants is a whole number from 1 to 65535, such as 30."),
    tooLong: (name, bytes) =>
      tr(lang, "{1} is larger than {2} MiB: it is no roster and no key. Nothing was made.", name, bytes / 1048576),
    keyName: ({ row, student, name }) =>
      tr(lang, "Row {1} of the roster: the student's folder “{2}” would be the key's file {3} in the zip. " +
         "Change the name in the roster. Nothing was made.", row, student, name),
    fullNames: tr(lang, "Full file names (Lab_1_100.txt instead of Lab_1_10.txt)"),
    makeZip: tr(lang, "Make the zip"),
    zipDone: (name, files) =>
      trn(lang, "The browser saved {1}: {2} file and the key.", "The browser saved {1}: {2} files and the key.",
          files, name, files),
    listRefused: (detail) => tr(lang, "The list of variants cannot be read: {1}. Write it as 1-30 or 1, 5, 9-12.", detail),
    clash: (clash) =>
      tr(lang, "Variants {1} would all be written to {2}{3}: the programs name a file after the first two " +
         "digits of the variant. Nothing was made. Tick “Full file names”, or make separate zips for them.",
         ranges(clash.variants), clash.name,
         clash.more > 0 ? trn(lang, " (and {1} more file name is shared)", " (and {1} more file names are shared)",
                              clash.more, clash.more) : ""),
    failed: (lab, year, variants, number) =>
      (variants.length > 1
        ? tr(lang, "No file for variants {1}: {2} stops on them in {3} with run-time error {4}{5}",
             ranges(variants), PROGRAMS[lab], year, number, ending(number))
        : tr(lang, "No file for variant {1}: {2} stops on it in {3} with run-time error {4}{5}",
             ranges(variants), PROGRAMS[lab], year, number, ending(number))),
    quizSummary: tr(lang, "A question bank for Moodle"),
    quizHint: tr(lang, "A Moodle XML file, as labgen quiz writes it: a Cloze question for each variant, with " +
      "its data file inside. Moodle gives each student a variant at random and grades the " +
      "answers itself. Tick what to ask."),
    quizFieldsLegend: tr(lang, "What to ask"),
    quizLangLabel: tr(lang, "Language of the questions"),
    makeQuiz: tr(lang, "Make the Moodle file"),
    quizNoFields: tr(lang, "Tick at least one field to ask."),
    quizDone: (name, questions) =>
      trn(lang, "The browser saved {1}: {2} question. In Moodle, import it into the question bank as Moodle XML.",
          "The browser saved {1}: {2} questions. In Moodle, import it into the question bank as Moodle XML.",
          questions, name, questions),
    quizFailed: (lab, year, variants) =>
      (variants.length > 1
        ? tr(lang, "No Moodle file was made: {1} cannot write variants {2} in {3}. Leave them out of the list.",
             PROGRAMS[lab], ranges(variants), year)
        : tr(lang, "No Moodle file was made: {1} cannot write variant {2} in {3}. Leave it out of the list.",
             PROGRAMS[lab], ranges(variants), year)),
    // Verify
    verifyIntro: tr(lang, "Find out which program, variant and year made a data file."),
    dropHere: tr(lang, "Drop a file here, or click to choose one"),
    yearsLabel: tr(lang, "Years"),
    yearsHint: tr(lang, "One year or a range, from 1 to 9999. At first this year and the ten before."),
    check: tr(lang, "Check"),
    chooseFile: tr(lang, "Choose a file first."),
    unreadable: (name) => tr(lang, "The browser could not read {1}.", name),
    badYears: tr(lang, "Years are one year or two joined by a dash, from 1 to 9999, such as 2016-2026."),
    otherYears: (first, last) =>
      tr(lang, "A file of another year is found by typing the years, such as {1}-{2}, and pressing Check. " +
         "A file that was changed matches no variant.", Math.max(first - 30, 1), last),
  };

  // How a sentence on a refused variant ends: with why, for the year and variant too large.
  function ending(number) {
    return number === 215 ? tr(lang, " (the year and the variant together exceed 65535).") : ".";
  }
}

export const TEXTS = { ru: words("ru"), en: words("en") };
