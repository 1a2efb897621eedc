// Lab 1's answer key: the design's columns, each pair's correlation test, and whether the
// designed correlations show (lab1/key_fields.cpp). Read by labgen's key library alone.
#pragma once

#include <type_traits>

#include "common/key_fields.h"
#include "lab1/generator.h"

namespace lab {

const LabKey<Lab1Trace>& lab_key(std::type_identity<Lab1Trace>);

}  // namespace lab
