// The teacher's half of the page's engine: labgen's class pass with its answer key, the plan
// of a class (a roster, the keys of earlier classes whose files it must not get again, --count)
// and labgen quiz's question bank. Linked into the teacher's engine alone, beside engine.cpp.
//
// A refused batch returns -1 with the user's message as its text. Files, key texts and failed
// variants of a batch, the questions of a quiz, and their progress reach the JavaScript side
// through the functions of Module that worker_teacher.js installs (onFile, onKey, onFailed,
// onCount, onQuestion, onProgress). A class's roster and the keys of earlier classes are
// handed in before the class.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/batch_plan.h"
#include "labgen/batch_report.h"
#include "labgen/class_key.h"
#include "labgen/class_run.h"
#include "labgen/field_names.h"
#include "labgen/lab_kind.h"
#include "labgen/messages.h"
#include "labgen/name_clash.h"
#include "labgen/quiz.h"
#include "labgen/roster.h"
#include "labgen/unlike.h"
#include "labgen/variant_list.h"
#include "web/engine_shared.h"

namespace {

using lab_web::g_last_report;
using lab_web::g_name;
using lab_web::g_text;
using lab_web::known_lab;
using lab_web::lab_of;
using lab_web::report_progress;
using lab_web::start_run;

// JavaScript's side of a batch: worker_teacher.js defines these on Module.
EM_JS(void, deliver_file, (const char* name, int name_size, const char* text, int text_size),
      { Module.onFile(UTF8ToString(name, name_size), HEAPU8.slice(text, text + text_size)); });
EM_JS(void, deliver_key, (const char* name, int name_size, const char* text, int text_size),
      { Module.onKey(UTF8ToString(name, name_size), HEAPU8.slice(text, text + text_size)); });
EM_JS(void, deliver_failed, (int variant, int number), { Module.onFailed(variant, number); });
EM_JS(void, deliver_count, (double count), { Module.onCount(count); });
EM_JS(void, deliver_question, (), { Module.onQuestion(); });

void deliver(void (*to)(const char*, int, const char*, int), const std::string& name,
             const std::string& text) {
  to(name.data(), static_cast<int>(name.size()), text.data(), static_cast<int>(text.size()));
}

// Calls before each generator call of a batch, for its progress; reported at most every 50 ms.
double g_calls_done = 0;
double g_calls_total = 0;
bool count_call() {
  g_calls_done += 1;
  const double now = emscripten_get_now();
  if (now - g_last_report >= 50) {
    g_last_report = now;
    report_progress(g_calls_done, g_calls_total);
  }
  return false;
}

// What the next class takes besides its list: the roster (its file's name, its students) and
// the files of earlier classes.
struct PageRoster {
  std::optional<std::string> name;
  std::vector<labgen::RosterEntry> students;
};
PageRoster g_roster;
labgen::UnlikeFiles g_unlike;

// labgen's list syntax, with the page's own additions: lines (a column pasted from a
// spreadsheet; blank lines skipped), and blanks between two numbers ("1 5 9"), are separate
// lists, as arguments of labgen are.
std::string page_list(std::string_view typed) {
  std::string text;
  for (std::size_t at = 0; at < typed.size();) {
    std::size_t end = typed.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = typed.size();
    const std::string_view line = typed.substr(at, end - at);
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      if (!text.empty()) text += ',';
      text += line;
    }
    at = end + 1;
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t') continue;
    const std::size_t end = text.find_first_not_of(" \t", i);
    if (end == std::string::npos) break;
    if (digit(text[i - 1]) && digit(text[end])) text[i] = ',';
    i = end;
  }
  return text;
}

// The page's list (page_list) read by labgen's reader into `variants`.
labgen::VariantListStatus read_page_variants(const char* list, int size,
                                             labgen::VariantSet& variants) {
  return labgen::add_variant_list(page_list(std::string_view(list, static_cast<std::size_t>(size))),
                                  variants);
}

// For the page's own words: the shared name in lab_name, in lab_text how many more names are
// shared and the variants of that name.
void shared_name(const labgen::NameClash& clash) {
  g_name = clash.name;
  g_text = std::to_string(clash.shared_names - 1);
  for (const std::uint16_t v : clash.variants) g_text += " " + std::to_string(v);
}

