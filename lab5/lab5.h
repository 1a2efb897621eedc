// Lab 5, a response on five factors with one collinear: everything the programs, labgen and the
// page need of it.
#pragma once

#include "common/lab_descriptor.h"
#include "lab5/generator.h"

namespace lab {

inline constexpr LabDescriptor<Lab5Table, Lab5Trace> kLab5{
    "lab5",
    "lab5gen",
    {"Lab_5_", PositioningRule::FirstCallThenRepeat, RowPlan::StatementPerColumn,
     generate_lab5_table},
    generate_lab5_table};

}  // namespace lab
