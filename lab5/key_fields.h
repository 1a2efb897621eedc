// Lab 5's answer key: the drawn design (active, idle and collinear factors), the least squares
// of the response on the five factors, the variance inflation factors, and whether every
// active factor shows (lab5/key_fields.cpp). Read by labgen's key library alone.
#pragma once

#include <type_traits>

#include "common/key_fields.h"
#include "lab5/generator.h"

namespace lab {

const LabKey<Lab5Trace>& lab_key(std::type_identity<Lab5Trace>);

}  // namespace lab