// The generator calls that a pass of the plan is expected to make, for its progress. A pass of
// --count runs from variant 1 until it has its variants: as far as the variants wanted, the
// files it may have to leave out and the highest variant given by name reach.
double expected_calls(const labgen::BatchPlan& plan) {
  if (!plan.count_mode) return labgen::class_calls(plan.lab, plan.to_run);
  const std::size_t reach = std::max<std::size_t>(
      plan.last_named, std::min<std::size_t>(65535, plan.wanted + plan.unlike.size()));
  labgen::VariantSet prefix;
  for (const std::uint16_t v : plan.to_run) {
    if (v > reach) break;
    prefix.push_back(v);
  }
  return prefix.empty() ? 1 : labgen::class_calls(plan.lab, prefix);
}

// Stops a pass once --count or the roster has its variants.
struct Enough {};

// The pass of a planned class: each file handed on where the plan puts it, with its records in
// both keys; the batch's end as lab_batch returns it.
int class_pass(const labgen::BatchPlan& plan) {
  labgen::BatchAssignment assignment(plan);
  labgen::ClassKey csv(plan, labgen::KeyFormat::kCsv);
  labgen::ClassKey json(plan, labgen::KeyFormat::kJson);
  std::string csv_text = csv.begin();
  std::string json_text = json.begin();
  deliver_count(static_cast<double>(plan.with_roster  ? plan.students.size()
                                    : plan.count_mode ? plan.wanted
                                                      : plan.to_run.size()));
  g_calls_done = 0;
  g_calls_total = expected_calls(plan);
  g_last_report = 0;
  labgen::set_interrupt_test(count_call);
  start_run();
  try {
    labgen::generate_class(
        plan.lab, plan.year, plan.to_run, [&](const labgen::VariantOutcome& outcome) {
          const std::vector<labgen::BatchAssignment::Place> places = assignment.take(outcome);
          if (outcome.failure) {
            const auto& failed = assignment.failed();
            if (!failed.empty() && failed.back().variants.back() == outcome.variant) {
              deliver_failed(outcome.variant, outcome.failure->number);
            }
          }
          // A batch sure to be refused for a shared name hands on nothing more.
          if (!places.empty() && !assignment.clash_certain()) {
            const std::string name = labgen::file_name(plan.lab, outcome.variant, plan.full_names);
            const labgen::KeyRecord record = labgen::key_record(plan.lab, plan.year, outcome, name);
            for (const labgen::BatchAssignment::Place place : places) {
              deliver(deliver_file, place ? plan.students[*place].folder + "/" + name : name,
                      outcome.text);
              csv_text += csv.add(record, place);
              json_text += json.add(record, place);
            }
          }
          if (assignment.enough(outcome.variant)) throw Enough{};
        });
  } catch (const Enough&) {
  }
  labgen::set_interrupt_test(nullptr);
  report_progress(g_calls_total, g_calls_total);
  if (!assignment.pool_full() && (plan.count_mode || plan.with_roster)) {
    g_text = labgen::shortfall_message(plan, assignment.taken().size());
    return -4;
  }
  if (!plan.with_roster) {
    if (const auto clash = labgen::find_name_clash(plan.lab, assignment.taken(), plan.full_names)) {
      shared_name(*clash);
      return -2;
    }
  }
  labgen::KeyContext context = plan.context;
  context.left_out = assignment.left_out();
  if (!context.left_out.empty()) g_text = labgen::left_out_message(plan, context.left_out) + "\n";
  csv_text += csv.finish(context);
  json_text += json.finish(context);
  deliver(deliver_key, "key.csv", csv_text);
  deliver(deliver_key, labgen::conventions_file_name("key.csv"),
          csv.conventions_text("key.csv", context));
  deliver(deliver_key, "key.json", json_text);
  return 0;
}

}  // namespace

