// The generator of lab67gen: 30 rows of a sorted distinct x and two straight-line responses.
//
// Column 1 holds 30 distinct integers in ascending order (2 to 364). Column p_col (2 or 3,
// drawn) holds a response whose normal noise grows in proportion to x, shifted so that its
// least value is at least 10; the other column a response with first-order autoregressive
// errors down the rows, all positive (the whole response stage is redrawn until they are).
#pragma once

#include <cstdint>

#include "common/float48.h"
#include "common/random_source.h"
#include "common/table.h"

namespace lab {

using Lab67Table = Table<std::int32_t, 30, 3>;

// What one call did, for tests and tools.
struct Lab67Trace {
  std::uint16_t p_col = 0;
  int rejected_candidates = 0;  // repeats of column 1 drawn again
  int attempts = 0;             // attempts of the response stage, the accepted one included
  // The design of the accepted attempt.
  Float48 p_noise_per_x;
  Float48 p_intercept;
  Float48 p_slope;
  std::int64_t p_shift = 0;  // added to every value of p_col: 10 - min(0, least chopped value)
  Float48 ar_innovation_sd;
  Float48 ar_intercept;
  Float48 ar_slope;
  Float48 ar_coef;
};

// Fills all 90 cells; a call makes 33 + (rejected candidates) + 1102 * (attempts) draws.
void generate_lab67_table(RandomSource& source, Lab67Table& table);
void generate_lab67_table(RandomSource& source, Lab67Table& table, Lab67Trace& trace);

}  // namespace lab
