#include "lab5/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <set>

#include "common/run_frame.h"
#include "tests/extended_test_math.h"

namespace lab {
namespace {

using Row = std::array<std::int32_t, 6>;

Row row(const Lab5Table& table, int i) {
  Row out{};
  for (int c = 1; c <= 6; ++c) out[static_cast<std::size_t>(c - 1)] = table.at(i, c);
  return out;
}

std::int64_t column_sum(const Lab5Table& table, int c) {
  std::int64_t sum = 0;
  for (int i = 1; i <= 50; ++i) sum += table.at(i, c);
  return sum;
}

std::int32_t column_min(const Lab5Table& table, int c) {
  std::int32_t least = table.at(1, c);
  for (int i = 2; i <= 50; ++i) least = std::min(least, table.at(i, c));
  return least;
}

// A Float48 holds 40 significant bits, so it converts to double exactly.
double value(Float48 v) { return static_cast<double>(v.to_extended()); }

// Sticky floating-point flags left by other tests would end a generator call with a fault.
class Lab5Test : public ::testing::Test {
 protected:
  void SetUp() override { clear_fp_flags(); }
};

// A non-negative integer rounded to 40 significant bits by its 41st bit (ties away from zero).
std::int64_t round_to_40_bits(std::int64_t v) {
  const int bits = 64 - __builtin_clzll(static_cast<unsigned long long>(v | 1));
  if (bits <= 40) return v;
  const int dropped = bits - 40;
  const std::int64_t kept = (v >> dropped) + ((v >> (dropped - 1)) & 1);
  return kept << dropped;
}

// Running sums against exact integer sums rounded after every row. The sums of squares of cells
// above 148,000 pass 2^40 and round; held in Extended from row to row they would not.
TEST_F(Lab5Test, ColumnMomentsRoundTheRunningSums) {
  struct Case {
    const char* name;
    std::int32_t first, step;
    bool sum_of_squares_rounds;
  };
  const std::array<Case, 3> cases = {{
      {"uniform column", 6199, -123, false},
      {"negative first pass", -12397, 501, false},
      {"large shifted cells", 313001, -1001, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Float48 mean;
    Float48 variance;
    ColumnMoments moments(mean, variance);
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    bool rounded = false;
    for (int i = 0; i < 50; ++i) {
      const std::int32_t cell = c.first + i * c.step;
      moments.add(cell);
      sum += cell;  // below 2^40 in magnitude: exact
      const std::int64_t exact = squares + std::int64_t{cell} * cell;
      squares = round_to_40_bits(exact);
      rounded |= squares != exact;
      ASSERT_EQ(moments.running_sum().to_extended(), static_cast<Extended>(sum)) << "row " << i + 1;
      ASSERT_EQ(moments.running_squares().to_extended(), static_cast<Extended>(squares))
          << "row " << i + 1;
    }
    EXPECT_EQ(rounded, c.sum_of_squares_rounds);
    moments.finish();
    const Float48 want_mean = Float48::from_extended(static_cast<Extended>(sum) / 50.0L);
    EXPECT_EQ(mean, want_mean);
    EXPECT_EQ(variance,
              Float48::from_extended((static_cast<Extended>(squares) / 50.0L) -
                                     (want_mean.to_extended() * want_mean.to_extended())));
  }
}

// The first call of every run, from state 0: the whole table of variant 0.
class Lab5FirstCall : public Lab5Test {
 protected:
  void SetUp() override {
    Lab5Test::SetUp();
    generate_lab5_table(source_, table_, trace_);
  }
  RandomSource source_;
  Lab5Table table_;
  Lab5Trace trace_;
};

TEST_F(Lab5FirstCall, RolesAndUniformColumns) {
  EXPECT_EQ(trace_.idle_count, 1);
  EXPECT_EQ(trace_.factor_order, (std::array<std::uint8_t, 4>{1, 5, 2, 4}));
  EXPECT_EQ(trace_.redrawn_factors, 1);  // the second 2
  EXPECT_EQ(trace_.collinear_factor, 3);
  for (const auto& [factor, low] :
       {std::pair{1, 70}, std::pair{5, 139}, std::pair{2, 151}, std::pair{4, 190}}) {
    SCOPED_TRACE(factor);
    EXPECT_EQ(trace_.column_low[static_cast<std::size_t>(factor)], Float48::from_int32(low));
    EXPECT_GE(column_min(table_, factor), low);
  }
  EXPECT_EQ(column_sum(table_, 1), 51632);
  EXPECT_NEAR(value(trace_.column_mean[1]), 51632.0 / 50, 1e-9);
  EXPECT_NEAR(value(trace_.column_variance[1]), 272110.43, 0.005);
}

TEST_F(Lab5FirstCall, CollinearAttempts) {
  struct Expected {
    double slope, target, noise_scale;
    std::int32_t least;
    std::uint16_t shift_draw;
    std::int32_t shift;
    double correlation;
  };
  const std::array<Expected, 2> expected = {{
      {0.742047, 0.644090, 221.409, -32, 25, 67, 0.87538},
      {-1.956494, -0.776199, 2361.27, -7365, 64, 7439, -0.54227},
  }};
  ASSERT_EQ(trace_.attempts, 2);
  for (std::size_t a = 0; a < expected.size(); ++a) {
    SCOPED_TRACE(a + 1);
    const Lab5Attempt& got = trace_.attempt[a];
    const Expected& want = expected[a];
    EXPECT_TRUE(got.noise_positive);
    EXPECT_EQ(got.real_draws, 603u);
    EXPECT_EQ(got.below_draws, 1u);
    EXPECT_NEAR(value(got.slope), want.slope, 5e-7);
    EXPECT_NEAR(value(got.target), want.target, 5e-7);
    EXPECT_NEAR(value(got.noise_scale), want.noise_scale, 0.005);
    EXPECT_EQ(got.least_value, want.least);
    EXPECT_EQ(got.shift_draw, want.shift_draw);
    EXPECT_EQ(got.shift, Float48::from_int32(want.shift));
    EXPECT_NEAR(value(got.correlation), want.correlation, 5e-6);
  }
  // Attempt 1 from the cell 1695 of column 1, without noise.
  EXPECT_EQ(table_.at(1, 1), 1695);
  EXPECT_EQ(trace_.attempt[0].first_pass_row1, 1257);
  EXPECT_NEAR(value(trace_.attempt[0].noise_variance), 49021.9, 0.05);
  // A negative least value is made positive and then shifted to random_below(100) + 10.
  EXPECT_EQ(table_.at(1, 3), 2309);
  EXPECT_EQ(table_.at(50, 3), 74);
  EXPECT_EQ(column_min(table_, 3), 74);
  EXPECT_EQ(trace_.column_low[3], Float48::from_int32(7365));
  EXPECT_EQ(trace_.real_draws_to_collinear, 1410u);
  EXPECT_EQ(trace_.below_draws_to_collinear, 12u);
}

TEST_F(Lab5FirstCall, Response) {
  EXPECT_NEAR(value(trace_.coef[1]), -6.141532, 5e-7);
  EXPECT_NEAR(value(trace_.coef[5]), -1.790295, 5e-7);
  EXPECT_NEAR(value(trace_.coef[2]), 3.235380, 5e-7);
  EXPECT_NEAR(value(trace_.noise_scale), 8.490887, 5e-7);
  // Chopped toward zero after every factor: -10419.71 gives -10419.
  EXPECT_EQ(trace_.response_row1_steps, (std::array<std::int32_t, 3>{-10419, -14745, -1960}));
  EXPECT_NEAR(value(trace_.response_row1_deviates[0]), -1.155579, 5e-7);
  EXPECT_NEAR(value(trace_.response_row1_deviates[1]), -0.347878, 5e-7);
  EXPECT_NEAR(value(trace_.response_row1_deviates[2]), -0.932526, 5e-7);
  EXPECT_EQ(trace_.response_least, -11633);
  EXPECT_EQ(trace_.response_shift_draw, 72);
  EXPECT_EQ(trace_.coef[0], Float48::from_int32(11715));
  EXPECT_EQ(trace_.column_low[6], Float48::from_int32(11633));
  EXPECT_EQ(table_.at(23, 6), 82);
  EXPECT_EQ(column_min(table_, 6), 82);
}

TEST_F(Lab5FirstCall, WholeTable) {
  EXPECT_EQ(source_.real_draws(), 3217u);
  EXPECT_EQ(source_.below_draws(), 13u);
  EXPECT_EQ(source_.state(), 3110799722u);
  EXPECT_EQ(row(table_, 1), (Row{1695, 3954, 2309, 3601, 2415, 9755}));
  EXPECT_EQ(row(table_, 2), (Row{1794, 1592, 7588, 2840, 1197, 3714}));
  EXPECT_EQ(row(table_, 50), (Row{1455, 3451, 74, 2260, 3779, 7161}));
  const std::array<std::int64_t, 6> sums = {51632, 117883, 271393, 147929, 98452, 473729};
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(column_sum(table_, c), sums[static_cast<std::size_t>(c - 1)]);
  }
}

// A whole run as lab5gen makes it, with the trace and draw counts of its last call.
struct Lab5Run {
  Lab5Table table;
  Lab5Trace trace;
  std::uint64_t real_draws = 0;  // of the last call
  std::uint64_t below_draws = 0;
  std::uint32_t end_state = 0;
};

Lab5Run run_variant(std::uint16_t variant, std::uint16_t year) {
  Lab5Run run;
  RandomSource source;
  try {
    position_and_generate(
        PositioningRule::FirstCallThenRepeat, variant, [=] { return year; }, source,
        [&] {
          const std::uint64_t real = source.real_draws();
          const std::uint64_t below = source.below_draws();
          generate_lab5_table(source, run.table, run.trace);
          run.real_draws = source.real_draws() - real;
          run.below_draws = source.below_draws() - below;
        });
  } catch (const RunFailure& failure) {
    ADD_FAILURE() << "the run ended with run-time error " << failure.number;
  }
  run.end_state = source.state();
  return run;
}

class Lab5Runs : public Lab5Test {};

TEST_F(Lab5Runs, VariantOneIn2026) {
  const Lab5Run run = run_variant(1, 2026);
  // State 3110799722 after the first call, then 2026 draws discarded.
  EXPECT_EQ(run.trace.start_state, RandomSource::advance(3110799722u, 2026));
  EXPECT_EQ(run.trace.start_state, 2473441528u);
  EXPECT_EQ(run.trace.idle_count, 2);
  EXPECT_EQ(run.trace.factor_order, (std::array<std::uint8_t, 4>{5, 2, 3, 1}));
  EXPECT_EQ(run.trace.redrawn_factors, 3);  // 3, 5 and 3 again before 1
  EXPECT_EQ(run.trace.collinear_factor, 4);
  EXPECT_EQ(run.real_draws, 2615u);
  EXPECT_EQ(run.below_draws, 15u);
  EXPECT_EQ(row(run.table, 1), (Row{3584, 1931, 671, 3438, 458, 9189}));
  EXPECT_EQ(row(run.table, 50), (Row{2056, 2880, 788, 3644, 1312, 10190}));
}

// Cells of the collinear column above 46340 have squares beyond 2^31; in 32 bits they would
// wrap and the correlations below would come out differently.
TEST_F(Lab5Runs, Variant96In2026SquaresBeyond32Bits) {
  const Lab5Run run = run_variant(96, 2026);
  EXPECT_EQ(run.trace.factor_order[0], 2);
  EXPECT_EQ(run.trace.collinear_factor, 1);
  ASSERT_EQ(run.trace.attempts, 3);
  EXPECT_EQ(run.trace.attempt[0].largest_cell, 52451);
  EXPECT_GT(std::int64_t{52451} * 52451, std::int64_t{1} << 31);
  const std::array<double, 3> correlations = {0.2588, 0.3827, 0.5108};
  for (std::size_t a = 0; a < correlations.size(); ++a) {
    SCOPED_TRACE(a + 1);
    EXPECT_TRUE(run.trace.attempt[a].noise_positive);
    EXPECT_NEAR(value(run.trace.attempt[a].correlation), correlations[a], 5e-5);
  }
  EXPECT_EQ(row(run.table, 1), (Row{6320, 4820, 79, 986, 2673, 857}));
}

// The overload without a trace is the one the program runs: same draws, same table.
TEST_F(Lab5Runs, PlainCallsMatchTracedCalls) {
  RandomSource plain;
  RandomSource traced;
  Lab5Table plain_table;
  Lab5Table traced_table;
  Lab5Trace trace;
  for (int call = 0; call < 50; ++call) {
    SCOPED_TRACE(call);
    generate_lab5_table(plain, plain_table);
    generate_lab5_table(traced, traced_table, trace);
    ASSERT_EQ(plain.state(), traced.state());
    ASSERT_EQ(plain_table, traced_table);
  }
}

// Over a stretch of consecutive calls, every draw is accounted for: stage 1 against a direct
// replay of its rule, each attempt of the collinear column by whether its noise variance was
// positive, and the whole call by the sum of its stages.
TEST_F(Lab5Runs, DrawAccounting) {
  RandomSource source;
  Lab5Table table;
  Lab5Trace trace;
  int idle_two = 0;
  int redrawn = 0;
  int silent_attempts = 0;
  int noisy_rejected = 0;
  for (int call = 0; call < 300; ++call) {
    SCOPED_TRACE(call);
    const std::uint64_t real_before = source.real_draws();
    const std::uint64_t below_before = source.below_draws();
    generate_lab5_table(source, table, trace);
    const std::uint64_t real = source.real_draws() - real_before;
    const std::uint64_t below = source.below_draws() - below_before;

    // Stage 1 replayed: a repeated number is drawn again and costs one draw.
    RandomSource replay(trace.start_state);
    const int idle = replay.random_below(2) + 1;
    std::set<int> drawn;
    std::array<std::uint8_t, 4> order{};
    int repeats = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int factor;
      while (!drawn.insert(factor = replay.random_below(5) + 1).second) ++repeats;
      order[j] = static_cast<std::uint8_t>(factor);
    }
    ASSERT_EQ(trace.idle_count, idle);
    ASSERT_EQ(trace.factor_order, order);
    ASSERT_EQ(trace.redrawn_factors, repeats);
    ASSERT_EQ(trace.collinear_factor, 15 - order[0] - order[1] - order[2] - order[3]);
    ASSERT_EQ(drawn.count(trace.collinear_factor), 0u);
    idle_two += idle == 2;
    redrawn += repeats;

    const int active = 4 - idle;
    std::uint64_t collinear_real = 0;
    std::uint64_t positive = 0;
    ASSERT_GE(trace.attempts, 1);
    if (trace.attempts > Lab5Trace::kRecordedAttempts) continue;  // not all attempts recorded
    for (int a = 0; a < trace.attempts; ++a) {
      SCOPED_TRACE(a + 1);
      const Lab5Attempt& attempt = trace.attempt[static_cast<std::size_t>(a)];
      ASSERT_EQ(attempt.noise_positive, value(attempt.noise_variance) > 0);
      ASSERT_EQ(attempt.real_draws, attempt.noise_positive ? 603u : 3u);
      ASSERT_EQ(attempt.below_draws, attempt.noise_positive ? 1u : 0u);
      if (a + 1 < trace.attempts) {
        const std::uint32_t next = trace.attempt[static_cast<std::size_t>(a + 1)].start_state;
        ASSERT_EQ(next, RandomSource::advance(attempt.start_state,
                                              attempt.real_draws + attempt.below_draws));
      }
      collinear_real += attempt.real_draws;
      positive += attempt.noise_positive;
      silent_attempts += !attempt.noise_positive;
      noisy_rejected += attempt.noise_positive && a + 1 < trace.attempts;
    }
    const Lab5Attempt& last = trace.attempt[static_cast<std::size_t>(trace.attempts - 1)];
    ASSERT_TRUE(last.noise_positive);
    ASSERT_GT(test::fabs(last.correlation.to_extended()), Extended{0.5L});
    ASSERT_LT(test::fabs(last.correlation.to_extended()), 0.8_ext);

    ASSERT_EQ(trace.real_draws_to_collinear, 4u * 51u + collinear_real);
    ASSERT_EQ(trace.below_draws_to_collinear,
              1u + 4u + static_cast<unsigned>(repeats) + 4u + positive);
    ASSERT_EQ(real, trace.real_draws_to_collinear + 2u * active + 1u + 600u * active);
    ASSERT_EQ(below, trace.below_draws_to_collinear + 1u);
    for (int c = 1; c <= 6; ++c) ASSERT_GE(column_min(table, c), 10) << "column " << c;
  }
  // The stretch reaches the paths that matter.
  EXPECT_GT(idle_two, 0);
  EXPECT_GT(redrawn, 0);
  EXPECT_GT(silent_attempts, 0);
  EXPECT_GT(noisy_rejected, 0);
}

// The two shifts differ for a least value above 0: the collinear column adds it to the shift
// (so its least cell becomes twice that value plus the draw plus 10), the response does not.
TEST_F(Lab5Runs, ShiftRules) {
  RandomSource source;
  Lab5Table table;
  Lab5Trace trace;
  int collinear_non_negative = 0;
  int response_positive = 0;
  for (int call = 0; call < 300; ++call) {
    SCOPED_TRACE(call);
    generate_lab5_table(source, table, trace);
    const int recorded = std::min(trace.attempts, Lab5Trace::kRecordedAttempts);
    for (int a = 0; a < recorded; ++a) {
      const Lab5Attempt& attempt = trace.attempt[static_cast<std::size_t>(a)];
      if (!attempt.noise_positive) continue;
      SCOPED_TRACE(a + 1);
      const std::int32_t least = attempt.least_value;
      ASSERT_EQ(attempt.shift,
                Float48::from_int32(attempt.shift_draw + 10 + (least < 0 ? -least : least)));
      collinear_non_negative += least >= 0;
    }
    if (trace.attempts <= Lab5Trace::kRecordedAttempts) {
      const Lab5Attempt& last = trace.attempt[static_cast<std::size_t>(trace.attempts - 1)];
      const std::int32_t least = last.least_value;
      ASSERT_EQ(column_min(table, trace.collinear_factor),
                (least < 0 ? 0 : 2 * least) + last.shift_draw + 10);
    }
    const std::int32_t least = trace.response_least;
    ASSERT_EQ(trace.coef[0],
              Float48::from_int32(trace.response_shift_draw + 10 + (least > 0 ? 0 : -least)));
    ASSERT_EQ(column_min(table, 6), (least > 0 ? least : 0) + trace.response_shift_draw + 10);
    response_positive += least > 0;
  }
  EXPECT_GT(collinear_non_negative, 0);
  EXPECT_GT(response_positive, 0);
}

}  // namespace
}  // namespace lab
