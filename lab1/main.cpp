#include "common/run_frame.h"
#include "lab1/generator.h"

int main(int argc, char** argv) {
  static constexpr lab::RunProfile<lab::Lab1Table> kProfile{
      "Lab_1_", lab::PositioningRule::RepeatCalls, lab::RowPlan::StatementPerColumn,
      lab::generate_lab1_table};
  lab::answer_help_or_version(argc, argv, "lab1gen", kProfile.file_prefix);
  lab::run_frame(kProfile);
}
