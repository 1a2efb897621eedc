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

export const TEXTS = {
  ru: {
    lang: "ru",
    title: "Данные для лабораторных работ по статистике",
    switchTo: "English",
    tabs: { student: "Студент", teacher: "Преподаватель", verify: "Проверка файла" },
    labs: { lab1: "Лабораторная 1", lab5: "Лабораторная 5", lab67: "Лабораторные 6–7" },
    labLegend: "Лабораторная работа",
    variantLabel: "Введите номер варианта",
    variantHint: "Целое число от 0 до 65535, его даёт преподаватель.",
    yearLabel: "Год",
    yearHint: "Год, в котором выдано задание. Для прошлого семестра поставьте тот год.",
    getFile: "Получить файл",
    working: "Считаю…",
    slowHint: "Большие номера вариантов лабораторной 1 считаются дольше, до полуминуты.",
    saved: (name) => `Файл ${name} сохранён в папку загрузок. Это те же байты, что пишет программа.`,
    saveAgain: "Скачать ещё раз",
    tableCaption: (name, rows, cols) =>
      `${name}: ${rows} ${ruPlural(rows, "строка", "строки", "строк")}, ` +
      `${cols} ${ruPlural(cols, "столбец", "столбца", "столбцов")} через TAB`,
    plotCaption: "Диаграммы рассеяния столбцов",
    column: (n) => `Столбец ${n}`,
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
    badYear: "Год — целое число от 1 до 9999.",
    // Teacher
    teacherIntro:
      "Архив с файлами всех студентов и ключом ответов (CSV и JSON), как у labgen. " +
      "Считается на этом компьютере, ничего никуда не отправляется.",
    variantsLabel: "Варианты",
    variantsHint: "Номера, диапазоны и списки: 1-30 или 1,5,9-12.",
    fullNames: "Полные имена файлов (Lab_1_100.txt вместо Lab_1_10.txt)",
    makeZip: "Сделать архив",
    cancel: "Отменить",
    cancelled: "Отменено.",
    progress: (done, total) => `Готово ${done} из ${total}`,
    zipDone: (name, files) =>
      `Архив ${name} сохранён: ${files} ${ruPlural(files, "файл", "файла", "файлов")} и ключ.`,
    listRefused: (detail) => `Список вариантов не понят: ${detail}.`,
    clash: (clash) =>
      `Варианты ${ranges(clash.variants)} попали бы в один и тот же файл ${clash.name}` +
      (clash.more > 0 ? ` (и ещё ${clash.more} ${ruPlural(clash.more, "общее имя", "общих имени", "общих имён")})` : "") +
      ": программы называют файл по первым двум цифрам варианта. Ничего не сделано. " +
      "Отметьте «Полные имена файлов» или сделайте для них отдельные архивы.",
    failed: (lab, year, variants, number) =>
      `Для ${variants.length > 1 ? "вариантов" : "варианта"} ${ranges(variants)} файлов нет: ` +
      `${PROGRAMS[lab]} в ${year} году на ${variants.length > 1 ? "них" : "нём"} останавливается ` +
      `с ошибкой ${number}` + (number === 215 ? " (год и номер варианта вместе больше 65535)." : "."),
    tooMany: "В один архив помещается не больше 65532 вариантов: разбейте список на части.",
    // Verify
    verifyIntro: "Узнайте, какой программой, для какого варианта и года сделан файл данных.",
    dropHere: "Перетащите сюда файл или нажмите, чтобы выбрать",
    yearsLabel: "Годы",
    yearsHint: "Один год или несколько: 2026 или 2024-2026.",
    check: "Проверить",
    chooseFile: "Сначала выберите файл.",
    badYears: "Годы — целые числа от 1 до 9999, например 2026 или 2024-2026.",
    match: (file, m) =>
      `${file}: ${PROGRAMS[m.lab]}, вариант ${m.variant}` +
      (m.variant === 0 ? " (в любом году)" : `, ${m.year} год`) + `; программа называет его ${m.name}.`,
    noMatch: (file, years) =>
      `${file}: ни один вариант lab1gen, lab5gen и lab67gen не даёт в точности этот файл ` +
      `(${years.length > 1 ? "годы" : "год"} ${ranges(years)}). Если файл сделан в другом ` +
      "году, впишите годы, например 2020-2026, и нажмите «Проверить»; изменённый файл не " +
      "совпадёт ни с одним вариантом.",
  },
  en: {
    lang: "en",
    title: "Data sets for the statistics labs",
    switchTo: "Русский",
    tabs: { student: "Student", teacher: "Teacher", verify: "Check a file" },
    labs: { lab1: "Lab 1", lab5: "Lab 5", lab67: "Labs 6–7" },
    labLegend: "Lab",
    variantLabel: "Type your variant number",
    variantHint: "A whole number from 0 to 65535; your teacher gives it to you.",
    yearLabel: "Year",
    yearHint: "The year the lab was set. For a past term, put that year.",
    getFile: "Get the file",
    working: "Working…",
    slowHint: "High variant numbers of lab 1 take longer, up to half a minute.",
    saved: (name) => `${name} was saved to your downloads: the same bytes as the program writes.`,
    saveAgain: "Download again",
    tableCaption: (name, rows, cols) => `${name}: ${rows} rows, ${cols} columns separated by TAB`,
    plotCaption: "Scatter plots of the columns",
    column: (n) => `Column ${n}`,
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
    badYear: "The year is a whole number from 1 to 9999.",
    teacherIntro:
      "A zip of every student's file with the answer key (CSV and JSON), as labgen makes it. " +
      "It is computed on this computer; nothing is sent anywhere.",
    variantsLabel: "Variants",
    variantsHint: "Numbers, ranges and lists: 1-30 or 1,5,9-12.",
    fullNames: "Full file names (Lab_1_100.txt instead of Lab_1_10.txt)",
    makeZip: "Make the zip",
    cancel: "Cancel",
    cancelled: "Cancelled.",
    progress: (done, total) => `${done} of ${total} done`,
    zipDone: (name, files) => `${name} was saved: ${files} file${files === 1 ? "" : "s"} and the key.`,
    listRefused: (detail) => `The list of variants cannot be read: ${detail}.`,
    clash: (clash) =>
      `Variants ${ranges(clash.variants)} would all be written to ${clash.name}` +
      (clash.more > 0 ? ` (and ${clash.more} more file name${clash.more === 1 ? " is" : "s are"} shared)` : "") +
      ": the programs name a file after the first two digits of the variant. Nothing was made. " +
      "Tick \u201cFull file names\u201d, or make separate zips for them.",
    failed: (lab, year, variants, number) =>
      `No file for variant${variants.length > 1 ? "s" : ""} ${ranges(variants)}: ${PROGRAMS[lab]} ` +
      `stops on ${variants.length > 1 ? "them" : "it"} in ${year} with run-time error ${number}` +
      (number === 215 ? " (the year and the variant together exceed 65535)." : "."),
    tooMany: "One zip holds at most 65532 variants: split the list.",
    verifyIntro: "Find out which program, variant and year made a data file.",
    dropHere: "Drop a file here, or click to choose one",
    yearsLabel: "Years",
    yearsHint: "One year or several: 2026 or 2024-2026.",
    check: "Check",
    chooseFile: "Choose a file first.",
    badYears: "Years are whole numbers from 1 to 9999, such as 2026 or 2024-2026.",
    match: (file, m) =>
      `${file}: ${PROGRAMS[m.lab]} variant ${m.variant}` +
      (m.variant === 0 ? " (in every year)" : ` in ${m.year}`) + `, which the program names ${m.name}.`,
    noMatch: (file, years) =>
      `${file}: written by no variant of lab1gen, lab5gen or lab67gen in ${ranges(years)}. ` +
      "If it was made in another year, type the years (such as 2020-2026) and press Check; a " +
      "file that was changed matches no variant.",
  },
};
