/*
 * Turns the quiz command line into one Moodle XML file and reports the result as an exit status.
 * Options and operands go into a QuizRequest, which run_quiz checks, uses to generate a question
 * per variant, and passes on as XML text to be written in a single batch. Usage errors give status
 * 2, while variants that fail to generate and output errors give 1. The floating-point environment
 * has to be settled before the key fields are read, because that step already generates a variant.
 * Messages, including the one for success, go to `err`.
 */
#include "labgen/quiz.h"

#include <cmath>
#include <optional>
#include <ostream>

#include "common/fpu.h"
#include "common/platform/calendar.h"
#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/lab_kind.h"
#include "labgen/output_batch.h"
#include "labgen/variant_list.h"

namespace labgen {
namespace {

// Returns the exit status, so a caller can report and leave in one statement.
int quiz_usage_error(std::ostream& err, const std::string& message) {
  err << "labgen quiz: " << message << "\n"
      << tr("Try 'labgen --help' for more information.") << "\n";
  return 2;
}

// Splits at the first '=': "c*_p=0.05" gives the pattern "c*_p" and the value 0.05. An empty
// pattern is refused.
std::optional<FieldSetting> parse_tolerance(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
  // strtod needs a terminating NUL, which a string_view does not promise, hence the copy.
  const std::string number(text.substr(eq + 1));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // The empty check is needed because strtod reads "" as 0 with `end` on the NUL, so "F=" would
  // pass as zero. `!(value >= 0)` rejects NaN as well as negatives, and isinf also catches
  // overflow such as 1e999.
  if (number.empty() || *end != '\0' || !(value >= 0) || std::isinf(value)) return std::nullopt;
  return FieldSetting{std::string(text.substr(0, eq)), value};
}

// What labgen quiz's command line asks for.
struct QuizRequest {
  // Views into the caller's arguments, so these must outlive the request.
  std::vector<std::string_view> operands;  // LAB VARIANTS...
  std::optional<std::string> output;
  std::optional<std::string> field_list;
  // Empty means the current year, filled in by run_quiz.
  std::optional<std::uint16_t> year;
  Language language = current_language();
  // Kept in command-line order, since the last setting that matches a field wins.
  std::vector<FieldSetting> tolerances;
};

// Reads the options of `args` into `request`: 0, or the exit status of a usage error.
int read_quiz_options(std::span<const std::string_view> args, std::ostream& err,
                      QuizRequest& request) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The value of an option, from the next argument or from after '='. The first form advances
    // `i`, so call it once per option. It takes the next argument even if that starts with a dash,
    // and gives nullopt when there is none.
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
    // A lone "-" counts as an operand, not as an option.
    if (!arg.starts_with("-") || arg == "-") {
      request.operands.push_back(arg);
    } else if (is("-o") || is("--output") || (arg.starts_with("-o") && !arg.starts_with("--"))) {
      // The attached form: "-obank.xml" gives "bank.xml". "-o=bank.xml" goes through `take`
      // instead, which drops the '='.
      if (arg.starts_with("-o") && arg.size() > 2 && arg[2] != '=') {
        request.output = std::string(arg.substr(2));
      } else {
        request.output = take(arg.starts_with("--") ? "--output" : "-o");
        if (!request.output) return quiz_usage_error(err, tr("-o needs a file"));
      }
    } else if (is("--key-fields")) {
      request.field_list = take("--key-fields");
      if (!request.field_list) return quiz_usage_error(err, tr("--key-fields needs F1,F2,..."));
    } else if (is("--year")) {
      const std::optional<std::string> text = take("--year");
      const std::optional<YearRange> range = text ? parse_year_range(*text) : std::nullopt;
      // The parser accepts ranges, but a bank covers one year, so both ends must be equal.
      if (!range || range->first != range->last) {
        return quiz_usage_error(err, tr("--year needs a year from 1 to 9999"));
      }
      request.year = range->first;
    } else if (is("--lang")) {
      const std::optional<std::string> text = take("--lang");
      if (!text || (*text != "ru" && *text != "en")) {
        return quiz_usage_error(err, tr("--lang needs ru or en"));
      }
      request.language = *text == "ru" ? Language::kRussian : Language::kEnglish;
    } else if (is("--tolerance")) {
      const std::optional<std::string> text = take("--tolerance");
      const std::optional<FieldSetting> s = text ? parse_tolerance(*text) : std::nullopt;
      if (!s) {
        return quiz_usage_error(
            err, tr("'{1}' is not FIELD=NUMBER with a number of 0 or more", text.value_or("")));
      }
      request.tolerances.push_back(*s);
    } else {
      return quiz_usage_error(err, tr("unknown option '{1}'", arg));
    }
  }
  return 0;
}

