#include "common/run_frame.h"
#include "lab1/generator.h"

int main() {
  static constexpr lab::RunProfile<lab::Lab1Table> kProfile{
      "Lab_1_", lab::PositioningRule::RepeatCalls, lab::RowPlan::StatementPerColumn,
      lab::generate_lab1_table};
  lab::run_frame(kProfile);
}
