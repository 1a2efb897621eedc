// Extended: the 80-bit double-extended real in which every real expression is evaluated.
//
// Layout (10 bytes): bits 0..63 significand with an explicit integer bit, bits 64..78 exponent
// with bias 16383, bit 79 sign. Each arithmetic operation rounds once to 64 significant bits,
// to nearest, ties to even. Everything that depends on how Extended is implemented stays
// behind this header.
//
// Two implementations, chosen when the program is built:
//   - the x87 unit's `long double`, where the compiler's long double is that format (x86 with
//     g++, clang or MinGW): the hardware does the arithmetic;
//   - SoftExtended (common/soft_extended.h) everywhere else (aarch64, WebAssembly, compilers
//     whose long double is double or binary128), and on x86 too when the build defines
//     LAB_SOFT_EXTENDED (CMake option of that name), so that both run on one machine.
// They give the same bits and the same fault flags for every operation the programs use.
// The choice is made here, once; each backend's header (common/extended_x87.h,
// common/extended_soft.h) gives the same names: the type and its primitive operations, the
// fault flags of its operations, the chop to a 32-bit integer, and the form in which a Float48
// holds its value.
//
// Constants: a decimal constant that is not exact in binary takes the suffix _ext
// (0.4_ext), which rounds the decimal digits once, directly to Extended, whatever the
// compiler's long double; exact constants may keep the L suffix (0.5L, 30.0L, 0x1p-32L).
#pragma once

#include <cfloat>

#include "common/decimal_extended.h"
#include "common/soft_extended.h"

#if !defined(LAB_SOFT_EXTENDED) && defined(__x86_64__) && LDBL_MANT_DIG == 64 && \
    LDBL_MAX_EXP == 16384
#include "common/extended_x87.h"
#else
#include "common/extended_soft.h"
#endif

namespace lab {

// 0.4_ext: the Extended value nearest to the decimal, rounded once from its digits.
template <char... kChars>
consteval Extended operator""_ext() {
  constexpr char kText[] = {kChars..., '\0'};
  constexpr soft::DecimalValue kValue = soft::parse_decimal(kText);
  static_assert(kValue.valid, "not a decimal constant inside the Extended range");
  return extended_from_bits(kValue.bits);
}

}  // namespace lab
