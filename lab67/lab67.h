// Labs 6 and 7, two responses on x, one heteroscedastic and one autocorrelated: everything the
// programs, labgen and the page need of them.
#pragma once

#include "common/lab_descriptor.h"
#include "lab67/generator.h"
#include "lab67/key_fields.h"

namespace lab {

inline constexpr LabDescriptor<Lab67Table, Lab67Trace> kLab67{
    "lab67",
    "lab67gen",
    {"X", "Y1", "Y2"},
    {"Lab_6-7", PositioningRule::SkipYearPlusVariant, RowPlan::StatementPerRow,
     generate_lab67_table},
    generate_lab67_table};

}  // namespace lab
