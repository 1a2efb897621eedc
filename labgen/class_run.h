// A whole class in one pass: the table that each listed variant's program run writes in a
// year, with what the generator drew for it.
//
// For lab1gen and lab5gen the calls of variant v are the first calls of variant v + 1 in the
// same year, so one pass positioned for the highest variant yields every variant on the way:
// lab1 (RepeatCalls): discard year draws, then call i gives variant i (variant 0 is a call of
// its own from the start of the stream); lab5 (FirstCallThenRepeat): call 0 gives variant 0,
// then year draws are discarded and call i gives variant i. lab67 (SkipYearPlusVariant)
// positions each variant on its own: discard year + variant draws, one call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "common/failure.h"
#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

struct VariantOutcome {
  std::uint16_t variant = 0;
  // The run-time failure that ends this variant's run (215 for lab67 when year + variant
  // exceeds 65535, or a failure inside the generator); then `text` and `trace` are empty.
  std::optional<lab::RunFailure> failure;
  std::string text;  // the file's bytes
  Trace trace;       // of the call whose table is written
  // The stream's state before and after that call (by generate_calls only; 0 otherwise).
  std::uint32_t stream_start = 0;
  std::uint32_t stream_end = 0;
};

// Called once per listed variant, in ascending order of variant.
using OutcomeSink = std::function<void(const VariantOutcome&)>;

// Runs every listed variant of `lab` for `year`. The sink runs on a thread of its own, in
// order, while the generator goes on; it may throw, which stops the pass and is rethrown here.
// Nothing of the floating-point state it leaves reaches the generator. The run frame's
// floating-point environment (settle_floating_point) must be in force.
void generate_class(Lab lab, std::uint16_t year, const VariantSet& variants,
                    const OutcomeSink& sink);

// The calls of lab1gen's or lab5gen's run from `start`, the state of the stream: `calls`
// generator calls in a row, each outcome's `variant` the call's number from 1 (call k is
// variant k of the year whose pass starts at `start`: see pass_start). The sink is as for
// generate_class; a failure ends the chain with its outcome.
void generate_calls(Lab lab, std::uint32_t start, unsigned calls, const OutcomeSink& sink);

// The state of the stream before the call of variant 1 in `year`, for lab1 (year draws
// discarded from the start) or lab5 (variant 0's call, then year draws discarded).
std::uint32_t pass_start(Lab lab, std::uint16_t year);

// How many generator calls generate_class makes for the variants (a sorted, non-empty set):
// for a progress bar.
double class_calls(Lab lab, const VariantSet& variants);

// Asked before every generator call; when it returns true the pass stops by throwing
// Interrupted. Used for SIGINT and SIGTERM.
void set_interrupt_test(bool (*interrupted)());
struct Interrupted {};

}  // namespace labgen
