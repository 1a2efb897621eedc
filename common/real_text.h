// The text form of an Extended value with field width 1 and 0 decimals.
//
// The value is first reduced to 18 significant decimal digits in Extended arithmetic and only
// then rounded to whole units on those digits, half away from zero. Integral values below 10^18
// give their plain decimal text: 1234 -> "1234", -0 -> "-0". Others follow the reduction:
// 2.5 -> "3", -0.3 -> "-0", 0.5 - 2^-64 -> "1", 10^36 -> " 1.00000000000000000E+0036".
#pragma once

#include <string>

#include "common/extended.h"
#include "common/text_stream.h"

namespace lab {

std::string extended_text(Extended value);

void write_extended(TextStream& stream, Extended value);

}  // namespace lab
