// The third step of a class batch: what the teacher is told, and the exit status.
#pragma once

#include <ostream>
#include <string>

#include "labgen/batch_execute.h"
#include "labgen/batch_plan.h"

namespace labgen {

// "labgen: MESSAGE" and the line that points to --help.
void usage_error(std::ostream& err, const std::string& message);

// Tells on `err` how the batch ended (the variants left out for --unlike, the variants that
// end with a run-time error, or why nothing was written) and returns the exit status.
int report(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err);

}  // namespace labgen
