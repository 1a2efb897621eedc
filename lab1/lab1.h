// Lab 1, three correlated columns: everything the programs, labgen and the page need of it.
#pragma once

#include "common/lab_descriptor.h"
#include "lab1/generator.h"
#include "lab1/key_fields.h"

namespace lab {

inline constexpr LabDescriptor<Lab1Table, Lab1Trace> kLab1{
    "lab1",
    "lab1gen",
    {"V1", "V2", "V3"},
    {"Lab_1_", PositioningRule::RepeatCalls, RowPlan::StatementPerColumn, generate_lab1_table},
    generate_lab1_table};

}  // namespace lab
