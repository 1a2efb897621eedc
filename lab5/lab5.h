// Lab 5, a response on five factors with one collinear: everything the programs, labgen and the
// page need of it.
#pragma once

#include "common/lab_descriptor.h"
#include "lab5/generator.h"
#include "lab5/key_fields.h"

namespace lab {

inline constexpr LabDescriptor<Lab5Table, Lab5Trace> kLab5{
    "lab5",
    "lab5gen",
    {"X1", "X2", "X3", "X4", "X5", "Y"},
    {"Lab_5_", PositioningRule::FirstCallThenRepeat, RowPlan::StatementPerColumn,
     generate_lab5_table},
    generate_lab5_table};

}  // namespace lab