extern "C" {

// The roster and the keys of earlier classes that the next class takes (lab_batch_roster,
// lab_batch_unlike); lab_batch_clear forgets them.
EMSCRIPTEN_KEEPALIVE void lab_batch_clear() {
  g_roster = {};
  g_unlike = {};
}

// The roster `name` for the next class, its bytes as a spreadsheet saved them (labgen's
// --roster): 0, with in lab_text what the teacher is told of how it was read (a line each:
// read as Windows-1251, a first line taken as the column's name), or -1 with labgen's refusal
// in lab_text ("roster 'group.csv', row 4: ..."). Messages come in the language set by
// lab_set_language.
EMSCRIPTEN_KEEPALIVE int lab_batch_roster(const char* name, int name_size, const char* bytes,
                                          int size) {
  g_text.clear();
  const std::string file(name, static_cast<std::size_t>(name_size));
  labgen::Roster roster =
      labgen::parse_roster(std::string_view(bytes, static_cast<std::size_t>(size)));
  if (!roster.ok) {
    g_text = labgen::tr("roster '{1}', {2}; nothing was written", file, roster.error);
    return -1;
  }
  if (roster.windows_1251) {
    g_text += labgen::tr("the roster '{1}' is not UTF-8, so it was read as Windows-1251 (Cyrillic)",
                         file) +
              "\n";
  }
  if (!roster.unknown_header.empty()) {
    g_text += labgen::tr(
                  "the roster '{1}' has one column, so its first line '{2}' was taken as the "
                  "column's name, not as a student; if it is a student, put a line "
                  "'student' above it",
                  file, roster.unknown_header) +
              "\n";
  }
  g_roster.name = file;
  g_roster.students = std::move(roster.entries);
  return 0;
}

// The key `name` of an earlier class of `lab` (CSV or JSON, as labgen writes keys), whose files
// the next class leaves out (labgen's --unlike): 0, or -1 with labgen's refusal in lab_text
// ("--unlike 'key.csv': a key of lab5gen, not of lab1gen").
EMSCRIPTEN_KEEPALIVE int lab_batch_unlike(int lab, const char* name, int name_size,
                                          const char* bytes, int size) {
  g_text.clear();
  if (!known_lab(lab)) return -3;
  const std::string source(name, static_cast<std::size_t>(name_size));
  std::string error;
  const std::size_t files = labgen::add_key_hashes(
      std::string_view(bytes, static_cast<std::size_t>(size)), lab_of(lab), g_unlike.hashes, error);
  if (!error.empty()) {
    g_text = labgen::tr("--unlike '{1}': {2}", source, error);
    return -1;
  }
  g_unlike.exclusions.push_back({source, files});
  return 0;
}

// A class as labgen writes it for `labgen LAB --year YEAR [--full-names] [--roster R]
// [--unlike K]... VARIANTS | --count N`, with the roster and keys handed in before: the
// variants of `list` (labgen's syntax; lines and blanks between numbers separate lists), or
// with `count` above 0 the `count` lowest variants from 1 up that are left; with a roster and
// neither, one each from 1 up. A file of the class folder goes to Module.onFile under its
// name, a student's under "FOLDER/NAME"; each listed or named variant that its program
// refuses goes to Module.onFailed, and at the end the key as CSV, its conventions and JSON to
// Module.onKey. Returns 0, with in lab_text what the teacher is told (the variants left out,
// how the roster was read), a line each. Refused, and nothing more handed on, with:
//   -1  labgen's message in lab_text: the list cannot be read;
//   -2  two variants would share a file name: the lowest shared name in lab_name, and in
//       lab_text the count of further shared names and the variants of that name;
//   -4  labgen's message in lab_text: too few variants for --count or the roster;
//   -5  a student's folder would be the name of one of the key's files: "ROW\tSTUDENT\tFILE"
//       in lab_text.
// Files handed on before a refusal (-2, -4 after the pass) belong to no class. Before the first
// file, Module.onCount hears how many files the class has.
EMSCRIPTEN_KEEPALIVE int lab_batch(int lab, int year, int full_names, int count, const char* list,
                                   int size) {
  g_text.clear();
  g_name.clear();
  if (!known_lab(lab) || year < 1 || year > 9999 || count > 65535) return -3;
  labgen::GenerateRequest request;
  request.lab = lab_of(lab);
  request.year = static_cast<std::uint16_t>(year);
  request.full_names = full_names != 0;
  for (const labgen::KeyExclusion& source : g_unlike.exclusions)
    request.unlike.push_back(source.source);
  if (g_roster.name) request.roster = g_roster.name;
  if (count > 0) {
    request.count = static_cast<std::uint16_t>(count);
  } else {
    const std::string text = page_list(std::string_view(list, static_cast<std::size_t>(size)));
    // A roster without a list gives its students one variant each, as labgen does.
    if (!request.roster || text.find_first_not_of(" \t") != std::string::npos) {
      const labgen::VariantListStatus status = labgen::add_variant_list(text, request.variants);
      if (!status.ok) {
        g_text = status.error;
        return -1;
      }
    }
  }
  if (request.unlike.empty() && !request.roster && !request.count) {
    if (const auto clash =
            labgen::find_name_clash(request.lab, request.variants, request.full_names)) {
      shared_name(*clash);
      return -2;
    }
  }
  const std::vector<labgen::RosterEntry>& students = g_roster.students;
  for (const char* key : {"key.csv", "key.conventions.txt", "key.json"}) {
    if (const labgen::RosterEntry* student = labgen::student_named_as(students, key)) {
      g_text = std::to_string(student->row) + "\t" + student->student + "\t" + key;
      return -5;
    }
  }
  const labgen::PlannedBatch planned = labgen::plan_batch(request, students, g_unlike);
  if (!planned.plan) {
    g_text = planned.error;
    return -4;
  }
  return class_pass(*planned.plan);
}

// The fields of the key of `lab` that a quiz can ask for, in the key's order, one a line in
// lab_text: "name<TAB>English label<TAB>Russian label", a label empty where the field has none.
EMSCRIPTEN_KEEPALIVE void lab_quiz_fields(int lab) {
  g_text.clear();
  if (!known_lab(lab)) return;
  start_run();
  for (const std::string& field : labgen::quiz_fields(lab_of(lab))) {
    g_text += field + "\t" + labgen::english_field_name(field) + "\t" +
              labgen::russian_field_name(field) + "\n";
  }
}

// labgen quiz's question bank: every variant of `list` (read as lab_batch reads it) of `lab`
// in `year`, asking for `fields` ("F1,F2,...", as --key-fields gives them), in Russian
// (`russian` 1) or English. Returns 0 with the Moodle XML in lab_text; -1 with labgen's
// message when the list is not valid; -3 for a lab or year out of range; -4 when a program
// refuses variants of the list, which lab_text gives blank-separated (a bank, as labgen quiz
// writes it, has all of them or is not written); -5 with labgen's message for a field that the
// quiz cannot ask. Before the first question Module.onCount hears how many variants there
// are, and Module.onQuestion each question made.
EMSCRIPTEN_KEEPALIVE int lab_quiz(int lab, int year, int russian, const char* fields,
                                  int fields_size, const char* list, int size) {
  g_text.clear();
  if (!known_lab(lab) || year < 1 || year > 9999) return -3;
  labgen::VariantSet variants;
  const labgen::VariantListStatus status = read_page_variants(list, size, variants);
  if (!status.ok) {
    g_text = status.error;
    return -1;
  }
  const labgen::Lab which = lab_of(lab);
  // As labgen quiz: the run's environment settled once, then the key's fields, then the class.
  start_run();
  const labgen::QuizFields chosen = labgen::read_quiz_fields(
      which, std::string_view(fields, static_cast<std::size_t>(fields_size)));
  if (!chosen.error.empty()) {
    g_text = chosen.error;
    return -5;
  }
  const auto the_year = static_cast<std::uint16_t>(year);
  const labgen::Language language =
      russian != 0 ? labgen::Language::kRussian : labgen::Language::kEnglish;
  std::string xml = labgen::quiz_xml_begin(which, the_year);
  labgen::VariantSet failed;
  deliver_count(static_cast<double>(variants.size()));
  g_calls_done = 0;
  g_calls_total = labgen::class_calls(which, variants);
  g_last_report = 0;
  labgen::set_interrupt_test(count_call);
  labgen::generate_class(which, the_year, variants, [&](const labgen::VariantOutcome& outcome) {
    if (outcome.failure) {
      failed.push_back(outcome.variant);
      return;
    }
    if (!failed.empty()) return;  // no bank will be written: only the refused ones are named
    labgen::QuizQuestion question;
    question.variant = outcome.variant;
    question.file_name = labgen::file_name(which, outcome.variant, false);
    question.file = outcome.text;
    question.record = labgen::key_record(which, the_year, outcome, question.file_name);
    xml += labgen::quiz_question_xml(which, the_year, question, chosen.fields, language, {});
    deliver_question();
  });
  labgen::set_interrupt_test(nullptr);
  report_progress(g_calls_total, g_calls_total);
  if (!failed.empty()) {
    for (const std::uint16_t v : failed) {
      if (!g_text.empty()) g_text += " ";
      g_text += std::to_string(v);
    }
    return -4;
  }
  g_text = std::move(xml) + labgen::quiz_xml_end();
  return 0;
}

}  // extern "C"
