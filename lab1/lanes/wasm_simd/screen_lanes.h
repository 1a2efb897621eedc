// The screen's loops over the rows in WebAssembly's 128-bit vectors, for the build of the page
// (the plain loops of lanes/portable/ leave much of this to scalar code there). The same
// integer steps and the same double roundings as the plain loops, so the same values.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

#include "common/normal_deviate.h"
#include "common/random_source.h"
#include "lab1/lanes/column_sums_tail.h"
#include "lab1/screen.h"

namespace lab::lab1_detail::lanes {

// As the plain attempt_deviates: sixteen lanes at a time are drawn side by side, four to a
// vector, their states and sums held in the engine's registers from one draw to the next.
[[gnu::always_inline]] inline void attempt_deviates(std::uint32_t state, double* deviate) {
  constexpr int kWidth = 4;  // lanes in a vector
  constexpr int kGroup = 4;  // vectors drawn side by side
  static_assert(kDeviateLanes % (kWidth * kGroup) == 0);
  const v128_t multiplier = wasm_u32x4_splat(RandomSource::kMultiplier);
  const v128_t increment = wasm_u32x4_splat(RandomSource::kIncrement);
  const v128_t start = wasm_u32x4_splat(state);
  const v128_t low_bits = wasm_u32x4_splat(0xFFFFu);
  const v128_t upper_scale = wasm_f64x2_splat(0x1p-16);
  const v128_t lower_scale = wasm_f64x2_splat(0x1p-32);
  for (int base = 0; base < kDeviateLanes; base += kWidth * kGroup) {
    v128_t lane[kGroup];
    v128_t upper[kGroup];
    v128_t lower[kGroup];
    for (int k = 0; k < kGroup; ++k) {
      const int first = base + (k * kWidth);
      lane[k] = wasm_i32x4_add(wasm_i32x4_mul(wasm_v128_load(&kDeviateLaneStarts.a[first]), start),
                               wasm_v128_load(&kDeviateLaneStarts.c[first]));
      upper[k] = wasm_i32x4_splat(0);
      lower[k] = wasm_i32x4_splat(0);
    }
    for (int draw = 0; draw < 12; ++draw) {
      for (int k = 0; k < kGroup; ++k) {
        lane[k] = wasm_i32x4_add(wasm_i32x4_mul(lane[k], multiplier), increment);
        upper[k] = wasm_i32x4_add(upper[k], wasm_i32x4_shr(lane[k], 16));
        lower[k] = wasm_i32x4_add(lower[k], wasm_v128_and(lane[k], low_bits));
      }
    }
    for (int k = 0; k < kGroup; ++k) {
      const int first = base + (k * kWidth);
      const v128_t upper_high = wasm_i32x4_shuffle(upper[k], upper[k], 2, 3, 2, 3);
      const v128_t lower_high = wasm_i32x4_shuffle(lower[k], lower[k], 2, 3, 2, 3);
      const v128_t low_half =
          wasm_f64x2_add(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(upper[k]), upper_scale),
                         wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(lower[k]), lower_scale));
      const v128_t high_half =
          wasm_f64x2_add(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(upper_high), upper_scale),
                         wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(lower_high), lower_scale));
      wasm_v128_store(&deviate[first], low_half);
      wasm_v128_store(&deviate[first + 2], high_half);
    }
  }
}

// As the plain chop_elements: two elements at a time, chopped to whole doubles and to 32-bit
// numbers in vectors (the plain loop converts one element at a time here).
[[gnu::always_inline]] inline int chop_elements(double shift, const double* noisy, double tolerance,
                                                Column& values) {
  static_assert(kRows % 2 == 0);
  const v128_t shift_v = wasm_f64x2_splat(shift);
  const v128_t tolerance_v = wasm_f64x2_splat(tolerance);
  const v128_t one = wasm_f64x2_splat(1.0);
  v128_t unknown_v = wasm_i64x2_splat(0);
  for (int i = 0; i < kRows; i += 2) {
    const v128_t value = wasm_f64x2_add(shift_v, wasm_v128_load(&noisy[i]));
    const v128_t below = wasm_f64x2_sub(value, wasm_f64x2_trunc(value));
    unknown_v = wasm_v128_or(unknown_v,
                             wasm_v128_or(wasm_f64x2_le(below, tolerance_v),
                                          wasm_f64x2_le(wasm_f64x2_sub(one, below), tolerance_v)));
    wasm_v128_store64_lane(&values[static_cast<std::size_t>(i)],
                           wasm_i32x4_trunc_sat_f64x2_zero(value), 0);
  }
  return wasm_v128_any_true(unknown_v) ? 1 : 0;
}

// As the plain column_sums: four products at a time, each 32 by 32 to 64 bits in one step
// (the plain loop is left with full 64-bit multiplications here); the sum fits 32 bits.
[[gnu::always_inline]] inline void column_sums(const Column& source, const Column& other,
                                               ScreenedColumn& out) {
  v128_t sum_v = wasm_i32x4_splat(0);
  v128_t sum_sq_v = wasm_i64x2_splat(0);
  v128_t cross_source_v = wasm_i64x2_splat(0);
  v128_t cross_other_v = wasm_i64x2_splat(0);
  std::size_t i = 0;
  for (; i + 4 <= kRows; i += 4) {
    const v128_t whole = wasm_v128_load(&out.values[i]);
    const v128_t s = wasm_v128_load(&source[i]);
    const v128_t o = wasm_v128_load(&other[i]);
    sum_v = wasm_i32x4_add(sum_v, whole);
    sum_sq_v = wasm_i64x2_add(sum_sq_v, wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, whole),
                                                       wasm_i64x2_extmul_high_i32x4(whole, whole)));
    cross_source_v =
        wasm_i64x2_add(cross_source_v, wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, s),
                                                      wasm_i64x2_extmul_high_i32x4(whole, s)));
    cross_other_v =
        wasm_i64x2_add(cross_other_v, wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, o),
                                                     wasm_i64x2_extmul_high_i32x4(whole, o)));
  }
  ColumnSums sums;
  sums.sum = std::int64_t{wasm_i32x4_extract_lane(sum_v, 0)} + wasm_i32x4_extract_lane(sum_v, 1) +
             wasm_i32x4_extract_lane(sum_v, 2) + wasm_i32x4_extract_lane(sum_v, 3);
  sums.sum_sq = wasm_i64x2_extract_lane(sum_sq_v, 0) + wasm_i64x2_extract_lane(sum_sq_v, 1);
  sums.cross_source =
      wasm_i64x2_extract_lane(cross_source_v, 0) + wasm_i64x2_extract_lane(cross_source_v, 1);
  sums.cross_other =
      wasm_i64x2_extract_lane(cross_other_v, 0) + wasm_i64x2_extract_lane(cross_other_v, 1);
  finish_column_sums(source, other, i, sums, out);
}

}  // namespace lab::lab1_detail::lanes
