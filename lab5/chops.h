// The chopped sums of products of lab5's columns, settled in doubles where that is certain.
//
// Each function returns what its Extended expression, written beside it, chops to. With
// kScreened, the expression is first formed in doubles, whose operations the processor does,
// and the chop of the Extended result is known without forming it whenever no integer lies
// within a bound of the double result that covers the rounding errors of both forms. Each form
// rounds every operation once, the double to 53 bits (an error of at most 2^-53 of the rounded
// value), Extended to 64 (2^-64); the sum of the magnitudes of the rounded values, times 2^-51,
// bounds both errors together about four times over. The operands are Float48 values, 32-bit
// integers and centred deviates, all exact in double, and a settled result lies below 2^30 in
// magnitude, where neither form can raise a fault: the Extended operations raise only inexact,
// which no result depends on, and the double ones no flag that the fault test reads. Anything
// else (an integer within the bound, as when a product is exact, or a large result) runs the
// Extended expression as written, which also ends the run as written (207).
//
// The generator screens where Extended is the software type; on the x87 the Extended
// operations cost no more than the screen, and it does not.
#pragma once

#include <cmath>
#include <cstdint>
#include <source_location>

#include "common/checks.h"
#include "common/extended.h"
#include "common/float48.h"
#include "common/normal_deviate.h"

namespace lab::lab5_detail {

inline constexpr bool kScreenedChops = kExtendedIsSoft;

struct SettledChop {
  bool settled;
  std::int32_t value;
};

// d chopped, when |d| < 2^30 and no integer lies within magnitudes * 2^-51 of d.
inline SettledChop settled_chop(double d, double magnitudes) {
  if (!(std::fabs(d) < 0x1p30)) return SettledChop{false, 0};
  const double nearest = (d + 0x1.8p52) - 0x1.8p52;  // to nearest, for |d| below 2^51
  if (std::fabs(d - nearest) <= magnitudes * 0x1p-51) return SettledChop{false, 0};
  return SettledChop{true, static_cast<std::int32_t>(d)};
}

// A centred deviate, sum / 2^32 - 6, exactly: its numerator lies below 2^36.
inline double deviate_double(std::uint64_t sum) {
  return static_cast<double>(static_cast<std::int64_t>(sum) - (std::int64_t{6} << 32)) * 0x1p-32;
}

// The Extended expressions, inlined where they always run; where the screen runs first and has
// settled nearly every call, called out of line (through `unsettled`), which keeps the
// screen's loops small.
#define LAB_CHOP_COLD [[gnu::noinline, gnu::cold]]
#define LAB_CHOP_SCREEN [[gnu::always_inline]] inline

template <class Expression>
LAB_CHOP_COLD std::int32_t unsettled(const Expression& expression) {
  return expression();
}

inline std::int32_t uniform_cell_expression(Float48 low, std::uint32_t k, Float48 width,
                                            std::source_location where) {
  return trunc_int32(low.to_extended() + (over_2_to_32(k) * width.to_extended()), where);
}
inline std::int32_t sloped_cell_expression(Float48 slope, std::int32_t x,
                                           std::source_location where) {
  return trunc_int32(slope.to_extended() * static_cast<Extended>(x), where);
}
inline std::int32_t noisy_cell_expression(std::uint64_t deviate_sum, Float48 scale, Float48 slope,
                                          std::int32_t x, std::source_location where) {
  return trunc_int32((centred_deviate(deviate_sum) * scale.to_extended()) +
                         (slope.to_extended() * static_cast<Extended>(x)),
                     where);
}
inline std::int32_t response_step_expression(std::int32_t value, Float48 coef, std::int32_t x,
                                             std::uint64_t deviate_sum, Float48 scale,
                                             std::source_location where) {
  const Extended partial =
      static_cast<Extended>(value) + (coef.to_extended() * static_cast<Extended>(x));
  return trunc_int32(partial + (centred_deviate(deviate_sum) * scale.to_extended()), where);
}

// A Float48 operand of a loop, with its value as a double formed once.
struct ChopOperand {
  ChopOperand() : ChopOperand(Float48()) {}
  explicit ChopOperand(Float48 v) : stored(v), value(v.to_double()) {}
  Float48 stored;
  double value;
};

// A uniform cell: trunc(low + (k / 2^32) * width), low and width positive.
template <bool kScreened>
LAB_CHOP_SCREEN std::int32_t chop_uniform_cell(
    const ChopOperand& low, std::uint32_t k, const ChopOperand& width,
    std::source_location where = std::source_location::current()) {
  if constexpr (kScreened) {
    const double product = (static_cast<double>(k) * 0x1p-32) * width.value;
    const double sum = low.value + product;
    const SettledChop chop = settled_chop(sum, std::fabs(product) + std::fabs(sum));
    if (chop.settled) [[likely]] {
      return chop.value;
    }
    return unsettled([&] { return uniform_cell_expression(low.stored, k, width.stored, where); });
  }
  return uniform_cell_expression(low.stored, k, width.stored, where);
}

// A noise-free cell: trunc(slope * x).
template <bool kScreened>
LAB_CHOP_SCREEN std::int32_t chop_sloped_cell(
    const ChopOperand& slope, std::int32_t x,
    std::source_location where = std::source_location::current()) {
  if constexpr (kScreened) {
    const double product = slope.value * x;
    const SettledChop chop = settled_chop(product, std::fabs(product));
    if (chop.settled) [[likely]] {
      return chop.value;
    }
    return unsettled([&] { return sloped_cell_expression(slope.stored, x, where); });
  }
  return sloped_cell_expression(slope.stored, x, where);
}

// A noisy cell: trunc((deviate * scale) + (slope * x)).
template <bool kScreened>
LAB_CHOP_SCREEN std::int32_t chop_noisy_cell(
    std::uint64_t deviate_sum, const ChopOperand& scale, const ChopOperand& slope, std::int32_t x,
    std::source_location where = std::source_location::current()) {
  if constexpr (kScreened) {
    const double noise = deviate_double(deviate_sum) * scale.value;
    const double sloped = slope.value * x;
    const double sum = noise + sloped;
    const SettledChop chop =
        settled_chop(sum, std::fabs(noise) + std::fabs(sloped) + std::fabs(sum));
    if (chop.settled) [[likely]] {
      return chop.value;
    }
    return unsettled(
        [&] { return noisy_cell_expression(deviate_sum, scale.stored, slope.stored, x, where); });
  }
  return noisy_cell_expression(deviate_sum, scale.stored, slope.stored, x, where);
}

// One factor's step of a response cell:
// trunc((value + (coef * x)) + (deviate * scale)), the inner sum rounded to 64 bits.
template <bool kScreened>
LAB_CHOP_SCREEN std::int32_t chop_response_step(
    std::int32_t value, const ChopOperand& coef, std::int32_t x, std::uint64_t deviate_sum,
    const ChopOperand& scale, std::source_location where = std::source_location::current()) {
  if constexpr (kScreened) {
    const double step = coef.value * x;
    const double partial = value + step;
    const double noise = deviate_double(deviate_sum) * scale.value;
    const double total = partial + noise;
    const SettledChop chop = settled_chop(
        total, std::fabs(step) + std::fabs(partial) + std::fabs(noise) + std::fabs(total));
    if (chop.settled) [[likely]] {
      return chop.value;
    }
    return unsettled([&] {
      return response_step_expression(value, coef.stored, x, deviate_sum, scale.stored, where);
    });
  }
  return response_step_expression(value, coef.stored, x, deviate_sum, scale.stored, where);
}

}  // namespace lab::lab5_detail
