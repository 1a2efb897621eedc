// The page's engine in WebAssembly: the three generators behind the run frame's own positioning
// and file names, and labgen's verify. The teacher's engine adds engine_teacher.cpp (labgen's
// class pass with its answer key, its plan and the quiz); the student's engine holds none of
// the key.
//
// Every call is synchronous and leaves its text results in buffers that the JavaScript side
// reads right after (lab_text_*, lab_name_*). A refused run returns its run-time error number.
// Progress reaches the JavaScript side through Module.onProgress, which worker.js installs.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/checks.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/fpu.h"
#include "common/run_frame.h"
#include "labgen/class_run.h"
#include "labgen/lab_kind.h"
#include "labgen/messages.h"
#include "labgen/table_text.h"
#include "labgen/verify.h"
#include "web/engine_shared.h"

namespace lab_web {

std::string g_text;
std::string g_name;
std::int32_t g_value = 0;
double g_last_report = 0;

namespace {
EM_JS(void, deliver_progress, (double done, double total), { Module.onProgress(done, total); });
}  // namespace

void report_progress(double done, double total) { deliver_progress(done, total); }

}  // namespace lab_web

namespace {

using lab_web::g_last_report;
using lab_web::g_name;
using lab_web::g_text;
using lab_web::g_value;
using lab_web::known_lab;
using lab_web::lab_of;
using lab_web::report_progress;
using lab_web::start_run;

// The generator calls of one program run, positioned by the program's rule, and the bytes of
// the table that the run writes.
template <class Descriptor>
std::string program_run(const Descriptor& lab, std::uint16_t variant, std::uint16_t year) {
  lab::RandomSource source;
  typename Descriptor::Table table;
  lab::position_and_generate(
      lab.run.rule, variant, [year] { return year; }, source,
      [&] { lab.run.generator(source, table); });
  return labgen::table_text(table);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* lab_text_data() { return g_text.data(); }
EMSCRIPTEN_KEEPALIVE int lab_text_size() { return static_cast<int>(g_text.size()); }
EMSCRIPTEN_KEEPALIVE const char* lab_name_data() { return g_name.data(); }
EMSCRIPTEN_KEEPALIVE int lab_name_size() { return static_cast<int>(g_name.size()); }
EMSCRIPTEN_KEEPALIVE int lab_value() { return g_value; }

// The names of the labs, in the order of their numbers in the calls below, blank-separated
// ("lab1 lab5 lab67"), in lab_text.
EMSCRIPTEN_KEEPALIVE void lab_names() {
  g_text.clear();
  for (const labgen::Lab lab : labgen::all_labs()) {
    if (!g_text.empty()) g_text += " ";
    g_text += labgen::lab_info(lab).name;
  }
}

// The short names of the columns of `lab` (its number in lab_names), blank-separated
// ("X1 X2 X3 X4 X5 Y"), in lab_text; nothing for an unknown lab.
EMSCRIPTEN_KEEPALIVE void lab_columns(int lab) {
  g_text.clear();
  if (!known_lab(lab)) return;
  for (const std::string_view name : labgen::lab_info(lab_of(lab)).columns) {
    if (!g_text.empty()) g_text += " ";
    g_text += name;
  }
}

// The language of labgen's messages in what follows (a refused list, verify's report): 1 for
// Russian, 0 for English. The page sets the language it shows before each request.
EMSCRIPTEN_KEEPALIVE void lab_set_language(int russian) {
  labgen::set_language(russian != 0 ? labgen::Language::kRussian : labgen::Language::kEnglish);
}

// The variant typed at the prompt, as one line of console input read by the program's own
// reader: 0 with the variant in lab_value, or 106 (not an integer) or 201 (outside 0..65535).
EMSCRIPTEN_KEEPALIVE int lab_read_variant(const char* line, int size) {
  static const char* const kPath = "/typed_line";
  const int out = ::open(kPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return lab::kErrorAccessDenied;
  std::string text(line, static_cast<std::size_t>(size));
  text += "\r\n";
  const bool written = ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(out);
  if (!written) return lab::kErrorDiskFull;
  const int in = ::open(kPath, O_RDONLY);
  if (in < 0) return lab::kErrorAccessDenied;
  int result = 0;
  try {
    lab::ConsoleInput input(in);
    g_value = lab::read_variant(input);
  } catch (const lab::RunFailure& failure) {
    result = failure.number;
  }
  ::close(in);
  return result;
}

// The file that the program of `lab` (its number in lab_names: 0 lab1, 1 lab5, 2 lab67) writes
// for `variant` in `year`: 0 with its bytes in lab_text and its name in lab_name, or the
// run-time error number.
EMSCRIPTEN_KEEPALIVE int lab_file(int lab, int variant, int year) {
  g_text.clear();
  g_name.clear();
  if (!known_lab(lab) || year < 1 || year > 65535) return lab::kErrorRange;
  try {
    const auto checked = static_cast<std::uint16_t>(lab::check_range(variant, lab::kVariantRange));
    const auto the_year = static_cast<std::uint16_t>(year);
    start_run();
    g_text = labgen::with_lab(lab_of(lab), [&](const auto& descriptor) {
      return program_run(descriptor, checked, the_year);
    });
    g_name = labgen::file_name(lab_of(lab), checked, false);
  } catch (const lab::RunFailure& failure) {
    g_text.clear();
    return failure.number;
  }
  return 0;
}

// The last verify's file and what it found, for its report in either language.
std::string g_verify_bytes;
std::vector<labgen::YearMatch> g_matches;
std::uint16_t g_first = 0;
std::uint16_t g_last = 0;

// Which programs, variants and years from `first` to `last` write exactly `bytes`, as labgen
// verify finds them: lab_text holds one line "lab variant year name" per match (lab as 0, 1,
// 2; the program's file name; for variant 0, which every year writes, the first year), none
// when nothing does. Bytes that are no program's table are not searched. lab_verify_report
// then words the result. Returns 0, or -1 for years outside 1..9999.
EMSCRIPTEN_KEEPALIVE int lab_verify(const char* bytes, int size, int first, int last) {
  g_text.clear();
  g_matches.clear();
  if (first < 1 || last > 9999 || first > last) return -1;
  g_verify_bytes.assign(bytes, static_cast<std::size_t>(size));
  g_first = static_cast<std::uint16_t>(first);
  g_last = static_cast<std::uint16_t>(last);
  if (labgen::table_problem(g_verify_bytes).kind == labgen::TableProblem::Kind::kNone) {
    start_run();
    g_last_report = 0;
    g_matches = labgen::find_writers_in_years(g_verify_bytes, g_first, g_last,
                                              [](double done, const std::string&) {
                                                const double now = emscripten_get_now();
                                                if (now - g_last_report >= 50) {
                                                  g_last_report = now;
                                                  report_progress(done, 1);
                                                }
                                              });
  }
  report_progress(1, 1);
  for (const labgen::YearMatch& match : g_matches) {
    g_text += std::to_string(static_cast<int>(match.lab)) + " " + std::to_string(match.variant) +
              " " + std::to_string(match.year) + " " +
              labgen::file_name(match.lab, match.variant, false) + "\n";
  }
  return 0;
}

// labgen verify's report of the last lab_verify for the file `name`, in the language set by
// lab_set_language: its lines in lab_text, and in lab_name its hint for another range of years
// (empty when none).
EMSCRIPTEN_KEEPALIVE void lab_verify_report(const char* name, int size) {
  const labgen::VerifyReport report =
      labgen::verify_report(std::string(name, static_cast<std::size_t>(size)), g_verify_bytes,
                            g_matches, g_first, g_last);
  g_text = report.text;
  g_name = report.hint;
}

}  // extern "C"
