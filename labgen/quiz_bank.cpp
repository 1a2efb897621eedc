// The question bank's XML, inside the key library: no input or output, so that the page can
// write the same bank as labgen quiz.
#include <cmath>
#include <optional>

#include "labgen/class_run.h"
#include "labgen/field_names.h"
#include "labgen/lab_kind.h"
#include "labgen/quiz.h"

namespace labgen {
namespace {

// Standard base64: three bytes make a 24-bit number, written as four 6-bit digits, highest first.
// Empty input gives an empty text.
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as `i + 2 < size` because `size - 2` would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // char may be signed; without the casts a byte of 0x80 or more would be sign-extended, spoil
    // the higher bits and index past the digit table.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over gives two digits and "==", two bytes give three digits and "=". The single
  // byte "M" (77) gives digits 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Escapes text for XML or HTML content and for attributes in double quotes; single quotes are left
// as they are. Going byte by byte does not break UTF-8, whose multibyte characters contain no
// ASCII bytes.
std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The shortest text of a double that reads back as it (number_text) as its significant digits
// and the power of ten of the first: 7.3e-15 -> {"73", -15}; 2433.5 -> {"24335", 3}.
struct Digits {
  bool negative = false;
  // Without leading or trailing zeros; empty for zero.
  std::string digits;
  int first = 0;  // the power of ten of digits[0]
};

// Works on the text, not on the number, so no arithmetic can add a rounding error. The value must
// be finite.
Digits digits_of(double value) {
  const std::string text = number_text(value);
  Digits d;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') {
    d.negative = true;
    ++at;
  }
  const std::size_t e = text.find_first_of("eE", at);
  const std::string mantissa = text.substr(at, e == std::string::npos ? std::string::npos : e - at);
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  const std::size_t point = mantissa.find('.');
  const std::string whole = mantissa.substr(0, point);
  const std::string all = whole + (point == std::string::npos ? "" : mantissa.substr(point + 1));
  // Leading zeros are counted over the whole and fractional digits joined, so 0.012389 becomes
  // "0012389" with `lead` 2.
  const std::size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) return d;  // zero
  d.digits = all.substr(lead);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // The first digit of `whole` stands for 10^(size - 1); each zero skipped lowers that by one, and
  // the exponent shifts it. For 0.012389 this is 1 - 1 - 2 + 0 = -2.
  d.first = static_cast<int>(whole.size()) - 1 - static_cast<int>(lead) + exponent;
  return d;
}

// A double as a plain decimal, the shortest that reads back as it: 7.3e-15 ->
// "0.0000000000000073"; the Cloze grammar's numbers have no exponent.
std::string plain_decimal(double value) {
  const Digits d = digits_of(value);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  // Three cases by where the point falls. Below 1, zeros go after the point: first = -2 with
  // "12389" gives "0.012389". If the digits end at or before the units, zeros pad them: "12" with
  // first = 3 gives "1200". Otherwise the point splits them: "24335" with first = 3 gives
  // "2433.5".
  if (d.first < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-d.first - 1), '0') + d.digits;
  } else if (d.first + 1 >= count) {
    out += d.digits + std::string(static_cast<std::size_t>(d.first + 1 - count), '0');
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.first + 1)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.first + 1));
  }
  return out;
}

// 10^k as a plain decimal text times a digit d: (6, -3) -> "0.006"; (6, 2) -> "600".
std::string digit_at(int d, int k) {
  if (k >= 0) return std::to_string(d) + std::string(static_cast<std::size_t>(k), '0');
  return "0." + std::string(static_cast<std::size_t>(-k - 1), '0') + std::to_string(d);
}

enum class Ask { kNumber, kWhole, kVerdict, kFactors, kNone };

