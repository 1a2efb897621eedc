#include "labgen/batch_report.h"

#include "labgen/app.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

std::string failure_cause(Lab lab, int number) {
  switch (number) {
    case lab::kErrorIntegerOverflow:
      return lab == Lab::kLab67 ? "integer overflow: year + variant exceeds 65535"
                                : "integer overflow";
    case lab::kErrorRange:
      return "range check";
    case lab::kErrorDivisionByZero:
      return "division by zero";
    case lab::kErrorFloatOverflow:
      return "floating-point overflow";
    case lab::kErrorInvalidOperation:
      return "invalid floating-point operation";
    default:
      return "run-time error";
  }
}

void report_shortfall(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err) {
  const std::size_t need = plan.wanted;
  err << "labgen: "
      << (plan.with_roster ? std::to_string(need) + " students need a variant"
                           : "--count asked for " + std::to_string(need) + " variants")
      << ", but only " << outcome.taken
      << (plan.count_mode ? " variants of " + std::string(lab_info(plan.lab).program) + " in " +
                                std::to_string(plan.year)
                          : std::string(" of VARIANTS"))
      << (plan.unlike.empty() ? " are left" : " are unlike the files of --unlike")
      << "; nothing was written\n";
}

int report_written(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err) {
  const std::string_view program = lab_info(plan.lab).program;
  if (!outcome.left_out.empty()) {
    const bool many = outcome.left_out.size() > 1;
    err << "labgen: left out " << (many ? "variants " : "variant ")
        << describe_variants(outcome.left_out) << " of " << program << " in " << plan.year
        << ": " << (many ? "each writes" : "it writes") << " a file of --unlike\n";
  }
  for (const FailedRun& run : outcome.failed) {
    err << "labgen: " << (run.variants.size() > 1 ? "variants " : "variant ")
        << describe_variants(run.variants) << " of " << program << " in " << plan.year
        << " end with run-time error " << run.number << " (" << failure_cause(plan.lab, run.number)
        << "); no file was written for " << (run.variants.size() > 1 ? "them" : "it") << "\n";
  }
  return outcome.failed.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

void usage_error(std::ostream& err, const std::string& message) {
  err << "labgen: " << message << "\n" << tr("Try 'labgen --help' for more information.") << "\n";
}

int report(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err) {
  switch (outcome.end) {
    case BatchOutcome::End::kWritten:
      return report_written(plan, outcome, err);
    case BatchOutcome::End::kShortOfVariants:
      report_shortfall(plan, outcome, err);
      return kExitFailure;
    case BatchOutcome::End::kNameClash:
      usage_error(err, outcome.error);
      return kExitUsage;
    case BatchOutcome::End::kOutputError:
      err << "labgen: " << outcome.error << "; nothing of this batch was left half-written\n";
      return kExitFailure;
    case BatchOutcome::End::kInterrupted:
      err << "labgen: interrupted; the temporary files were removed\n";
      return kExitInterrupted;
  }
  return kExitFailure;
}

}  // namespace labgen
