#include "labgen/class_run.h"

#include <algorithm>
#include <cfenv>

#include "common/checks.h"
#include "common/run_frame.h"
#include "labgen/table_text.h"

namespace labgen {
namespace {

bool (*g_interrupted)() = nullptr;

void stop_if_interrupted() {
  if (g_interrupted != nullptr && g_interrupted()) throw Interrupted{};
}

// Holds the floating-point environment of the generators while the sink runs: whatever flags
// the sink's arithmetic raises are dropped again, so that the fault test after the next
// generator call sees only that call's faults.
class FloatingPointHold {
 public:
  FloatingPointHold() { std::feholdexcept(&saved_); }
  ~FloatingPointHold() { std::fesetenv(&saved_); }
  FloatingPointHold(const FloatingPointHold&) = delete;
  FloatingPointHold& operator=(const FloatingPointHold&) = delete;

 private:
  std::fenv_t saved_;
};

void deliver(const OutcomeSink& sink, const VariantOutcome& outcome) {
  FloatingPointHold hold;
  sink(outcome);
}

template <class TableT, class TraceT>
struct LabCalls;

template <>
struct LabCalls<lab::Lab1Table, lab::Lab1Trace> {
  static void call(lab::RandomSource& s, lab::Lab1Table& t, lab::Lab1Trace& r) {
    lab::generate_lab1_table(s, t, r);
  }
};
template <>
struct LabCalls<lab::Lab5Table, lab::Lab5Trace> {
  static void call(lab::RandomSource& s, lab::Lab5Table& t, lab::Lab5Trace& r) {
    lab::generate_lab5_table(s, t, r);
  }
};
template <>
struct LabCalls<lab::Lab67Table, lab::Lab67Trace> {
  static void call(lab::RandomSource& s, lab::Lab67Table& t, lab::Lab67Trace& r) {
    lab::generate_lab67_table(s, t, r);
  }
};

// One run positioned for `top`, as the program's run for variant `top` is; `wanted(i)` tells
// whether the table after call i (counted from 0 over the whole run) is a listed variant's,
// and `variant_of_call(i)` which. On a failure every listed variant from the failed call on
// shares it, since their runs make the same calls up to there.
template <class TableT, class TraceT, class Wanted, class VariantOfCall>
void run_pass(lab::PositioningRule rule, std::uint16_t top, std::uint16_t year,
              const VariantSet& variants, const OutcomeSink& sink, Wanted&& wanted,
              VariantOfCall&& variant_of_call) {
  // A run starts with clear fault flags, as a program's run does after start-up.
  std::feclearexcept(FE_ALL_EXCEPT);
  lab::RandomSource source;
  TableT table;
  TraceT trace;
  unsigned call_index = 0;
  std::uint16_t next_variant = 0;  // the first variant not yet delivered
  bool any_delivered = false;
  const auto generate_once = [&] {
    stop_if_interrupted();
    trace = TraceT{};
    LabCalls<TableT, TraceT>::call(source, table, trace);
    lab::check_fp();
    const unsigned index = call_index++;
    if (!wanted(index)) return;
    VariantOutcome outcome;
    outcome.variant = variant_of_call(index);
    outcome.text = table_text(table);
    outcome.trace = trace;
    next_variant = outcome.variant;
    any_delivered = true;
    deliver(sink, outcome);
  };
  try {
    lab::position_and_generate(
        rule, top, [year] { return year; }, source, generate_once);
  } catch (const lab::RunFailure& failure) {
    for (const std::uint16_t v : variants) {
      if (any_delivered && v <= next_variant) continue;
      VariantOutcome outcome;
      outcome.variant = v;
      outcome.failure = failure;
      deliver(sink, outcome);
    }
  }
}

template <class TableT, class TraceT>
void run_separately(lab::PositioningRule rule, std::uint16_t variant, std::uint16_t year,
                    const OutcomeSink& sink) {
  const VariantSet one{variant};
  run_pass<TableT, TraceT>(
      rule, variant, year, one, sink, [](unsigned) { return true; },
      [variant](unsigned) { return variant; });
}

// Marks the listed variants for a pass; index = variant.
std::vector<bool> listed(const VariantSet& variants) {
  std::vector<bool> marks(65536, false);
  for (const std::uint16_t v : variants) marks[v] = true;
  return marks;
}

}  // namespace

void set_interrupt_test(bool (*interrupted)()) { g_interrupted = interrupted; }

void generate_class(Lab lab, std::uint16_t year, const VariantSet& variants,
                    const OutcomeSink& sink) {
  if (variants.empty()) return;
  const std::uint16_t top = variants.back();
  const lab::PositioningRule rule = lab_info(lab).rule;
  switch (lab) {
    case Lab::kLab1: {
      // Variant 0 is one call from the start of the stream; the others share one pass.
      if (variants.front() == 0) {
        run_separately<lab::Lab1Table, lab::Lab1Trace>(rule, 0, year, sink);
      }
      if (top == 0) return;
      const VariantSet rest(variants.begin() + (variants.front() == 0 ? 1 : 0), variants.end());
      const std::vector<bool> marks = listed(rest);
      run_pass<lab::Lab1Table, lab::Lab1Trace>(
          rule, top, year, rest, sink, [&](unsigned i) { return marks[i + 1]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i + 1); });
      return;
    }
    case Lab::kLab5: {
      // Call 0 is variant 0's table and the first call of every other variant's run.
      const std::vector<bool> marks = listed(variants);
      run_pass<lab::Lab5Table, lab::Lab5Trace>(
          rule, top, year, variants, sink, [&](unsigned i) { return marks[i]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i); });
      return;
    }
    case Lab::kLab67:
      for (const std::uint16_t v : variants) {
        run_separately<lab::Lab67Table, lab::Lab67Trace>(rule, v, year, sink);
      }
      return;
  }
}

}  // namespace labgen
