#include "labgen/verify.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "common/random_source.h"
#include "labgen/class_run.h"
#include "labgen/data_file.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

// Rows ended by CR LF, and the number of fields of the first row; {0, 0} for anything else.
struct Shape {
  int rows = 0;
  int cols = 0;
};

Shape shape_of(std::string_view bytes) {
  if (bytes.empty() || !bytes.ends_with("\r\n")) return {};
  Shape shape;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    const std::string_view row = bytes.substr(at, end - at);
    int cols = 1;
    for (const char c : row) cols += c == '\t';
    if (shape.rows == 0) shape.cols = cols;
    if (cols != shape.cols) return {};
    ++shape.rows;
    at = end + 2;
  }
  return shape;
}

// True for a lab whose variant v >= 1 of year y discards y + v draws (lab67).
bool positioned_by_sum(Lab lab) {
  return lab_info(lab).rule == lab::PositioningRule::SkipYearPlusVariant;
}

// Ascending years as short text in the user's language: {2016, ..., 2026} -> "2016 to 2026".
std::string describe_years(const std::vector<std::uint16_t>& years) {
  VariantSet as_set(years.begin(), years.end());
  return describe_variants_for_user(as_set);
}

// A call of a chain, found by the state it starts from. Calls are linked to the call that
// follows them, so that a year walks the calls made before without looking each one up.
constexpr std::int32_t kUnlinked = -1;
struct Call {
  std::uint32_t end = 0;          // the state after the call: the next call's start
  std::int32_t next = kUnlinked;  // the index of the next call, once known
  bool match = false;
  bool failed = false;
};
struct InStep {};  // a chain has reached a call made before

// The calls of one lab's years, each made once and keyed by the state it starts from.
struct CallChains {
  std::vector<Call> calls;
  std::unordered_map<std::uint32_t, std::int32_t> call_from;  // start state -> index

  std::int32_t find(std::uint32_t start) const {
    const auto found = call_from.find(start);
    return found == call_from.end() ? kUnlinked : found->second;
  }
  Call& at(std::int32_t index) { return calls[static_cast<std::size_t>(index)]; }
};

VariantSet all_from(unsigned low, unsigned high) {
  VariantSet set;
  for (unsigned v = low; v <= high; ++v) set.push_back(static_cast<std::uint16_t>(v));
  return set;
}

// The search's progress over all its passes as a share of `total` variants, told only forward
// and every 1024 variants.
class ProgressTeller {
 public:
  ProgressTeller(const SearchProgress& progress, double total)
      : progress_(progress), total_(total) {}
  void step(const std::string& what, std::uint16_t variant) {
    if (!progress_ || variant % 1024 != 0) return;
    // A year walks calls that it reported while making them: only forward progress is told.
    const double now = std::min(1.0, (done_ + variant) / total_);
    if (now <= told_) return;
    told_ = now;
    progress_(now, what);
  }
  void passed(double variants) { done_ += variants; }

 private:
  const SearchProgress& progress_;
  double total_;
  double done_ = 0;
  double told_ = 0;
};

// A lab positioned by the sum (lab67): variant v >= 1 of year y discards y + v draws, so the
// pass of year `first` meets every sum from first + 1 up to `top` + first, and each sum is
// every (y, sum - y) of the range.
void find_sum_writers(Lab lab, std::string_view bytes, std::uint16_t first, std::uint16_t last,
                      std::uint16_t highest, unsigned top, ProgressTeller& teller,
                      std::vector<YearMatch>& matches) {
  const std::string program(lab_info(lab).program);
  generate_class(lab, first, all_from(0, top), [&](const VariantOutcome& o) {
    teller.step(program, o.variant);
    if (o.failure || o.text != bytes) return;
    if (o.variant == 0) {
      matches.push_back({lab, 0, first});
      return;
    }
    const unsigned sum = unsigned{first} + o.variant;
    for (unsigned y = first; y <= last && y < sum; ++y) {
      if (sum - y > highest) continue;
      matches.push_back({lab, static_cast<std::uint16_t>(sum - y), static_cast<std::uint16_t>(y)});
    }
  });
}

// Makes the calls of a chain from `state` for variants `v` up to `highest`, until the chain
// reaches a call made before (linked to it) or a call fails.
void make_calls(Lab lab, std::string_view bytes, std::uint32_t state, unsigned v,
                std::uint16_t highest, const std::string& what, CallChains& chains,
                ProgressTeller& teller) {
  try {
    std::int32_t made = kUnlinked;  // the chain's call before this one
    generate_calls(lab, state, highest + 1u - v, [&](const VariantOutcome& o) {
      teller.step(what, static_cast<std::uint16_t>(v - 1 + o.variant));
      const auto index = static_cast<std::int32_t>(chains.calls.size());
      chains.calls.push_back(
          {o.stream_end, kUnlinked, !o.failure && o.text == bytes, o.failure.has_value()});
      chains.call_from.emplace(o.stream_start, index);
      if (made != kUnlinked) chains.at(made).next = index;
      made = index;
      if (o.failure) return;
      if (const std::int32_t after = chains.find(o.stream_end); after != kUnlinked) {
        chains.at(index).next = after;
        throw InStep{};
      }
    });
  } catch (const InStep&) {
  }
}