// The one place that decides how a field is asked. The numbers are the positions of the
// alternatives in KeyValue, and field_row then uses std::get with the matching type, so reordering
// the variant means changing this switch, or std::get throws.
Ask ask_of(const KeyValue& value, std::string_view field) {
  // These are whole numbers too, but the question's heading already states them.
  if (field == "variant" || field == "year") return Ask::kNone;
  switch (value.index()) {
    case 0: return Ask::kWhole;
    case 1: return Ask::kNumber;
    case 2: return Ask::kVerdict;
    case 4: return Ask::kFactors;
    default: return Ask::kNone;
  }
}

struct Words {
  const char* yes;
  const char* no;
  const char* variant;
  const char* factor;  // "{1} enters the response"
};

constexpr Words kRussian{"да", "нет", "вариант", "входит в отклик"};
constexpr Words kEnglish{"yes", "no", "variant", "enters the response"};

// The task of a lab, before the sub-questions: the file's format (`link` is the link to the
// data file), the lab's own task, and the digits wanted.
std::string task_text(const LabKeyTexts& key, Language language, const std::string& link) {
  const bool ru = language == Language::kRussian;
  const std::string format = ru ? "Файл " + link +
                                      ": таблица целых чисел без строки заголовков, поля разделены "
                                      "табуляцией. "
                                : "The file " + link +
                                      ": a table of whole numbers with no header line, fields "
                                      "separated by tabs. ";
  const std::string digits = ru ? " Числа вводите не менее чем с тремя значащими цифрами."
                                : " Give numbers to three significant digits at least.";
  return format + std::string(ru ? key.task_russian : key.task_english) + digits;
}

// A field with no readable name is labelled by its key name; otherwise the key name follows in
// brackets.
std::string label_of(std::string_view field, Language language) {
  const std::string name =
      language == Language::kRussian ? russian_field_name(field) : english_field_name(field);
  return name.empty() ? std::string(field) : name + " (" + std::string(field) + ")";
}

// The relative tolerance that --tolerance gives a field: the last setting whose pattern
// matches it ("c*_p" matches "c2_dw_p"), or none.
std::optional<double> relative_tolerance(const std::string& field,
                                         const std::vector<FieldSetting>& tolerances) {
  std::optional<double> found;
  // No early exit: a later match replaces an earlier one, so a general "*=0.01" can be followed by
  // a narrower "c*_p=0.05".
  for (const FieldSetting& s : tolerances) {
    const std::size_t star = s.pattern.find('*');
    // Only the first '*' is a wildcard. The length test keeps the prefix and suffix from sharing
    // characters: "a*a" must not match "a", although "a" both starts and ends with it.
    const bool match = star == std::string::npos
                           ? s.pattern == field
                           : field.starts_with(s.pattern.substr(0, star)) &&
                                 field.ends_with(s.pattern.substr(star + 1)) &&
                                 field.size() + 1 >= s.pattern.size();
    if (match) found = s.value;
  }
  return found;
}

// What the sub-questions of one question share.
struct Asking {
  LabKeyTexts key;
  Language language;
  // A reference to one of the two constants above, which live for the whole run.
  const Words& words;
  // Borrowed from the caller, so an Asking must not outlive the call that builds it.
  const std::vector<FieldSetting>& tolerances;
};

// In Cloze syntax the leading 1 is the weight, '~' separates the choices and '=' marks the right
// one: true gives {1:MULTICHOICE:=yes~no}, false gives {1:MULTICHOICE:yes~=no}.
std::string choice_row(const std::string& label, bool truth, const Words& words) {
  return "<tr><td>" + xml_text(label) + "</td><td>{1:MULTICHOICE:" + (truth ? "=" : "") +
         words.yes + "~" + (truth ? "" : "=") + words.no + "}</td></tr>\n";
}

