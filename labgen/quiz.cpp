#include "labgen/quiz.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>

#include "common/fpu.h"
#include "common/platform/calendar.h"
#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/field_names.h"
#include "labgen/lab_kind.h"
#include "labgen/output_batch.h"
#include "labgen/variant_list.h"

namespace labgen {
namespace {

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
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

std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A double as a plain decimal, the shortest that reads back as it: 7.3e-15 ->
// "0.0000000000000073"; the Cloze grammar's numbers have no exponent.
std::string plain_decimal(double value) {
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, end.ptr);
}

// 10^k as a plain decimal text times a digit d: (6, -3) -> "0.006"; (6, 2) -> "600".
std::string digit_at(int d, int k) {
  if (k >= 0) return std::to_string(d) + std::string(static_cast<std::size_t>(k), '0');
  return "0." + std::string(static_cast<std::size_t>(-k - 1), '0') + std::to_string(d);
}

enum class Ask { kNumber, kWhole, kVerdict, kFactors, kNone };

Ask ask_of(const KeyValue& value, std::string_view field) {
  if (field == "variant" || field == "year") return Ask::kNone;
  switch (value.index()) {
    case 0:
      return Ask::kWhole;
    case 1:
      return Ask::kNumber;
    case 2:
      return Ask::kVerdict;
    case 4:
      return Ask::kFactors;
    default:
      return Ask::kNone;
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

// The task of a lab, before the sub-questions: {file} is the link to the data file.
std::string task_text(Lab lab, Language language, const std::string& link) {
  const bool ru = language == Language::kRussian;
  const std::string format = ru ? "Файл " + link +
                                      ": таблица целых чисел без строки заголовков, поля разделены "
                                      "табуляцией. "
                                : "The file " + link +
                                      ": a table of whole numbers with no header line, fields "
                                      "separated by tabs. ";
  const std::string digits = ru ? " Числа вводите не менее чем с тремя значащими цифрами."
                                : " Give numbers to three significant digits at least.";
  switch (lab) {
    case Lab::kLab1:
      return format +
             (ru ? "В нём 30 наблюдений трёх переменных (столбцы 1–3). Найдите коэффициенты "
                   "корреляции Пирсона каждой пары столбцов, их t-статистики и двусторонние "
                   "p-значения (28 степеней свободы)."
                 : "It holds 30 observations of three variables (columns 1 to 3). Find the "
                   "Pearson correlation of each pair of columns, its t statistic and its "
                   "two-sided p-value (28 degrees of freedom).") +
             digits;
    case Lab::kLab5:
      return format +
             (ru ? "В нём 50 наблюдений пяти факторов X1–X5 (столбцы 1–5) и отклика "
                   "(столбец 6). Оцените регрессию отклика на константу и пять факторов "
                   "методом наименьших квадратов, проверьте значимость коэффициентов "
                   "(уровень 0,05) и мультиколлинеарность."
                 : "It holds 50 observations of five factors X1 to X5 (columns 1 to 5) and a "
                   "response (column 6). Fit the response on a constant and the five factors "
                   "by least squares, test the coefficients (level 0.05) and look for "
                   "collinearity.") +
             digits;
    case Lab::kLab67:
      return format +
             (ru ? "В нём 30 наблюдений: x (столбец 1, по возрастанию) и два отклика "
                   "(столбцы 2 и 3). Постройте регрессию каждого отклика на x, проверьте "
                   "остатки на гетероскедастичность (тесты Голдфелда–Квандта по 11 крайним "
                   "наблюдениям и Бройша–Пагана) и на автокорреляцию (Дарбина–Уотсона, "
                   "двусторонний, и Бройша–Годфри первого порядка), уровень 0,05."
                 : "It holds 30 observations: x (column 1, ascending) and two responses "
                   "(columns 2 and 3). Fit each response on x, test the residuals for "
                   "heteroscedasticity (Goldfeld-Quandt on the 11 rows at each end, "
                   "Breusch-Pagan) and for autocorrelation (Durbin-Watson, two-sided, and "
                   "Breusch-Godfrey of order 1), level 0.05.") +
             digits;
  }
  return format;
}

std::string label_of(std::string_view field, Language language) {
  const std::string name =
      language == Language::kRussian ? russian_field_name(field) : english_field_name(field);
  return name.empty() ? std::string(field) : name + " (" + std::string(field) + ")";
}

}  // namespace

std::string three_digit_tolerance(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char text[40];
  const auto end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
  const std::string s(text, end.ptr);
  const int exponent = std::stoi(s.substr(s.find('e') + 1));
  return digit_at(6, exponent - 3);
}

std::string quiz_xml(Lab lab, std::uint16_t year, const std::vector<QuizQuestion>& questions,
                     const std::vector<std::string>& fields, Language language,
                     const std::vector<FieldSetting>& tolerances) {
  const Words& words = language == Language::kRussian ? kRussian : kEnglish;
  const LabInfo& info = lab_info(lab);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  const std::string category = "labgen " + std::string(info.name) + " " + std::to_string(year);
  xml += "  <question type=\"category\">\n    <category>\n      <text>$course$/top/" +
         xml_text(category) + "</text>\n    </category>\n  </question>\n";
  for (const QuizQuestion& q : questions) {
    const std::string link =
        "<a href=\"@@PLUGINFILE@@/" + q.file_name + "\">" + q.file_name + "</a>";
    std::string html = "<p>" + std::string(info.name) + ", " + std::to_string(year) + ", " +
                       words.variant + " " + std::to_string(q.variant) + ".</p>\n<p>" +
                       task_text(lab, language, link) + "</p>\n<table>\n";
    bool factors_asked = false;
    for (const std::string& field : fields) {
      const KeyValue* value = q.record.find(field);
      if (value == nullptr) continue;
      switch (ask_of(*value, field)) {
        case Ask::kNumber: {
          const double v = std::get<double>(*value);
          if (!std::isfinite(v)) break;  // no value to ask for
          const std::optional<double> rel = [&]() -> std::optional<double> {
            std::optional<double> found;
            for (const FieldSetting& s : tolerances) {
              const std::size_t star = s.pattern.find('*');
              const bool match = star == std::string::npos
                                     ? s.pattern == field
                                     : field.starts_with(s.pattern.substr(0, star)) &&
                                           field.ends_with(s.pattern.substr(star + 1)) &&
                                           field.size() + 1 >= s.pattern.size();
              if (match) found = s.value;
            }
            return found;
          }();
          const std::string tolerance =
              rel ? plain_decimal(*rel * std::fabs(v)) : three_digit_tolerance(v);
          html += "<tr><td>" + xml_text(label_of(field, language)) +
                  "</td><td>{1:NUMERICAL:=" + plain_decimal(v) + ":" + tolerance + "}</td></tr>\n";
          break;
        }
        case Ask::kWhole:
          html += "<tr><td>" + xml_text(label_of(field, language)) +
                  "</td><td>{1:NUMERICAL:=" + std::to_string(std::get<std::int64_t>(*value)) +
                  ":0}</td></tr>\n";
          break;
        case Ask::kVerdict: {
          const bool truth = std::get<bool>(*value);
          html += "<tr><td>" + xml_text(label_of(field, language)) +
                  "</td><td>{1:MULTICHOICE:" + (truth ? "=" : "") + words.yes + "~" +
                  (truth ? "" : "=") + words.no + "}</td></tr>\n";
          break;
        }
        case Ask::kFactors: {
          // Whichever list is asked for, the question is which factors enter the response.
          if (factors_asked) break;
          factors_asked = true;
          const KeyValue* active = q.record.find("active_factors");
          if (active == nullptr) break;
          const auto& listed = std::get<std::vector<std::int64_t>>(*active);
          for (int factor = 1; factor <= 5; ++factor) {
            bool truth = false;
            for (const std::int64_t f : listed) truth = truth || f == factor;
            html += "<tr><td>X" + std::to_string(factor) + " " + words.factor +
                    "</td><td>{1:MULTICHOICE:" + (truth ? "=" : "") + words.yes + "~" +
                    (truth ? "" : "=") + words.no + "}</td></tr>\n";
          }
          break;
        }
        case Ask::kNone:
          break;
      }
    }
    html += "</table>\n";
    xml += "  <question type=\"cloze\">\n    <name>\n      <text>" +
           xml_text(std::string(info.name) + " " + std::to_string(year) + ", " + words.variant +
                    " " + std::to_string(q.variant)) +
           "</text>\n    </name>\n    <questiontext format=\"html\">\n      <text><![CDATA[" +
           html + "]]></text>\n      <file name=\"" + xml_text(q.file_name) +
           "\" path=\"/\" encoding=\"base64\">" + base64(q.file) +
           "</file>\n    </questiontext>\n    <generalfeedback format=\"html\">\n"
           "      <text></text>\n    </generalfeedback>\n    <penalty>0.3333333</penalty>\n"
           "    <hidden>0</hidden>\n  </question>\n";
  }
  return xml + "</quiz>\n";
}

namespace {

int quiz_usage_error(std::ostream& err, const std::string& message) {
  err << "labgen quiz: " << message << "\n"
      << tr("Try 'labgen --help' for more information.") << "\n";
  return 2;
}

std::optional<FieldSetting> parse_tolerance(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
  const std::string number(text.substr(eq + 1));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0' || !(value >= 0) || std::isinf(value)) return std::nullopt;
  return FieldSetting{std::string(text.substr(0, eq)), value};
}

}  // namespace

int run_quiz(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  (void)out;
  std::vector<std::string_view> operands;
  std::optional<std::string> output;
  std::optional<std::string> field_list;
  std::optional<std::uint16_t> year;
  Language language = current_language();
  std::vector<FieldSetting> tolerances;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto take = [&](std::string_view option) -> std::optional<std::string> {
      if (arg == option) {
        if (i + 1 >= args.size()) return std::nullopt;
        return std::string(args[++i]);
      }
      if (arg.starts_with(std::string(option) + "=")) {
        return std::string(arg.substr(option.size() + 1));
      }
      return std::nullopt;
    };
    const auto is = [&](std::string_view option) {
      return arg == option || arg.starts_with(std::string(option) + "=");
    };
    if (!arg.starts_with("-") || arg == "-") {
      operands.push_back(arg);
    } else if (is("-o") || is("--output") || (arg.starts_with("-o") && !arg.starts_with("--"))) {
      if (arg.starts_with("-o") && arg.size() > 2 && arg[2] != '=') {
        output = std::string(arg.substr(2));
      } else {
        output = take(arg.starts_with("--") ? "--output" : "-o");
        if (!output) return quiz_usage_error(err, tr("-o needs a file"));
      }
    } else if (is("--key-fields")) {
      field_list = take("--key-fields");
      if (!field_list) return quiz_usage_error(err, tr("--key-fields needs F1,F2,..."));
    } else if (is("--year")) {
      const std::optional<std::string> text = take("--year");
      const std::optional<YearRange> range = text ? parse_year_range(*text) : std::nullopt;
      if (!range || range->first != range->last) {
        return quiz_usage_error(err, tr("--year needs a year from 1 to 9999"));
      }
      year = range->first;
    } else if (is("--lang")) {
      const std::optional<std::string> text = take("--lang");
      if (!text || (*text != "ru" && *text != "en")) {
        return quiz_usage_error(err, tr("--lang needs ru or en"));
      }
      language = *text == "ru" ? Language::kRussian : Language::kEnglish;
    } else if (is("--tolerance")) {
      const std::optional<std::string> text = take("--tolerance");
      const std::optional<FieldSetting> s = text ? parse_tolerance(*text) : std::nullopt;
      if (!s) {
        return quiz_usage_error(
            err, tr("'{1}' is not FIELD=NUMBER with a number of 0 or more", text.value_or("")));
      }
      tolerances.push_back(*s);
    } else {
      return quiz_usage_error(err, tr("unknown option '{1}'", arg));
    }
  }
  if (operands.size() < 2) return quiz_usage_error(err, tr("LAB and VARIANTS are needed"));
  const std::optional<Lab> lab = lab_from_name(operands[0]);
  if (!lab) return quiz_usage_error(err, tr("unknown lab '{1}'", operands[0]));
  VariantSet variants;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const VariantListStatus status = add_variant_list(operands[i], variants);
    if (!status.ok) return quiz_usage_error(err, status.error);
  }
  if (!field_list) return quiz_usage_error(err, tr("--key-fields F1,F2,... is needed"));
  if (!output) return quiz_usage_error(err, tr("-o bank.xml is needed"));