// lab1 and lab5, year `y`: variant v >= 1 is call v of a chain from the year's pass start, and a
// call's table and end depend only on its start. The chains of two years fall into step after a
// few calls, so each call is made once, keyed by its start; a year then walks the calls made
// before and makes only those that no year made.
// `before_discards` is the stream's state at the start of the pass of year 0.
void find_writers_in_year(Lab lab, std::string_view bytes, std::uint32_t before_discards,
                          std::uint16_t y, std::uint16_t highest, CallChains& chains,
                          ProgressTeller& teller, std::vector<YearMatch>& matches) {
  const std::string what = std::string(lab_info(lab).program) + " " + std::to_string(y);
  std::uint32_t state = lab::RandomSource::advance(before_discards, y);
  std::int32_t at = chains.find(state);
  std::int32_t previous = kUnlinked;  // the call walked last, to link to the one after it
  unsigned v = 1;
  while (v <= highest) {
    if (at == kUnlinked) at = chains.find(state);
    if (at == kUnlinked) {
      make_calls(lab, bytes, state, v, highest, what, chains, teller);
      continue;
    }
    if (previous != kUnlinked) chains.at(previous).next = at;
    const Call& call = chains.at(at);
    if (call.failed) break;  // a failure ends the run of every later variant
    if (call.match) matches.push_back({lab, static_cast<std::uint16_t>(v), y});
    state = call.end;
    previous = at;
    at = call.next;
    teller.step(what, static_cast<std::uint16_t>(v));
    ++v;
  }
}

}  // namespace

std::vector<YearMatch> find_writers_in_years(std::string_view bytes, std::uint16_t first,
                                             std::uint16_t last, const SearchProgress& progress,
                                             std::uint16_t highest) {
  const Shape shape = shape_of(bytes);
  std::vector<Lab> labs;
  for (const Lab lab : all_labs()) {
    if (shape.rows == lab_info(lab).rows && shape.cols == lab_info(lab).cols) labs.push_back(lab);
  }
  const unsigned years = unsigned{last} - first + 1;
  // The work in variants: a pass per year for lab1 and lab5, one pass over the sums for lab67.
  double total = 0;
  const double per_year = highest + 1.0;
  // lab67: the sums year + variant from first + 1 to last + highest, and variant 0.
  const unsigned lab67_top = std::min(65535u - first, unsigned{last} - first + highest);
  const double lab67_sums = lab67_top + 1.0;
  for (const Lab lab : labs) total += positioned_by_sum(lab) ? lab67_sums : per_year * years;
  ProgressTeller teller(progress, total);

  std::vector<YearMatch> matches;
  for (const Lab lab : labs) {
    if (positioned_by_sum(lab)) {
      find_sum_writers(lab, bytes, first, last, highest, lab67_top, teller, matches);
      teller.passed(lab67_sums);
      continue;
    }
    // Variant 0 is year-free.
    generate_class(lab, first, VariantSet{0}, [&](const VariantOutcome& o) {
      if (!o.failure && o.text == bytes) matches.push_back({lab, 0, first});
    });
    CallChains chains;
    const std::uint32_t before_discards = pass_start(lab, 0);
    for (unsigned y = first; y <= last; ++y) {
      find_writers_in_year(lab, bytes, before_discards, static_cast<std::uint16_t>(y), highest,
                           chains, teller, matches);
      teller.passed(per_year);
    }
  }
  std::sort(matches.begin(), matches.end(), [](const YearMatch& a, const YearMatch& b) {
    return std::tie(a.lab, a.variant, a.year) < std::tie(b.lab, b.variant, b.year);
  });
  if (progress) progress(1.0, "");
  return matches;
}

TableProblem table_problem(std::string_view bytes) {
  using Kind = TableProblem::Kind;
  if (bytes.empty()) return {Kind::kEmpty};
  if (bytes.size() > kLongestDataFile) return {Kind::kTooLong};
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t' && c != '\r' && c != '\n') || u == 127) return {Kind::kNotText};
  }
  TableProblem found{Kind::kNone};
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) return {Kind::kNoEnd};
    if (end == at || bytes[end - 1] != '\r') return {Kind::kLfEnds};
    const std::string_view row = bytes.substr(at, end - 1 - at);
    if (row.find('\r') != std::string_view::npos) return {Kind::kNoEnd};
    int fields = 1;
    for (const char c : row) fields += c == '\t';
    ++found.rows;
    if (found.rows == 1) found.fields = fields;
    if (fields != found.fields) return {Kind::kRagged, found.rows, found.fields, found.rows};
    at = end + 1;
  }
  for (const Lab lab : all_labs()) {
    if (found.rows == lab_info(lab).rows && found.fields == lab_info(lab).cols) return found;
  }
  found.kind = Kind::kShape;
  return found;
}