// Whichever list of factors is asked for, the question is which factors enter the response:
// one choice per factor, under its column's name.
std::string factor_rows(const Asking& asking, const KeyRecord& record) {
  // The answers come from the lab's own `factors_field`, not from the field the user named, so
  // asking for the idle factors does not invert them. A lab without that field, or a record
  // lacking it, gives no rows.
  const KeyValue* entering =
      asking.key.factors_field.empty() ? nullptr : record.find(asking.key.factors_field);
  if (entering == nullptr) return "";
  const auto& listed = std::get<std::vector<std::int64_t>>(*entering);
  std::string rows;
  for (std::size_t i = 0; i < asking.key.factor_names.size(); ++i) {
    bool truth = false;
    // The key numbers factors from 1 while `i` starts at 0: a list {1, 3} makes the first and
    // third rows true.
    for (const std::int64_t f : listed) truth = truth || f == static_cast<std::int64_t>(i + 1);
    rows += choice_row(std::string(asking.key.factor_names[i]) + " " + asking.words.factor, truth,
                       asking.words);
  }
  return rows;
}

// The sub-question of one field of a question's record; "" when it asks nothing.
std::string field_row(const Asking& asking, const KeyRecord& record, const std::string& field,
                      bool& factors_asked) {
  const KeyValue* value = record.find(field);
  if (value == nullptr) return "";
  const std::string label = label_of(field, asking.language);
  switch (ask_of(*value, field)) {
    case Ask::kNumber: {
      const double v = std::get<double>(*value);
      if (!std::isfinite(v)) return "";  // no value to ask for
      const std::optional<double> rel = relative_tolerance(field, asking.tolerances);
      // fabs keeps the tolerance positive for negative values: 0.05 of -2 gives 0.1.
      const std::string tolerance =
          rel ? plain_decimal(*rel * std::fabs(v)) : three_digit_tolerance(v);
      return "<tr><td>" + xml_text(label) + "</td><td>{1:NUMERICAL:=" + plain_decimal(v) + ":" +
             tolerance + "}</td></tr>\n";
    }
    case Ask::kWhole:
      return "<tr><td>" + xml_text(label) +
             "</td><td>{1:NUMERICAL:=" + std::to_string(std::get<std::int64_t>(*value)) +
             ":0}</td></tr>\n";
    case Ask::kVerdict: return choice_row(label, std::get<bool>(*value), asking.words);
    case Ask::kFactors:
      // `factors_asked` is shared by all the fields of a question, so naming two factor lists
      // still gives one set of rows.
      if (factors_asked) return "";
      factors_asked = true;
      return factor_rows(asking, record);
    case Ask::kNone: return "";
  }
  return "";
}

// The record of variant 0 in year 1, which every year's records share the fields of.
KeyRecord sample_record(Lab lab) {
  std::optional<VariantOutcome> zero;
  // The set holds one variant, and the dereference below relies on the callback having run for it
  // before generate_class returns.
  generate_class(lab, 1, VariantSet{0}, [&](const VariantOutcome& o) { zero = o; });
  return key_record(lab, 1, *zero, "");
}

}  // namespace

std::string three_digit_tolerance(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // The unit of the third significant digit is 10^(first - 2), and 0.6 of it is 6 times 10^(first
  // - 3). For 0.012389, first is -2, so the result is 6 at 10^-5.
  return digit_at(6, digits_of(value).first - 3);
}

// Moodle puts the questions that follow a category entry into that category, so this must come
// before them. The name holds only the lab and the year, so banks for the same pair share a
// category.
std::string quiz_xml_begin(Lab lab, std::uint16_t year) {
  const std::string category =
      "labgen " + std::string(lab_info(lab).name) + " " + std::to_string(year);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
         "  <question type=\"category\">\n    <category>\n      <text>$course$/top/" +
         xml_text(category) + "</text>\n    </category>\n  </question>\n";
}

std::string quiz_xml_end() { return "</quiz>\n"; }

