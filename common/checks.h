// Checked integer arithmetic, range checks and the checked real-to-integer conversions.
//
// Every failed check ends the run through run_error: 201 for a value outside its range, 215 for
// an integer overflow, 207 for an invalid floating-point operation. Floating-point faults of
// plain Extended arithmetic (207 invalid, 200 division by zero, 205 overflow) are detected by
// check_fp from the status flags, which start-up leaves masked: a generator calls it before
// any result of a computation can be seen outside (after each attempt of a rejection loop and
// at the end of each call), and every conversion below calls it before it fails on a value
// that only an earlier fault can have produced.
#pragma once

#include <cstdint>
#include <source_location>

#include "common/extended.h"
#include "common/failure.h"
#include "common/fpu.h"

namespace lab {

struct RangeBounds {
  std::int32_t min;
  std::int32_t max;
};

inline constexpr RangeBounds kByteRange{0, 255};
inline constexpr RangeBounds kVariantRange{0, 65535};

// Returns value unchanged when min <= value <= max; otherwise ends the run with 201.
inline std::int32_t check_range(std::int64_t value, RangeBounds bounds,
                                std::source_location where = std::source_location::current()) {
  if (value < bounds.min || value > bounds.max) run_error(kErrorRange, where);
  return static_cast<std::int32_t>(value);
}

// Unsigned 16-bit addition and subtraction; a carry or borrow ends the run with 215.
inline std::uint16_t add_u16(std::uint16_t a, std::uint16_t b,
                             std::source_location where = std::source_location::current()) {
  const unsigned sum = unsigned{a} + b;
  if (sum > 0xFFFF) run_error(kErrorIntegerOverflow, where);
  return static_cast<std::uint16_t>(sum);
}
inline std::uint16_t sub_u16(std::uint16_t a, std::uint16_t b,
                             std::source_location where = std::source_location::current()) {
  if (b > a) run_error(kErrorIntegerOverflow, where);
  return static_cast<std::uint16_t>(a - b);
}

// Signed 16-bit addition and subtraction; a result outside -32768..32767 ends the run with 215.
inline std::int16_t add_i16(std::int16_t a, std::int16_t b,
                            std::source_location where = std::source_location::current()) {
  const int sum = int{a} + b;
  if (sum < -32768 || sum > 32767) run_error(kErrorIntegerOverflow, where);
  return static_cast<std::int16_t>(sum);
}
inline std::int16_t sub_i16(std::int16_t a, std::int16_t b,
                            std::source_location where = std::source_location::current()) {
  const int difference = int{a} - b;
  if (difference < -32768 || difference > 32767) run_error(kErrorIntegerOverflow, where);
  return static_cast<std::int16_t>(difference);
}

// Signed 32-bit addition, subtraction and product; an exact result outside the signed 32-bit
// range ends the run with 215.
inline std::int32_t add_i32(std::int32_t a, std::int32_t b,
                            std::source_location where = std::source_location::current()) {
  std::int32_t result;
  if (__builtin_add_overflow(a, b, &result)) run_error(kErrorIntegerOverflow, where);
  return result;
}
inline std::int32_t sub_i32(std::int32_t a, std::int32_t b,
                            std::source_location where = std::source_location::current()) {
  std::int32_t result;
  if (__builtin_sub_overflow(a, b, &result)) run_error(kErrorIntegerOverflow, where);
  return result;
}
inline std::int32_t mul_i32(std::int32_t a, std::int32_t b,
                            std::source_location where = std::source_location::current()) {
  std::int32_t result;
  if (__builtin_mul_overflow(a, b, &result)) run_error(kErrorIntegerOverflow, where);
  return result;
}

// Ends the run if a floating-point fault is pending on this thread: 207 (invalid) before 200
// (division by zero) before 205 (overflow). Underflow and inexact results are not faults.
inline void check_fp(std::source_location where = std::source_location::current()) {
  const int raised = raised_fp_faults();
  if (raised == 0) return;
  clear_fp_flags();
  if (raised & kFaultInvalid) run_error(kErrorInvalidOperation, where);
  if (raised & kFaultDivideByZero) run_error(kErrorDivisionByZero, where);
  run_error(kErrorFloatOverflow, where);
}

namespace checks_detail {
// trunc_int32 of the values that the backend's common path (chop_int32_inside) leaves.
[[gnu::noinline]] inline std::int32_t trunc_int32_rest(Extended x, std::source_location where) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) [[unlikely]] {
    check_fp(where);
    run_error(kErrorInvalidOperation, where);
  }
  return chop_int32(x);
}
}  // namespace checks_detail

// Chops toward zero: trunc_int32(-2.5L) -> -2, trunc_int32(2147483647.99L) -> 2147483647.
// A chopped value outside the signed 32-bit range (2147483648.0 already) ends the run with 207.
// Inlined into every caller, which the generators chop most of their values with.
[[gnu::always_inline]] inline std::int32_t trunc_int32(
    Extended x, std::source_location where = std::source_location::current()) {
  std::int32_t chopped;
  if (chop_int32_inside(x, chopped)) [[likely]]
    return chopped;
  return checks_detail::trunc_int32_rest(x, where);
}

// The square root rounded once to 64 bits; the root of -0 is -0. A negative argument ends the
// run with 207.
inline Extended sqrt_extended(Extended x,
                              std::source_location where = std::source_location::current()) {
  if (!(x >= 0.0L)) [[unlikely]] {
    check_fp(where);
    run_error(kErrorInvalidOperation, where);
  }
  return sqrt_rounded(x);
}

}  // namespace lab