  lab::settle_floating_point();
  std::optional<VariantOutcome> zero;
  generate_class(*lab, 1, VariantSet{0}, [&](const VariantOutcome& o) { zero = o; });
  const KeyRecord sample = key_record(*lab, 1, *zero, "");
  std::vector<std::string> fields;
  for (std::size_t at = 0; at <= field_list->size();) {
    std::size_t comma = field_list->find(',', at);
    if (comma == std::string::npos) comma = field_list->size();
    const std::string field = field_list->substr(at, comma - at);
    at = comma + 1;
    if (field.empty()) continue;
    const KeyValue* value = sample.find(field);
    if (value == nullptr) {
      return quiz_usage_error(
          err, tr("the key of {1} has no field '{2}'", std::string(lab_info(*lab).name), field));
    }
    if (ask_of(*value, field) == Ask::kNone) {
      return quiz_usage_error(err, tr("the field '{1}' cannot be asked", field));
    }
    fields.push_back(field);
  }
  if (fields.empty()) return quiz_usage_error(err, tr("--key-fields F1,F2,... is needed"));

  const std::uint16_t the_year = year.value_or(lab::current_year());
  std::vector<QuizQuestion> questions;
  VariantSet failed;
  generate_class(*lab, the_year, variants, [&](const VariantOutcome& o) {
    if (o.failure) {
      failed.push_back(o.variant);
      return;
    }
    QuizQuestion q;
    q.variant = o.variant;
    q.file_name = file_name(*lab, o.variant, false);
    q.file = o.text;
    q.record = key_record(*lab, the_year, o, q.file_name);
    questions.push_back(std::move(q));
  });
  if (!failed.empty()) {
    err << "labgen quiz: "
        << tr("{1} cannot write variants {2} in {3}; nothing was written",
              std::string(lab_info(*lab).program), describe_variants_for_user(failed), the_year)
        << "\n";
    return 1;
  }
  const std::string xml = quiz_xml(*lab, the_year, questions, fields, language, tolerances);
  const SplitPath path = split_path(*output);
  if (path.name.empty()) return quiz_usage_error(err, tr("'{1}' names no file", *output));
  try {
    OutputBatch batch;
    const int folder = batch.add_folder(path.folder);
    batch.check_replaceable(folder, path.name);
    batch.add(folder, path.name, xml);
    batch.commit();
  } catch (const OutputError& error) {
    err << "labgen quiz: " << error.what() << "\n";
    return 1;
  }
  err << tr_n("{1} question written to {2}", "{1} questions written to {2}", questions.size(),
              questions.size(), *output)
      << "\n";
  return 0;
}

}  // namespace labgen