std::string quiz_question_xml(Lab lab, std::uint16_t year, const QuizQuestion& q,
                              const std::vector<std::string>& fields, Language language,
                              const std::vector<FieldSetting>& tolerances) {
  // Both branches of the choice are lvalues of the same type, so `words` binds to the constant
  // itself and not to a temporary.
  const Asking asking{lab_key_texts(lab), language,
                      language == Language::kRussian ? kRussian : kEnglish, tolerances};
  const std::string name(lab_info(lab).name);
  const Words& words = asking.words;
  // The name after @@PLUGINFILE@@/ must equal the name of the file element below, whose path is
  // "/", for the link to find the attachment.
  const std::string link = "<a href=\"@@PLUGINFILE@@/" + q.file_name + "\">" + q.file_name + "</a>";
  std::string html = "<p>" + name + ", " + std::to_string(year) + ", " + words.variant + " " +
                     std::to_string(q.variant) + ".</p>\n<p>" +
                     task_text(asking.key, language, link) + "</p>\n<table>\n";
  // Starts anew for each question, so every question gets its own factor rows.
  bool factors_asked = false;
  for (const std::string& field : fields) html += field_row(asking, q.record, field, factors_asked);
  html += "</table>\n";
  // The HTML sits in CDATA, where XML leaves entities alone, so the escapes made for the labels
  // reach the HTML reader intact. The title and the file name are outside it and are escaped for
  // XML itself.
  return "  <question type=\"cloze\">\n    <name>\n      <text>" +
         xml_text(name + " " + std::to_string(year) + ", " + words.variant + " " +
                  std::to_string(q.variant)) +
         "</text>\n    </name>\n    <questiontext format=\"html\">\n      <text><![CDATA[" + html +
         "]]></text>\n      <file name=\"" + xml_text(q.file_name) +
         "\" path=\"/\" encoding=\"base64\">" + base64(q.file) +
         "</file>\n    </questiontext>\n    <generalfeedback format=\"html\">\n"
         "      <text></text>\n    </generalfeedback>\n    <penalty>0.3333333</penalty>\n"
         "    <hidden>0</hidden>\n  </question>\n";
}

std::string quiz_xml(Lab lab, std::uint16_t year, const std::vector<QuizQuestion>& questions,
                     const std::vector<std::string>& fields, Language language,
                     const std::vector<FieldSetting>& tolerances) {
  std::string xml = quiz_xml_begin(lab, year);
  for (const QuizQuestion& q : questions) {
    xml += quiz_question_xml(lab, year, q, fields, language, tolerances);
  }
  return xml + quiz_xml_end();
}

QuizFields read_quiz_fields(Lab lab, std::string_view list) {
  const KeyRecord sample = sample_record(lab);
  QuizFields chosen;
  // `<=` lets the last step start at the end of the list, where substr gives an empty item that is
  // skipped. In "a,b" the items start at 0 and 2, then `at` becomes 4 and the loop ends. Spaces
  // are not trimmed and a repeated field is kept twice.
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string field(list.substr(at, comma - at));
    at = comma + 1;
    if (field.empty()) continue;
    const KeyValue* value = sample.find(field);
    if (value == nullptr) {
      // Returning a new value drops the fields accepted so far, so a list is taken whole or
      // refused.
      return {{}, tr("the key of {1} has no field '{2}'", std::string(lab_info(lab).name), field)};
    }
    if (!quiz_can_ask(*value, field)) return {{}, tr("the field '{1}' cannot be asked", field)};
    chosen.fields.push_back(field);
  }
  if (chosen.fields.empty()) chosen.error = tr("--key-fields F1,F2,... is needed");
  return chosen;
}

std::vector<std::string> quiz_fields(Lab lab) {
  std::vector<std::string> fields;
  // The loop keeps the temporary record alive because `fields` is named directly as its member;
  // going through a function that returns a reference may leave it dangling.
  for (const KeyField& field : sample_record(lab).fields) {
    if (quiz_can_ask(field.value, field.name)) fields.push_back(field.name);
  }
  return fields;
}

// Uses the same ask_of as field_row, so the check on the user's list and the writing of the rows
// agree on what can be asked.
bool quiz_can_ask(const KeyValue& value, std::string_view field) {
  return ask_of(value, field) != Ask::kNone;
}

}  // namespace labgen
