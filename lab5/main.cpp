#include "common/run_frame.h"
#include "lab5/generator.h"

int main(int argc, char** argv) {
  static constexpr lab::RunProfile<lab::Lab5Table> kProfile{
      "Lab_5_", lab::PositioningRule::FirstCallThenRepeat, lab::RowPlan::StatementPerColumn,
      lab::generate_lab5_table};
  lab::answer_help_or_version(argc, argv, "lab5gen", kProfile.file_prefix);
  lab::run_frame(kProfile);
}
