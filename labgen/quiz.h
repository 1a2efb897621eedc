// A question bank for a learning platform's quizzes, in Moodle XML:
//
//   labgen quiz LAB VARIANTS --key-fields F1,F2,... [--year YYYY] [--lang ru|en]
//               [--tolerance FIELD=REL]... -o bank.xml
//
// One Cloze (embedded answers) question per variant, in a category of its own, with the
// variant's data file attached inside the question (base64, linked from the text through
// @@PLUGINFILE@@) under the programs' file name. Each chosen field of the key is a
// sub-question: a number NUMERICAL with its key value and an absolute tolerance, 0.6 units of
// its third significant digit (so that the value rounded to three significant digits is
// right and one 1% off is not) or --tolerance REL times the value; a whole number NUMERICAL
// with no tolerance; a verdict MULTICHOICE yes/no; active_factors (or idle_factors) one
// MULTICHOICE per factor X1..X5, whether it enters the response. The platform then gives each
// student one question of the category at random and grades it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/grade.h"
#include "labgen/messages.h"

namespace labgen {

struct QuizQuestion {
  std::uint16_t variant = 0;
  std::string file_name;  // the programs' name: "Lab_6-707.txt"
  std::string file;       // its bytes
  KeyRecord record;
};

// The XML of a bank of `questions` of `lab` in `year`, asking for `fields` (checked by the
// caller: fields of the lab's key that a question can ask for), in `language`. It is
// quiz_xml_begin, then quiz_question_xml of each question, then quiz_xml_end, which the page
// writes one question at a time.
std::string quiz_xml(Lab lab, std::uint16_t year, const std::vector<QuizQuestion>& questions,
                     const std::vector<std::string>& fields, Language language,
                     const std::vector<FieldSetting>& tolerances);
std::string quiz_xml_begin(Lab lab, std::uint16_t year);
std::string quiz_question_xml(Lab lab, std::uint16_t year, const QuizQuestion& question,
                              const std::vector<std::string>& fields, Language language,
                              const std::vector<FieldSetting>& tolerances);
std::string quiz_xml_end();

// The fields of "F1,F2,..." (empty items skipped), checked against the key of `lab`: each
// must be a field of its records that a question can ask for. On a field that is not, or on
// none at all, `fields` is empty and `error` is the user's message. The key's fields are those
// of variant 0 in year 1, generated here: call it with the floating-point environment
// settled, as a run starts.
struct QuizFields {
  std::vector<std::string> fields;
  std::string error;
};
QuizFields read_quiz_fields(Lab lab, std::string_view list);

// Every field of the key of `lab` that a question can ask for, in the key's order (generated
// as read_quiz_fields does).
std::vector<std::string> quiz_fields(Lab lab);

// The Cloze NUMERICAL tolerance for a key value as the key writes it: 0.6 units of its third
// significant digit, as a decimal text: "0.012389" -> "0.00006"; "1234.5" -> "6".
std::string three_digit_tolerance(double value);

// Whether a question can ask for the field of this value: numbers, whole numbers (not the
// variant or the year), verdicts and lists of factors.
bool quiz_can_ask(const KeyValue& value, std::string_view field);

// labgen quiz's command line (`args` after "quiz") and its run; the exit status.
int run_quiz(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace labgen