// A question for each variant, in order; the variants that cannot be generated in `failed`.
std::vector<QuizQuestion> quiz_questions(Lab lab, std::uint16_t year, const VariantSet& variants,
                                         VariantSet& failed) {
  std::vector<QuizQuestion> questions;
  // A failure is recorded and generation goes on, so that the message can list all the variants
  // that failed. The caller must look at `failed` before using the questions.
  generate_class(lab, year, variants, [&](const VariantOutcome& o) {
    if (o.failure) {
      failed.push_back(o.variant);
      return;
    }
    QuizQuestion q;
    q.variant = o.variant;
    q.file_name = file_name(lab, o.variant, false);
    q.file = o.text;
    q.record = key_record(lab, year, o, q.file_name);
    questions.push_back(std::move(q));
  });
  return questions;
}

// The bank written whole to `output` or not at all: 0, or the exit status of the failure.
int write_bank(const std::string& output, const std::string& xml, std::ostream& err) {
  const SplitPath path = split_path(output);
  if (path.name.empty()) return quiz_usage_error(err, tr("'{1}' names no file", output));
  // An OutputError from any step of the batch becomes status 1; other exceptions pass through.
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
  return 0;
}

}  // namespace

int run_quiz(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  (void)out;
  QuizRequest request;
  if (const int status = read_quiz_options(args, err, request); status != 0) return status;
  const std::vector<std::string_view>& operands = request.operands;
  if (operands.size() < 2) return quiz_usage_error(err, tr("LAB and VARIANTS are needed"));
  const std::optional<Lab> lab = lab_from_name(operands[0]);
  if (!lab) return quiz_usage_error(err, tr("unknown lab '{1}'", operands[0]));
  // Several VARIANTS operands add up to one set.
  VariantSet variants;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const VariantListStatus status = add_variant_list(operands[i], variants);
    if (!status.ok) return quiz_usage_error(err, status.error);
  }
  if (!request.field_list) return quiz_usage_error(err, tr("--key-fields F1,F2,... is needed"));
  if (!request.output) return quiz_usage_error(err, tr("-o bank.xml is needed"));

  // Must come before read_quiz_fields, which generates variant 0 to learn the key's fields.
  lab::settle_floating_point();
  const QuizFields chosen = read_quiz_fields(*lab, *request.field_list);
  if (!chosen.error.empty()) return quiz_usage_error(err, chosen.error);
  const std::uint16_t year = request.year.value_or(lab::current_year());
  VariantSet failed;
  const std::vector<QuizQuestion> questions = quiz_questions(*lab, year, variants, failed);
  // One failed variant is enough to give up the whole bank, before any output is touched.
  if (!failed.empty()) {
    err << "labgen quiz: "
        << tr("{1} cannot write variants {2} in {3}; nothing was written",
              std::string(lab_info(*lab).program), describe_variants_for_user(failed), year)
        << "\n";
    return 1;
  }
  const std::string xml =
      quiz_xml(*lab, year, questions, chosen.fields, request.language, request.tolerances);
  if (const int status = write_bank(*request.output, xml, err); status != 0) return status;
  // The count is passed twice: first to choose the singular or plural form, then as the text for
  // {1}.
  err << tr_n("{1} question written to {2}", "{1} questions written to {2}", questions.size(),
              questions.size(), *request.output)
      << "\n";
  return 0;
}

}  // namespace labgen
