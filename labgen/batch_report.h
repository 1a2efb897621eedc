// The third step of a class batch: what the teacher is told, and the exit status.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "labgen/batch_execute.h"
#include "labgen/batch_plan.h"

namespace labgen {

// "labgen: MESSAGE" and the line that points to --help.
void usage_error(std::ostream& err, const std::string& message);

// Why a count-mode or roster batch wrote nothing, when only `taken` variants were left for it:
// "3 students need a variant, but only 2 of VARIANTS are unlike the files of --unlike; nothing
// was written".
std::string shortfall_message(const BatchPlan& plan, std::size_t taken);

// "left out variants 1-3, 7 of lab1gen in 2026: each writes a file of --unlike".
std::string left_out_message(const BatchPlan& plan, const VariantSet& left_out);

// Tells on `err` how the batch ended (the variants left out for --unlike, the variants that
// end with a run-time error, or why nothing was written) and returns the exit status.
int report(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err);

}  // namespace labgen
