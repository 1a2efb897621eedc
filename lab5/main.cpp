#include "common/run_frame.h"
#include "lab5/generator.h"

int main() {
  static constexpr lab::RunProfile<lab::Lab5Table> kProfile{
      "Lab_5_", lab::PositioningRule::FirstCallThenRepeat, lab::RowPlan::StatementPerColumn,
      lab::generate_lab5_table};
  lab::run_frame(kProfile);
}
