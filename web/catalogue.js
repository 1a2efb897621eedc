// labgen's words in the page's language, by the rules of labgen's tr() (labgen/messages.h):
// the English text with numbered placeholders {1}, {2}, ... is the key, and the translation
// comes from po/<language>.po, which build_page.mjs reads at build time into CATALOGUES
// ({ru: {key: [forms]}}) ahead of this module. A text without a translation stays English.
//
//   tr("ru", "cannot read '{1}': {2}", name, why)
//   trn("ru", "{1} file", "{1} files", n, n)          // Russian has three plural forms
//   trc("ru", "one year", "{1} variant {2} in {3}", ...)  // the same English, told apart

const catalogues = () => (typeof CATALOGUES === "undefined" ? {} : CATALOGUES);

export function fill(pattern, args) {
  return pattern.replace(/\{(\d{1,3})\}/g, (whole, n) =>
    n >= 1 && n <= args.length ? String(args[n - 1]) : whole);
}

// The index of the plural form of n: English 0 for 1, else 1; Russian 0 for 1, 21, 101...,
// 1 for 2-4, 22-24..., 2 for the rest.
export function pluralForm(lang, n) {
  if (lang !== "ru") return n === 1 ? 0 : 1;
  const units = n % 10;
  const tens = n % 100;
  if (units === 1 && tens !== 11) return 0;
  if (units >= 2 && units <= 4 && (tens < 10 || tens >= 20)) return 1;
  return 2;
}

function lookup(lang, key) {
  const table = catalogues()[lang];
  return table && Object.hasOwn(table, key) ? table[key] : null;
}

export function tr(lang, english, ...args) {
  const found = lookup(lang, english);
  return fill(found ? found[0] : english, args);
}

export function trc(lang, context, english, ...args) {
  const found = lookup(lang, `${context}\x04${english}`);
  return fill(found ? found[0] : english, args);
}

export function trn(lang, one, many, n, ...args) {
  const found = lookup(lang, `${one}\0${many}`);
  const form = pluralForm(lang, n);
  if (found && form < found.length) return fill(found[form], args);
  return fill(n === 1 ? one : many, args);
}
