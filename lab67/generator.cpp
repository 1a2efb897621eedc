#include "lab67/generator.h"

#include "common/checks.h"
#include "common/extended.h"
#include "common/float48.h"
#include "common/normal_deviate.h"

namespace lab {
namespace {

Float48 store(Extended x) { return Float48::from_extended(x); }

// r < 0.5 (strict) negates; r = 0.5 keeps the sign. The negation is exact.
Float48 sign_draw(RandomSource& source, Float48 v) {
  if (source.random_real() < 0.5L) return store(-v.to_extended());
  return v;
}

Extended cell(const Lab67Table& table, int row, int col) {
  return static_cast<Extended>(table.at(row, col));
}

// Column 1: 30 distinct integers drawn from x_low up to x_low + x_width, then sorted ascending.
// A candidate that repeats an earlier row is drawn again for the same row. All earlier rows are
// compared even after a match.
void fill_x_column(RandomSource& source, Lab67Table& table, Lab67Trace& trace) {
  const Float48 x_low = store((source.random_real() * 3.0L) + 2.0L);
  const Float48 x_width = store(x_low.to_extended() * ((source.random_real() * 22.0L) + 50.0L));
  for (std::uint16_t k = 1; k <= 30; ++k) {
    bool accepted;
    do {
      accepted = true;
      table.at(k, 1) =
          trunc_int32(x_low.to_extended() + (source.random_real() * x_width.to_extended()));
      for (std::uint16_t j = 1; j <= sub_u16(k, 1); ++j) {
        if (table.at(j, 1) == table.at(k, 1)) accepted = false;
      }
      if (!accepted) ++trace.rejected_candidates;
    } while (!accepted);
  }

  // Bubble sort of column 1, ascending, without an early exit.
  for (std::uint16_t j = 30; j >= 2; --j) {
    for (std::uint16_t k = 1; k <= sub_u16(j, 1); ++k) {
      const std::uint16_t next = add_u16(k, 1);
      if (table.at(k, 1) > table.at(next, 1)) {
        const std::int32_t swap = table.at(k, 1);
        table.at(k, 1) = table.at(next, 1);
        table.at(next, 1) = swap;
      }
    }
  }
}

// The response with noise proportional to x, in column p_col, shifted so that its least value
// is 10: 4 draws, then 30 deviates.
void fill_proportional_column(RandomSource& source, Lab67Table& table, std::uint16_t p_col,
                              Lab67Trace& trace) {
  std::int32_t p_min = 0;
  const Float48 p_noise_per_x = store((source.random_real() * 6.0L) + 2.0L);
  const Float48 p_intercept = store((source.random_real() * 1900.0L) + 1000.0L);
  const Float48 p_slope = sign_draw(source, store((source.random_real() * 1.6_ext) + 0.4_ext));
  for (int k = 1; k <= 30; ++k) {
    const Float48 scale = store(p_noise_per_x.to_extended() * cell(table, k, 1));
    const Float48 dev = normal_deviate(source, scale);
    std::int32_t& value = table.at(k, p_col);
    value = trunc_int32((p_intercept.to_extended() + (p_slope.to_extended() * cell(table, k, 1))) +
                        dev.to_extended());
    if (value < p_min) p_min = value;
  }
  for (int k = 1; k <= 30; ++k) {
    std::int32_t& value = table.at(k, p_col);
    value = add_i32(sub_i32(value, p_min), 10);
  }
  trace.p_noise_per_x = p_noise_per_x;
  trace.p_intercept = p_intercept;
  trace.p_slope = p_slope;
  trace.p_shift = 10 - std::int64_t{p_min};
}

// The response with autoregressive errors, in column ar_col: 6 draws, then 1 + 30 + 30
// deviates (30 errors to warm up). True when every value is positive.
bool fill_autoregressive_column(RandomSource& source, Lab67Table& table, std::uint16_t ar_col,
                                Lab67Trace& trace) {
  const Float48 ar_innovation_sd = store((source.random_real() * 15.0L) + 10.0L);
  bool positive = true;
  const Float48 ar_intercept = store((source.random_real() * 190.0L) + 100.0L);
  const Float48 ar_slope = sign_draw(source, store((source.random_real() * 1.6_ext) + 0.4_ext));
  const Float48 ar_coef = sign_draw(source, store((source.random_real() * 0.5L) + 0.3_ext));
  Float48 ar_error = normal_deviate(source, ar_innovation_sd);
  const auto next_error = [&] {
    const Extended carried = ar_coef.to_extended() * ar_error.to_extended();
    ar_error = store(carried + normal_deviate(source, ar_innovation_sd).to_extended());
  };
  for (int warm_up = 0; warm_up < 30; ++warm_up) next_error();
  for (int k = 1; k <= 30; ++k) {
    next_error();
    std::int32_t& value = table.at(k, ar_col);
    value =
        trunc_int32((ar_intercept.to_extended() + (ar_slope.to_extended() * cell(table, k, 1))) +
                    ar_error.to_extended());
    if (value <= 0) positive = false;
  }
  trace.ar_innovation_sd = ar_innovation_sd;
  trace.ar_intercept = ar_intercept;
  trace.ar_slope = ar_slope;
  trace.ar_coef = ar_coef;
  return positive;
}

}  // namespace

void generate_lab67_table(RandomSource& source, Lab67Table& table) {
  Lab67Trace trace;
  generate_lab67_table(source, table, trace);
}

void generate_lab67_table(RandomSource& source, Lab67Table& table, Lab67Trace& trace) {
  trace = Lab67Trace{};
  const std::uint16_t p_col = add_u16(source.random_below(2), 2);
  trace.p_col = p_col;
  const std::uint16_t ar_col = sub_u16(5, p_col);
  fill_x_column(source, table, trace);
  // Response stage: an attempt is accepted when every value of the autoregressive response is
  // positive; each draws 1102 numbers.
  bool accepted;
  do {
    ++trace.attempts;
    fill_proportional_column(source, table, p_col, trace);
    accepted = fill_autoregressive_column(source, table, ar_col, trace);
    check_fp();
  } while (!accepted);
}

}  // namespace lab