std::string describe_problem(const TableProblem& problem) {
  using Kind = TableProblem::Kind;
  const auto rows = static_cast<std::uint64_t>(problem.rows);
  const auto fields = static_cast<std::uint64_t>(problem.fields);
  switch (problem.kind) {
    case Kind::kNone: return {};
    case Kind::kEmpty: return tr("the file is empty");
    case Kind::kNotText: return tr("the file is not text");
    case Kind::kLfEnds:
      return tr("its rows end with LF alone, not CR LF (an editor may have saved it again)");
    case Kind::kNoEnd: return tr("its last row has no CR LF");
    case Kind::kRagged:
      return tr_n("row {1} has not the {2} field of row 1",
                  "row {1} has not the {2} fields of row 1", fields, problem.row, problem.fields);
    case Kind::kShape:
      return tr_n("it has {1} row", "it has {1} rows", rows, problem.rows) + " " +
             tr_n("of {1} field", "of {1} fields", fields, problem.fields);
    case Kind::kTooLong:
      return tr("it is longer than {1} bytes, more than any program writes", kLongestDataFile);
  }
  return {};
}

VerifyReport verify_report(const std::string& file, std::string_view bytes,
                           const std::vector<YearMatch>& matches, std::uint16_t first,
                           std::uint16_t last, std::optional<TableProblem> problem) {
  VerifyReport report;
  if (matches.empty()) {
    report.text =
        first == last
            ? tr("{1}: written by no variant of lab1gen, lab5gen or lab67gen in {2}", file, first)
            : tr("{1}: written by no variant of lab1gen, lab5gen or lab67gen in {2} to {3}", file,
                 first, last);
    if (!problem) problem = table_problem(bytes);
    if (problem->kind != TableProblem::Kind::kNone) {
      report.text += tr(" (it is no program's table: {1}; the programs write 30 rows of 3 fields "
                        "or 50 rows of 6, each row ended by CR LF)",
                        describe_problem(*problem)) +
                     "\n";
      return report;
    }
    report.text += "\n";
    report.hint = tr("a file of another year is found with --year FIRST-LAST, as --year {1}-{2}",
                     first > 30 ? first - 30 : 1, last);
    return report;
  }
  report.found = true;
  // lab1 and lab5: one line per variant with its years; lab67: one line per variant and year,
  // and for each sum year + variant a line on why they are one file.
  std::map<std::pair<Lab, std::uint16_t>, std::vector<std::uint16_t>> years_of;
  std::map<unsigned, std::vector<YearMatch>> lab67_sums;
  for (const YearMatch& m : matches) {
    if (positioned_by_sum(m.lab) && m.variant > 0) {
      lab67_sums[unsigned{m.year} + m.variant].push_back(m);
    } else {
      years_of[{m.lab, m.variant}].push_back(m.year);
    }
  }
  const auto line = [&](Lab lab, std::uint16_t variant, const std::vector<std::uint16_t>& years) {
    const std::string_view program = lab_info(lab).program;
    const std::string name = file_name(lab, variant, false);
    if (variant == 0) {
      return tr("{1}: {2} variant {3} (in every year), as {4}", file, program, variant, name) +
             "\n";
    }
    // Russian says "в 2026 году" of one year and "в 2016–2018 годах" of several.
    const std::string in = describe_years(years);
    if (years.size() == 1) {
      return tr_context("one year", "{1}: {2} variant {3} in {4}, as {5}", file, program, variant,
                        in, name) +
             "\n";
    }
    return tr_context("several years", "{1}: {2} variant {3} in {4}, as {5}", file, program,
                      variant, in, name) +
           "\n";
  };
  for (const auto& [key, years] : years_of) {
    const auto [lab, variant] = key;
    if (!positioned_by_sum(lab)) report.text += line(lab, variant, years);
  }
  for (const Lab lab : all_labs()) {
    if (positioned_by_sum(lab) && years_of.contains({lab, 0})) report.text += line(lab, 0, {});
  }
  for (const auto& [sum, pairs] : lab67_sums) {
    std::string sums;
    for (const YearMatch& m : pairs) {
      report.text += line(m.lab, m.variant, {m.year});
      sums +=
          (sums.empty() ? "" : ", ") + std::to_string(m.year) + " + " + std::to_string(m.variant);
    }
    report.text += tr("{1}: lab67gen positions its stream by year + variant, so every year and "
                      "variant that add up to {2} write this file ({3})",
                      file, sum, sums) +
                   "\n";
  }
  return report;
}

std::vector<WriterMatch> find_writers(std::string_view bytes, std::uint16_t year,
                                      std::uint16_t highest) {
  const Shape shape = shape_of(bytes);
  VariantSet all(std::size_t{highest} + 1);
  for (unsigned v = 0; v < all.size(); ++v) all[v] = static_cast<std::uint16_t>(v);
  std::vector<WriterMatch> matches;
  for (const Lab lab : all_labs()) {
    const LabInfo& info = lab_info(lab);
    if (shape.rows != info.rows || shape.cols != info.cols) continue;
    generate_class(lab, year, all, [&](const VariantOutcome& outcome) {
      if (!outcome.failure && outcome.text == bytes) matches.push_back({lab, outcome.variant});
    });
  }
  return matches;
}

}  // namespace labgen
