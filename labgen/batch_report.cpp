/*
 * Puts the end of a batch into words on an error stream and into an exit status. report() chooses
 * by outcome.end: a written batch goes on to report_written(), which names left-out variants and
 * failed runs, a shortage goes to shortfall_message(), and the other ends print a fixed sentence
 * or the error text that the outcome carries. No state is kept here, so a message depends only on
 * the plan and the outcome passed in.
 */
#include "labgen/batch_report.h"

#include "labgen/app.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

// The result stands in brackets after the number in report_written(), so a number without its own
// case still gets a general phrase.
std::string failure_cause(Lab lab, int number) {
  switch (number) {
    // Only the rule that adds year and variant can blame their sum: year 2026 with variant 63510
    // makes 65536, one too many.
    case lab::kErrorIntegerOverflow:
      return lab_info(lab).rule == lab::PositioningRule::SkipYearPlusVariant
                 ? tr("integer overflow: year + variant exceeds 65535")
                 : tr("integer overflow");
    case lab::kErrorRange: return tr("range check");
    case lab::kErrorDivisionByZero: return tr("division by zero");
    case lab::kErrorFloatOverflow: return tr("floating-point overflow");
    case lab::kErrorInvalidOperation: return tr("invalid floating-point operation");
    default: return tr("run-time error");
  }
}

}  // namespace

// Builds the two halves separately, since each has its own count and so its own singular or
// plural.
std::string shortfall_message(const BatchPlan& plan, std::size_t taken) {
  const std::size_t need = plan.wanted;
  // need goes in twice: first to choose the singular or plural form, then as the value of {1}.
  const std::string wanted =
      plan.with_roster
          ? tr_n("{1} student needs a variant", "{1} students need a variant", need, need)
          : tr_n("--count asked for {1} variant", "--count asked for {1} variants", need, need);
  const std::string_view program = lab_info(plan.lab).program;
  std::string found;
  // The cases cross two questions: whether the variants came from --count or from a list, and
  // whether --unlike narrowed them. In count mode with 5 wanted, 1 taken and no --unlike, the end
  // reads "only 1 variant of lab1gen in 2026 is left".
  if (plan.count_mode && plan.unlike.empty()) {
    found = tr_n("only {1} variant of {2} in {3} is left",
                 "only {1} variants of {2} in {3} are left", taken, taken, program, plan.year);
  } else if (plan.count_mode) {
    found = tr_n("only {1} variant of {2} in {3} is unlike the files of --unlike",
                 "only {1} variants of {2} in {3} are unlike the files of --unlike", taken, taken,
                 program, plan.year);
  } else if (plan.unlike.empty()) {
    found = tr_n("only {1} of VARIANTS is left", "only {1} of VARIANTS are left", taken, taken);
  } else {
    found = tr_n("only {1} of VARIANTS is unlike the files of --unlike",
                 "only {1} of VARIANTS are unlike the files of --unlike", taken, taken);
  }
  return tr("{1}, but {2}; nothing was written", wanted, found);
}

std::string left_out_message(const BatchPlan& plan, const VariantSet& left_out) {
  const std::string_view program = lab_info(plan.lab).program;
  const std::string variants = describe_variants_for_user(left_out);
  // The size of the set decides the wording, not the look of its text: "1-3" is one range but
  // three variants.
  return left_out.size() == 1
             ? tr("left out variant {1} of {2} in {3}: it writes a file of --unlike", variants,
                  program, plan.year)
             : tr("left out variants {1} of {2} in {3}: each writes a file of --unlike", variants,
                  program, plan.year);
}

namespace {

int report_written(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err) {
  const std::string_view program = lab_info(plan.lab).program;
  if (!outcome.left_out.empty())
    err << "labgen: " << left_out_message(plan, outcome.left_out) << "\n";
  // The variants of one FailedRun share a line, a number and a cause.
  for (const FailedRun& run : outcome.failed) {
    const std::string variants = describe_variants_for_user(run.variants);
    const std::string cause = failure_cause(plan.lab, run.number);
    err << "labgen: "
        << (run.variants.size() == 1
                ? tr("variant {1} of {2} in {3} ends with run-time error {4} ({5}); no file was "
                     "written for it",
                     variants, program, plan.year, run.number, cause)
                : tr("variants {1} of {2} in {3} end with run-time error {4} ({5}); no file was "
                     "written for them",
                     variants, program, plan.year, run.number, cause))
        << "\n";
  }
  // Variants left out for --unlike do not count as a failure; a single failed run does, even when
  // other files were written.
  return outcome.failed.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

void usage_error(std::ostream& err, const std::string& message) {
  err << "labgen: " << message << "\n" << tr("Try 'labgen --help' for more information.") << "\n";
}

int report(const BatchPlan& plan, const BatchOutcome& outcome, std::ostream& err) {
  switch (outcome.end) {
    case BatchOutcome::End::kWritten: return report_written(plan, outcome, err);
    case BatchOutcome::End::kShortOfVariants:
      err << "labgen: " << shortfall_message(plan, outcome.taken) << "\n";
      return kExitFailure;
    // A name clash counts as wrong usage, so it gets the --help hint and a status of its own.
    case BatchOutcome::End::kNameClash: usage_error(err, outcome.error); return kExitUsage;
    case BatchOutcome::End::kOutputError:
      err << "labgen: " << tr("{1}; nothing of this batch was left half-written", outcome.error)
          << "\n";
      return kExitFailure;
    case BatchOutcome::End::kFolderRefused:
      err << "labgen: " << tr("{1}; nothing was written", outcome.error) << "\n";
      return kExitFailure;
    case BatchOutcome::End::kInterrupted:
      err << "labgen: " << tr("interrupted; the temporary files were removed") << "\n";
      return kExitInterrupted;
  }
  // Every case above returns, so only a value of end that has no case gets here, and it counts as
  // a failure.
  return kExitFailure;
}

}  // namespace labgen
