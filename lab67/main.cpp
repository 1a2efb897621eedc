#include "common/run_frame.h"
#include "lab67/generator.h"

int main(int argc, char** argv) {
  static constexpr lab::RunProfile<lab::Lab67Table> kProfile{
      "Lab_6-7", lab::PositioningRule::SkipYearPlusVariant, lab::RowPlan::StatementPerRow,
      lab::generate_lab67_table};
  lab::answer_help_or_version(argc, argv, "lab67gen", kProfile.file_prefix);
  lab::run_frame(kProfile);
}
