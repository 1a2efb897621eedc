// Labs 6 and 7's answer key: the drawn design of both responses, each response's line and its
// tests of heteroscedasticity and autocorrelation, and whether the designed effects show
// (lab67/key_fields.cpp). Read by labgen's key library alone.
#pragma once

#include <type_traits>

#include "common/key_fields.h"
#include "lab67/generator.h"

namespace lab {

const LabKey<Lab67Trace>& lab_key(std::type_identity<Lab67Trace>);

}  // namespace lab
