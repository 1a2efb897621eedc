// The page's words in Russian (the programs' language) and English. Functions take what the
// sentence needs; plural forms follow each language's rules.

function ruPlural(n, one, few, many) {
  const tens = n % 100;
  const units = n % 10;
  if (tens >= 11 && tens <= 14) return many;
  if (units === 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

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

// The columns' short names, for the table's head, the plots and the code that opens the file.
const COLUMNS = {
  lab1: ["V1", "V2", "V3"],
  lab5: ["X1", "X2", "X3", "X4", "X5", "Y"],
  lab67: ["X", "Y1", "Y2"],
};

export const TEXTS = {
  ru: {
    lang: "ru",
    title: "Данные для лабораторных работ по статистике",
    teacherTitle: "Данные для лабораторных работ по статистике: страница преподавателя",
    teacherOnly: "Для преподавателя: не выкладывайте эту страницу туда, где её найдут студенты, " +
      "она делает ключ ответов. Для студентов есть страница labgen-student.html.",
    switchTo: "English",
    tabsLabel: "Что сделать",
    tabs: { student: "Студент", teacher: "Преподаватель", verify: "Проверка файла" },
    labs: { lab1: "Лабораторная 1", lab5: "Лабораторная 5", lab67: "Лабораторные 6–7" },
    labLegend: "Лабораторная работа",
    variantLabel: "Номер варианта",
    variantHint: "Целое число от 0 до 65535, его даёт преподаватель.",
    yearLabel: "Год",
    yearOfLab: "Год задания",
    yearHint: "Год, в котором выдано задание, от 1 до 9999. Для прошлого семестра поставьте тот год.",
    teacherYearHint: "Год, от 1 до 9999: файлы те же, что у студентов, которые получат их в этом году.",
    getFile: "Получить файл",
    working: "Считаю…",
    waiting: "Ждёт, пока закончится предыдущий запрос…",
    slowHint: "Большие номера вариантов лабораторной 1 считаются дольше, до полуминуты.",
    saved: (name, lab, variant, year) =>
      `Браузер сохранил файл ${name}: вариант ${variant} в ${year} году, ` +
      `те же байты, что пишет ${PROGRAMS[lab]}.`,
    saveAgain: "Скачать ещё раз",
    copy: "Скопировать данные",
    copied: "Текст файла скопирован.",
    notCopied: "Браузер не дал скопировать текст: откройте сохранённый файл.",
    tableCaption: (name, rows, cols) =>
      `${name}: ${rows} ${ruPlural(rows, "строка", "строки", "строк")} ` +
      `по ${cols} ${ruPlural(cols, "число", "числа", "чисел")}`,
    rowHeader: "№",
    columnNames: COLUMNS,
    columnsText: {
      lab1: "Три переменные V1, V2 и V3, по 30 наблюдений. Какая из них какая переменная " +
        "задания, определите сами: у каждого варианта свой порядок столбцов.",
      lab5: "Пять факторов X1–X5 и отклик Y (шестой столбец), 50 наблюдений.",
      lab67: "X (первый столбец, по возрастанию) и два отклика Y1 и Y2, 30 наблюдений.",
    },
    howToOpen: "Как открыть файл в R, pandas или электронной таблице",
    openInR: "В R (файл в рабочей папке):",
    openInPandas: "В Python с pandas:",
    openInSpreadsheet: "В электронной таблице откройте файл или вставьте скопированные данные и " +
      "выберите разделитель «табуляция». Строки с заголовками в файле нет: первая строка — уже данные.",
    plotCaption: "Диаграммы рассеяния столбцов",
    plotName: (a, b, n) =>
      `Диаграмма рассеяния: ${b} по вертикали, ${a} по горизонтали, ${n} ${ruPlural(n, "точка", "точки", "точек")}`,
    noVariant: "Введите номер варианта: целое число, например 7.",
    refused: {
      106: "Это не номер варианта: нужно целое число, например 7.",
      201: "Такого варианта нет: номер должен быть от 0 до 65535.",
      215: (year, variant) =>
        `Вариант ${variant} в ${year} году программа выдать не может: год и номер варианта ` +
        `вместе больше 65535. В ${year} году есть варианты от 0 до ${65535 - year}.`,
      other: (n) => `Программа остановилась с ошибкой выполнения ${n}.`,
    },
    errorNumber: (n) => `(ошибка выполнения ${n})`,
    badYear: "Год — целое число от 1 до 9999, например 2026.",
    cancel: "Отменить",
    cancelled: "Отменено.",
    progressLabel: "Ход работы",
    progress: (done, total) => `Готово ${done} из ${total}`,
    progressShare: (percent) => `Готово ${percent} %`,
    // Teacher
    teacherIntro:
      "Архив с файлами всех студентов и ключом ответов (CSV и JSON), как у labgen. " +
      "Считается на этом компьютере, ничего никуда не отправляется.",
    variantsLabel: "Варианты",
    variantsHint: "Номера, диапазоны и списки: 1-30 или 1, 5, 9-12.",
    countLabel: "Сколько вариантов",
    countHint: "Можно не заполнять. Число вместо списка: столько вариантов подряд от 1, сколько " +
      "указано, без тех, чьи файлы уже есть в ключах прошлых групп (как --count у labgen).",
    rosterLabel: "Список группы",
    rosterHint: "Можно не выбирать. CSV из электронной таблицы (UTF-8 или Windows-1251, " +
      "разделитель «;», «,» или табуляция) со столбцом «ФИО» или «студент» и, если нужно, " +
      "«вариант». Файл каждого студента ляжет в папку с его именем, в ключе появится его строка.",
    unlikeLabel: "Ключи прошлых групп",
    unlikeHint: "Можно не выбирать, можно выбрать несколько. Ключи key.csv или key.json, " +
      "сделанные раньше: варианты с теми же файлами будут пропущены (как --unlike у labgen).",
    removeRoster: "Убрать список",
    removeKeys: "Убрать ключи",
    badCount: "Число вариантов — целое число от 1 до 65535, например 30.",
    tooLong: (name, bytes) => `Файл ${name} больше ${bytes / 1048576} МиБ: это не список группы и не ключ. Ничего не сделано.`,
    keyName: ({ row, student, name }) =>
      `Строка ${row} списка группы: папка студента «${student}» совпала бы в архиве с файлом ` +
      `ключа ${name}. Исправьте имя в списке. Ничего не сделано.`,
    fullNames: "Полные имена файлов (Lab_1_100.txt вместо Lab_1_10.txt)",
    makeZip: "Сделать архив",
    zipDone: (name, files) =>
      `Браузер сохранил архив ${name}: ${files} ${ruPlural(files, "файл", "файла", "файлов")} и ключ.`,
    listRefused: (detail) => `Список вариантов не понят: ${detail}. Пишите так: 1-30 или 1, 5, 9-12.`,
    clash: (clash) =>
      `Варианты ${ranges(clash.variants)} попали бы в один и тот же файл ${clash.name}` +
      (clash.more > 0 ? ` (и ещё ${clash.more} ${ruPlural(clash.more, "общее имя", "общих имени", "общих имён")})` : "") +
      ": программы называют файл по первым двум цифрам варианта. Ничего не сделано. " +
      "Отметьте «Полные имена файлов» или сделайте для них отдельные архивы.",
    failed: (lab, year, variants, number) =>
      `Для ${variants.length > 1 ? "вариантов" : "варианта"} ${ranges(variants)} файлов нет: ` +
      `${PROGRAMS[lab]} в ${year} году на ${variants.length > 1 ? "них" : "нём"} останавливается ` +
      `с ошибкой ${number}` + (number === 215 ? " (год и номер варианта вместе больше 65535)." : "."),
    quizSummary: "Банк вопросов для Moodle",
    quizHint: "Файл Moodle XML, как у labgen quiz: по вопросу Cloze на каждый вариант, с файлом " +
      "данных внутри. Moodle даёт каждому студенту случайный вариант и сам проверяет ответы. " +
      "Отметьте, что спросить.",
    quizFieldsLegend: "Что спросить",
    quizLangLabel: "Язык вопросов",
    makeQuiz: "Сделать файл для Moodle",
    quizNoFields: "Отметьте хотя бы одно поле, которое спросить.",
    quizDone: (name, questions) =>
      `Браузер сохранил файл ${name}: ${questions} ${ruPlural(questions, "вопрос", "вопроса", "вопросов")}. ` +
      "В Moodle импортируйте его в банк вопросов в формате Moodle XML.",
    quizFailed: (lab, year, variants) =>
      `Файл для Moodle не сделан: ${PROGRAMS[lab]} в ${year} году не выдаёт ` +
      `${variants.length > 1 ? "варианты" : "вариант"} ${ranges(variants)}. Уберите ` +
      `${variants.length > 1 ? "их" : "его"} из списка.`,
    // Verify
    verifyIntro: "Узнайте, какая программа, для какого варианта и года сделала файл данных.",
    dropHere: "Перетащите сюда файл или нажмите, чтобы выбрать его",
    yearsLabel: "Годы",
    yearsHint: "Один год или диапазон, от 1 до 9999. Сначала здесь этот год и десять предыдущих.",
    check: "Проверить",
    chooseFile: "Сначала выберите файл.",
    unreadable: (name) => `Браузер не смог прочитать файл ${name}.`,
    badYears: "Годы — один год или два через дефис, от 1 до 9999, например 2016-2026.",
    otherYears: (first, last) =>
      `Если файл сделан в другом году, впишите годы, например ${Math.max(first - 30, 1)}-${last}, ` +
      "и нажмите «Проверить». Изменённый файл не совпадёт ни с одним вариантом.",
  },
  en: {
    lang: "en",
    title: "Data sets for the statistics labs",
    teacherTitle: "Data sets for the statistics labs: the teacher's page",
    teacherOnly: "For the teacher: do not put this page where students can reach it, since it " +
      "makes the answer key. Students have their own page, labgen-student.html.",
    switchTo: "Русский",
    tabsLabel: "What to do",
    tabs: { student: "Student", teacher: "Teacher", verify: "Check a file" },
    labs: { lab1: "Lab 1", lab5: "Lab 5", lab67: "Labs 6–7" },
    labLegend: "Lab",
    variantLabel: "Variant number",
    variantHint: "A whole number from 0 to 65535; your teacher gives it to you.",
    yearLabel: "Year",
    yearOfLab: "Year of the lab",
    yearHint: "The year the lab was set, from 1 to 9999. For a past term, put that year.",
    teacherYearHint: "A year from 1 to 9999: the files are those of the students who get them that year.",
    getFile: "Get the file",
    working: "Working…",
    waiting: "Waiting for the request before it to end…",
    slowHint: "High variant numbers of lab 1 take longer, up to half a minute.",
    saved: (name, lab, variant, year) =>
      `The browser saved ${name}: variant ${variant} in ${year}, the same bytes as ${PROGRAMS[lab]} writes.`,
    saveAgain: "Download again",
    copy: "Copy the data",
    copied: "The file's text was copied.",
    notCopied: "The browser did not let the page copy: open the saved file instead.",
    tableCaption: (name, rows, cols) => `${name}: ${rows} rows of ${cols} numbers`,
    rowHeader: "Row",
    columnNames: COLUMNS,
    columnsText: {
      lab1: "Three variables V1, V2 and V3, 30 observations. Which of them is which variable of " +
        "the lab is yours to find: each variant has its own order of the columns.",
      lab5: "Five factors X1 to X5 and the response Y (the sixth column), 50 observations.",
      lab67: "X (the first column, ascending) and two responses Y1 and Y2, 30 observations.",
    },
    howToOpen: "How to open the file in R, pandas or a spreadsheet",
    openInR: "In R (the file in the working folder):",
    openInPandas: "In Python with pandas:",
    openInSpreadsheet: "In a spreadsheet, open the file or paste the copied data and choose Tab as " +
      "the separator. The file has no header row: its first row is data.",
    plotCaption: "Scatter plots of the columns",
    plotName: (a, b, n) => `Scatter plot of ${b} (vertical) against ${a} (horizontal), ${n} points`,
    noVariant: "Type your variant number: a whole number such as 7.",
    refused: {
      106: "That is not a variant number: type a whole number such as 7.",
      201: "There is no such variant: the number must be from 0 to 65535.",
      215: (year, variant) =>
        `The program cannot make variant ${variant} in ${year}: the year and the variant ` +
        `together exceed 65535. In ${year} the variants run from 0 to ${65535 - year}.`,
      other: (n) => `The program stopped with run-time error ${n}.`,
    },
    errorNumber: (n) => `(run-time error ${n})`,
    badYear: "The year is a whole number from 1 to 9999, such as 2026.",
    cancel: "Cancel",
    cancelled: "Cancelled.",
    progressLabel: "Progress",
    progress: (done, total) => `${done} of ${total} done`,
    progressShare: (percent) => `${percent}% done`,
    teacherIntro:
      "A zip of every student's file with the answer key (CSV and JSON), as labgen makes it. " +
      "It is computed on this computer; nothing is sent anywhere.",
    variantsLabel: "Variants",
    variantsHint: "Numbers, ranges and lists: 1-30 or 1, 5, 9-12.",
    countLabel: "How many variants",
    countHint: "Optional. A number in place of the list: that many variants in a row from 1, " +
      "leaving out those whose files are in the keys of earlier classes (labgen's --count).",
    rosterLabel: "Class roster",
    rosterHint: "Optional. A CSV saved from a spreadsheet (UTF-8 or Windows-1251, separated by " +
      "\u201c;\u201d, \u201c,\u201d or Tab) with a column \u201cstudent\u201d or \u201cname\u201d and, if wanted, " +
      "\u201cvariant\u201d. Each student's file goes into a folder named after the student, with a row in the key.",
    unlikeLabel: "Keys of earlier classes",
    unlikeHint: "Optional; several may be chosen. Keys key.csv or key.json made before: variants " +
      "with the same files are left out (labgen's --unlike).",
    removeRoster: "Remove the roster",
    removeKeys: "Remove the keys",
    badCount: "The number of variants is a whole number from 1 to 65535, such as 30.",
    tooLong: (name, bytes) => `${name} is larger than ${bytes / 1048576} MiB: it is no roster and no key. Nothing was made.`,
    keyName: ({ row, student, name }) =>
      `Row ${row} of the roster: the student's folder \u201c${student}\u201d would be the key's file ` +
      `${name} in the zip. Change the name in the roster. Nothing was made.`,
    fullNames: "Full file names (Lab_1_100.txt instead of Lab_1_10.txt)",
    makeZip: "Make the zip",
    zipDone: (name, files) => `The browser saved ${name}: ${files} file${files === 1 ? "" : "s"} and the key.`,
    listRefused: (detail) => `The list of variants cannot be read: ${detail}. Write it as 1-30 or 1, 5, 9-12.`,
    clash: (clash) =>
      `Variants ${ranges(clash.variants)} would all be written to ${clash.name}` +
      (clash.more > 0 ? ` (and ${clash.more} more file name${clash.more === 1 ? " is" : "s are"} shared)` : "") +
      ": the programs name a file after the first two digits of the variant. Nothing was made. " +
      "Tick \u201cFull file names\u201d, or make separate zips for them.",
    failed: (lab, year, variants, number) =>
      `No file for variant${variants.length > 1 ? "s" : ""} ${ranges(variants)}: ${PROGRAMS[lab]} ` +
      `stops on ${variants.length > 1 ? "them" : "it"} in ${year} with run-time error ${number}` +
      (number === 215 ? " (the year and the variant together exceed 65535)." : "."),
    quizSummary: "A question bank for Moodle",
    quizHint: "A Moodle XML file, as labgen quiz writes it: a Cloze question for each variant, with " +
      "its data file inside. Moodle gives each student a variant at random and grades the " +
      "answers itself. Tick what to ask.",
    quizFieldsLegend: "What to ask",
    quizLangLabel: "Language of the questions",
    makeQuiz: "Make the Moodle file",
    quizNoFields: "Tick at least one field to ask.",
    quizDone: (name, questions) =>
      `The browser saved ${name}: ${questions} question${questions === 1 ? "" : "s"}. ` +
      "In Moodle, import it into the question bank as Moodle XML.",
    quizFailed: (lab, year, variants) =>
      `No Moodle file was made: ${PROGRAMS[lab]} cannot write variant${variants.length > 1 ? "s" : ""} ` +
      `${ranges(variants)} in ${year}. Leave ${variants.length > 1 ? "them" : "it"} out of the list.`,
    verifyIntro: "Find out which program, variant and year made a data file.",
    dropHere: "Drop a file here, or click to choose one",
    yearsLabel: "Years",
    yearsHint: "One year or a range, from 1 to 9999. At first this year and the ten before.",
    check: "Check",
    chooseFile: "Choose a file first.",
    unreadable: (name) => `The browser could not read ${name}.`,
    badYears: "Years are one year or two joined by a dash, from 1 to 9999, such as 2016-2026.",
    otherYears: (first, last) =>
      `A file of another year is found by typing the years, such as ${Math.max(first - 30, 1)}-${last}, ` +
      "and pressing Check. A file that was changed matches no variant.",
  },
};
