/*
 * Pins the lab1 table generator to known tables and draw counts, and checks its attempts against a
 * plain transcription. run_variant drives whole runs through position_and_generate, while other
 * tests call build_correlated_column directly from a chosen stream state. That works because an
 * attempt depends only on its start state, source column, statistics and band, and uses a fixed
 * number of draws, so any attempt can be reached with RandomSource::advance. The remaining tests
 * cover the acceptance limits, the stored minimum, a source without spread, and properties that
 * finished tables must have.
 */
#include "lab1/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/checks.h"
#include "common/normal_deviate.h"
#include "common/run_frame.h"
#include "tests/extended_test_math.h"

namespace lab {
namespace {

using lab1_detail::Column;
using lab1_detail::ColumnStatistics;
using lab1_detail::CorrelatedColumn;
using lab1_detail::kAttemptDraws;
using lab1_detail::kRows;
using lab1_detail::kYBand;
using lab1_detail::kZBand;
using lab1_detail::TargetBand;

using Row = std::array<std::int64_t, 3>;

// Every element must be a whole number; its integer is returned.
std::int64_t whole(Extended v) {
  // The cast drops any fraction, so converting back and comparing reveals one. EXPECT is used
  // because ASSERT cannot return from a function with a result; the integer is returned even after
  // a mismatch.
  const auto i = static_cast<std::int64_t>(v);
  EXPECT_EQ(static_cast<Extended>(i), v) << "not a whole number";
  return i;
}

Row row(const Lab1Table& table, int i) {
  return {whole(table.at(i, 1)), whole(table.at(i, 2)), whole(table.at(i, 3))};
}

Column column(const Lab1Table& table, int col) {
  Column out{};
  // Table rows and columns count from 1, Column elements from 0.
  for (int i = 0; i < kRows; ++i) out[i] = static_cast<std::int32_t>(whole(table.at(i + 1, col)));
  return out;
}

// The table is the one left by the last call, while calls keeps a trace of each call in order. The
// draw counts cover the whole run, including draws made outside the generator calls.
struct Lab1Run {
  Lab1Table table;
  std::vector<Lab1Trace> calls;
  std::uint64_t real_draws = 0;
  std::uint64_t below_draws = 0;
};

Lab1Run run_variant(std::uint16_t variant, std::uint16_t year) {
  Lab1Run run;
  RandomSource source;
  position_and_generate(
      PositioningRule::RepeatCalls, variant, [=] { return year; }, source,
      [&] {
        Lab1Trace trace;
        generate_lab1_table(source, run.table, trace);
        run.calls.push_back(trace);
      });
  run.real_draws = source.real_draws();
  run.below_draws = source.below_draws();
  return run;
}

// Sticky floating-point flags left by other tests would end a generator call with a fault.
class Lab1Test : public ::testing::Test {
 protected:
  void SetUp() override { clear_fp_flags(); }
};

TEST_F(Lab1Test, VariantZeroInAnyYear) {
  for (const std::uint16_t year : {std::uint16_t{1999}, std::uint16_t{2026}}) {
    SCOPED_TRACE(year);
    const Lab1Run run = run_variant(0, year);
    ASSERT_EQ(run.calls.size(), 1u);
    const Lab1Trace& call = run.calls[0];
    EXPECT_EQ(call.col_x, 1);
    EXPECT_EQ(call.col_y, 3);
    EXPECT_EQ(call.col_z, 2);
    EXPECT_EQ(call.base.to_extended(), Extended{334.0L});
    EXPECT_EQ(call.y_attempts, 1u);
    EXPECT_EQ(call.z_attempts, 249u);
    // One draw each for x, y and the base, and one more because y first clashed with x.
    EXPECT_EQ(run.below_draws, 4u);
    // A call takes 31 real draws before its attempts, one for the spread and 30 for x, then 364
    // per attempt: 31 + 364 * (1 + 249) = 91031.
    EXPECT_EQ(run.real_draws, 91031u);
    // Rows are in table order, which here means x, z, y.
    EXPECT_EQ(row(run.table, 1), (Row{581, 2541, 938}));
    EXPECT_EQ(row(run.table, 2), (Row{1514, 22666, 3672}));
    EXPECT_EQ(row(run.table, 30), (Row{727, 9471, 2417}));
  }
}

TEST_F(Lab1Test, VariantFiveIn2026MakesFiveCalls) {
  const Lab1Run run = run_variant(5, 2026);
  ASSERT_EQ(run.calls.size(), 5u);
  const std::array<std::uint64_t, 5> z_attempts = {196, 100, 74, 26, 221};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(run.calls[i].y_attempts, 1u);
    EXPECT_EQ(run.calls[i].z_attempts, z_attempts[i]);
  }
  const Lab1Trace& last = run.calls[4];
  EXPECT_EQ(last.col_x, 1);
  EXPECT_EQ(last.col_y, 3);
  EXPECT_EQ(last.col_z, 2);
  EXPECT_EQ(last.base.to_extended(), Extended{446.0L});
  EXPECT_EQ(row(run.table, 1), (Row{1565, 9459, 1811}));
  EXPECT_EQ(row(run.table, 2), (Row{1616, 11095, 1737}));
  EXPECT_EQ(row(run.table, 30), (Row{945, 10702, 1361}));
  EXPECT_EQ(run.below_draws, 18u);
  // The five calls make 5 + 617 attempts, hence 5 * 31 + 364 * 622 = 226563 draws. The other 2026
  // are made outside the calls, while the stream is positioned.
  EXPECT_EQ(run.real_draws, 228589u);
}

// The attempts of variant 0 evaluated on their own, from the stream positions where the call
// reaches them: after 4 + 31 draws the first attempt at y, and 249 attempts of 364 draws later
// the accepted attempt at z.
TEST_F(Lab1Test, AttemptsAreFunctionsOfTheirStartState) {
  const Lab1Run run = run_variant(0, 2026);
  const Column x = column(run.table, 1);
  const ColumnStatistics x_statistics = lab1_detail::column_statistics(x);

  const std::uint32_t y_start = RandomSource::advance(0, 35);
  const CorrelatedColumn y = lab1_detail::build_correlated_column(y_start, x, x_statistics, kYBand);
  // The tolerance is half a unit of the fourth decimal given. The target correlation only sets the
  // size of the noise, so the correlation reached, 0.9009, differs from the target 0.8582.
  EXPECT_NEAR(static_cast<double>(y.slope.to_extended()), 2.5917, 5e-5);
  EXPECT_NEAR(static_cast<double>(y.target_r), 0.8582, 5e-5);
  EXPECT_NEAR(static_cast<double>(y.correlation), 0.9009, 5e-5);
  // A positive least noisy value goes into the shift all the same: y's least is 938, row 1.
  EXPECT_NEAR(static_cast<double>(y.noisy_min.to_extended()), 446.3, 0.05);
  EXPECT_EQ(y.values, column(run.table, 3));
  // The shift adds the least noisy value once more: 2 * 446.3 = 892.6, and the remaining 45 or so
  // is the random part, which lies between 10 and 110.
  EXPECT_EQ(*std::min_element(y.values.begin(), y.values.end()), 938);
  EXPECT_EQ(y.values[0], 938);

  // One y attempt and 248 rejected z attempts come before the accepted one.
  const std::uint32_t z_start = RandomSource::advance(y_start, kAttemptDraws * (1 + 248));
  const CorrelatedColumn z =
      lab1_detail::build_correlated_column(z_start, y.values, y.statistics, kZBand);
  EXPECT_EQ(z.values, column(run.table, 2));
  EXPECT_TRUE(lab1_detail::z_in_band(z.correlation));
  EXPECT_TRUE(lab1_detail::z_independent_enough(
      lab1_detail::sample_correlation(x, x_statistics, z.values, z.statistics)));
  // The call's last draw is the shift of that attempt.
  EXPECT_EQ(RandomSource::advance(z_start, kAttemptDraws), RandomSource::advance(0, 91035));
}

// One attempt transcribed step by step: every column held in Extended and every draw taken in
// turn from one stream, each deviate through its Float48 store.
struct ModelAttempt {
  // The fields after the correlation exist for comparison: intermediate values that show where a
  // mismatch begins, and the final state and draw count that prove the attempt's fixed length.
  std::array<Extended, kRows> values;
  Extended correlation;
  Float48 slope;
  Extended target_r;
  Float48 noisy_min;
  std::uint32_t end_state;
  std::uint64_t draws;
};

// Variance is the mean square less the squared mean, over 30 rather than 29. The tests compare
// results for exact equality, so the order of operations must stay as it is: regrouping can change
// the last bit.
ColumnStatistics model_statistics(const std::array<Extended, kRows>& t) {
  Extended sum = 0.0L;
  Extended sum_sq = 0.0L;
  for (int i = 0; i < kRows; ++i) {
    sum = sum + t[i];
    sum_sq = sum_sq + (t[i] * t[i]);
  }
  const Extended mean = sum / 30.0L;
  return {mean, (sum_sq / 30.0L) - (mean * mean)};
}

// Draws are taken in a fixed order: slope, sign, target correlation, 12 for each of 30 deviates,
// then the shift, which makes 364. Moving or skipping one changes every value after it. Each
// Float48 store rounds to 40 bits, so the stores are part of the result as well.
ModelAttempt model_attempt(std::uint32_t start, const Column& source, TargetBand band) {
  RandomSource draws(start);
  std::array<Extended, kRows> s{};
  for (int i = 0; i < kRows; ++i) s[i] = source[i];
  const ColumnStatistics s_stats = model_statistics(s);
  ModelAttempt m{};
  std::array<Extended, kRows>& t = m.values;

  m.slope = Float48::from_extended((draws.random_real() * 4.6_ext) + 0.4_ext);
  // The sign draw is made whatever the slope, which keeps the draw count constant.
  if (draws.random_real() < 0.5L) m.slope = Float48::from_extended(-m.slope.to_extended());
  m.target_r = (draws.random_real() * band.width) + band.low;
  // The target takes the slope's sign, since a falling line gives a negative correlation.
  if (m.slope.to_extended() < 0.0L) m.target_r = -m.target_r;
  for (int i = 0; i < kRows; ++i) t[i] = m.slope.to_extended() * s[i];
  const ColumnStatistics scaled = model_statistics(t);
  const Extended q = m.slope.to_extended() / m.target_r;
  // For slope b, source variance V and target r, the noise variance is (b / r)^2 * V - b^2 * V.
  // With b = 2, V = 100 and r = 0.8 that is 625 - 400 = 225, a deviation of 15. The subtracted
  // term is measured on the scaled column instead of being computed from V.
  Float48 noise_sd = Float48::from_extended((q * q) * s_stats.variance);
  noise_sd = Float48::from_extended(noise_sd.to_extended() - scaled.variance);
  noise_sd = Float48::from_extended(test::sqrt(noise_sd.to_extended()));
  for (int i = 0; i < kRows; ++i) {
    t[i] = (normal_deviate(draws).to_extended() * noise_sd.to_extended()) + t[i];
  }
  Float48 col_min = Float48::from_extended(t[0]);
  for (int i = 1; i < kRows; ++i) {
    // Each element is compared with the already rounded minimum, not with the exact element it
    // came from.
    if (t[i] < col_min.to_extended()) col_min = Float48::from_extended(t[i]);
  }
  // Kept before the sign is dropped, so that the test can compare it and count negative minima.
  m.noisy_min = col_min;
  if (col_min.to_extended() < 0.0L) col_min = Float48::from_extended(-col_min.to_extended());
  // A least value of -50 and a draw of 0.5 give a shift of 60 + 50 = 110, which lifts that element
  // to 60.
  const Float48 shift =
      Float48::from_extended(((draws.random_real() * 100.0L) + 10.0L) + col_min.to_extended());
  for (int i = 0; i < kRows; ++i) t[i] = test::trunc(shift.to_extended() + t[i]);
  const ColumnStatistics t_stats = model_statistics(t);
  Extended cross = 0.0L;
  for (int i = 0; i < kRows; ++i) cross = cross + (s[i] * t[i]);
  // Covariance over the root of the product of both variances; two separate roots would round
  // differently.
  m.correlation = ((cross / 30.0L) - (s_stats.mean * t_stats.mean)) /
                  test::sqrt(s_stats.variance * t_stats.variance);
  m.end_state = draws.state();
  m.draws = draws.real_draws();
  return m;
}

// Both source columns of each stage, from many stream positions, against the transcription.
TEST_F(Lab1Test, AttemptMatchesTheStepByStepModel) {
  const Lab1Run run = run_variant(0, 2026);
  struct Stage {
    const char* name;
    Column source;
    TargetBand band;
  };
  const std::array<Stage, 2> stages = {{
      {"y from x", column(run.table, 1), kYBand},
      {"z from y", column(run.table, 3), kZBand},
  }};
  int negative_slopes = 0;
  int negative_minima = 0;
  for (const Stage& stage : stages) {
    const ColumnStatistics statistics = lab1_detail::column_statistics(stage.source);
    for (std::uint32_t k = 0; k < 200; ++k) {
      // The product wraps modulo 2^32, which scatters the starts over the state range: k = 0, 1, 2
      // give 12345, 2654448106 and 1013916571.
      const std::uint32_t start = k * 2654435761u + 12345u;
      SCOPED_TRACE(testing::Message() << stage.name << ", start " << start);
      const CorrelatedColumn got =
          lab1_detail::build_correlated_column(start, stage.source, statistics, stage.band);
      const ModelAttempt want = model_attempt(start, stage.source, stage.band);
      // The model must itself use 364 draws and end where advance says; otherwise matching values
      // would not prove that the generator may skip ahead by that count.
      ASSERT_EQ(want.draws, static_cast<std::uint64_t>(kAttemptDraws));
      ASSERT_EQ(want.end_state, RandomSource::advance(start, kAttemptDraws));
      ASSERT_EQ(got.slope.bytes(), want.slope.bytes());
      ASSERT_EQ(got.target_r, want.target_r);
      ASSERT_EQ(got.noisy_min.bytes(), want.noisy_min.bytes());
      for (int i = 0; i < kRows; ++i) ASSERT_EQ(got.values[i], want.values[i]) << "row " << i + 1;
      ASSERT_EQ(got.correlation, want.correlation);
      negative_slopes += got.slope.to_extended() < 0.0L;
      negative_minima += got.noisy_min.to_extended() < 0.0L;
    }
  }
  // The sample covers both signs of the slope and of the least noisy value.
  EXPECT_GT(negative_slopes, 50);
  EXPECT_LT(negative_slopes, 350);
  EXPECT_GT(negative_minima, 10);
}

TEST_F(Lab1Test, AcceptanceTestsAtTheirConstants) {
  // Moves one unit in the last place of the 64-bit significand, the smallest change a limit can
  // notice. Upward from -0.6 means toward zero, hence into the band.
  const auto above = [](Extended v) { return test::nextafter(v, 2.0L); };
  const auto below = [](Extended v) { return test::nextafter(v, -2.0L); };
  struct Case {
    const char* name;
    bool (*test)(Extended);
    Extended r;
    bool accepted;
  };
  // The y limit and both ends of the z band are exclusive, so a correlation equal to one is
  // rejected; the 0.3 limit between x and z is inclusive.
  const std::array<Case, 16> cases = {{
      {"r_xy = 0.7", lab1_detail::y_accepted, 0.7_ext, false},
      {"r_xy = -0.7", lab1_detail::y_accepted, -0.7_ext, false},
      {"r_xy just above 0.7", lab1_detail::y_accepted, above(0.7_ext), true},
      {"r_xy just below -0.7", lab1_detail::y_accepted, below(-0.7_ext), true},
      {"r_yz = 0.4", lab1_detail::z_in_band, 0.4_ext, false},
      {"r_yz = -0.6", lab1_detail::z_in_band, -0.6_ext, false},
      {"r_yz = 0.6", lab1_detail::z_in_band, 0.6_ext, false},
      {"r_yz just above 0.4", lab1_detail::z_in_band, above(0.4_ext), true},
      {"r_yz just below 0.6", lab1_detail::z_in_band, below(0.6_ext), true},
      {"r_yz just above -0.6", lab1_detail::z_in_band, above(-0.6_ext), true},
      {"r_yz = 0.5", lab1_detail::z_in_band, 0.5L, true},
      {"r_xz = 0.3", lab1_detail::z_independent_enough, 0.3_ext, true},
      {"r_xz = -0.3", lab1_detail::z_independent_enough, -0.3_ext, true},
      {"r_xz just above 0.3", lab1_detail::z_independent_enough, above(0.3_ext), false},
      {"r_xz just below -0.3", lab1_detail::z_independent_enough, below(-0.3_ext), false},
      {"r_xz = 0", lab1_detail::z_independent_enough, 0.0L, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.test(c.r), c.accepted);
  }
}

// 1 + 2^-40 is a tie that the store rounds up to 1 + 2^-39; -(1 + 2^-40) rounds to
// -(1 + 2^-39), below the exact value.
TEST_F(Lab1Test, MinimumIsDecidedAgainstTheStoredValue) {
  const Extended tie = 1.0L + 0x1p-40L;
  // The tie is stored as 1 + 2^-39, so this larger element still counts as less than the stored
  // minimum. It replaces it and rounds to the same 1 + 2^-39.
  const Extended between = 1.0L + 0x1p-40L + 0x1p-44L;  // above the tie, below its stored value
  struct Case {
    const char* name;
    std::array<Extended, 3> leading;  // rows 1 to 3; rows 4 to 30 hold 5
    Extended expected;
  };
  const std::array<Case, 5> cases = {{
      {"least in row 1", {1.0L, 2.0L, 3.0L}, 1.0L},
      {"equal elements", {2.0L, 2.0L, 2.0L}, 2.0L},
      {"least in the last row considered", {4.0L, 3.0L, -7.25L}, -7.25L},
      {"an element between the least and its stored value", {tie, between, 3.0L}, 1.0L + 0x1p-39L},
      {"negative tie rounds away from zero", {-tie, -1.0L, 3.0L}, -(1.0L + 0x1p-39L)},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Float48 least = lab1_detail::stored_minimum(
        [&](int i) { return i < 3 ? c.leading[static_cast<std::size_t>(i)] : 5.0L; });
    EXPECT_EQ(least.to_extended(), c.expected);
  }
}

// A source column without spread leaves nothing to correlate: the run ends with 207 (a negative
// square-root argument, or 0 / 0 in the correlation).
TEST_F(Lab1Test, ConstantSourceColumnIsAnInvalidOperation) {
  Column flat{};
  flat.fill(1234);
  const ColumnStatistics statistics = lab1_detail::column_statistics(flat);
  // The zero is exact: the mean is 1234 and the mean square 1522756, which is 1234 squared, with
  // no rounding on the way.
  EXPECT_EQ(statistics.variance, Extended{0.0L});
  for (const std::uint32_t start : {0u, 77u, 4000000000u}) {
    SCOPED_TRACE(start);
    clear_fp_flags();
    try {
      lab1_detail::build_correlated_column(start, flat, statistics, kYBand);
      // An invalid operation such as 0 / 0 may only set a sticky flag; check_fp turns it into the
      // RunFailure caught below.
      check_fp();
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number, kErrorInvalidOperation);
    }
  }
  // The last failure can leave flags set, which would reach later tests in the same process.
  clear_fp_flags();
}

// Calls from one stream position after another: what every finished table must show.
TEST_F(Lab1Test, TableInvariantsOverManyCalls) {
  RandomSource source(987654321u);
  bool roles_seen[4][4] = {};
  for (int call = 0; call < 60; ++call) {
    SCOPED_TRACE(call);
    Lab1Table table;
    Lab1Trace trace;
    // The source's counters run on across calls, so a call's own draws are a difference.
    const std::uint64_t real_before = source.real_draws();
    const std::uint64_t below_before = source.below_draws();
    generate_lab1_table(source, table, trace);
    ASSERT_EQ(source.real_draws() - real_before,
              31 + kAttemptDraws * (trace.y_attempts + trace.z_attempts));
    ASSERT_GE(source.below_draws() - below_before, 3u);  // x, y, base; y again on a clash
    ASSERT_GE(trace.y_attempts, 1u);
    ASSERT_GE(trace.z_attempts, 1u);

    ASSERT_NE(trace.col_x, trace.col_y);
    // Distinct x and y columns from 1 to 3 leave 6 - x - y for z: 1 and 3 leave 2.
    ASSERT_EQ(trace.col_x + trace.col_y + trace.col_z, 6);
    ASSERT_NE(trace.col_z, trace.col_x);
    roles_seen[trace.col_x][trace.col_y] = true;

    const Extended base = trace.base.to_extended();
    ASSERT_GE(base, Extended{300.0L});
    ASSERT_LE(base, Extended{470.0L});
    const Column x = column(table, trace.col_x);
    const Column y = column(table, trace.col_y);
    const Column z = column(table, trace.col_z);
    for (int i = 0; i < kRows; ++i) {
      ASSERT_GE(x[i], base);
      ASSERT_LT(x[i], Extended{6.0L} * base);  // below base + spread, and spread below 5 * base
      // The largest base is 470 and the spread stays below 5 * 470 = 2350, so x is below 2820
      // before truncation.
      ASSERT_LE(x[i], 2819);
      ASSERT_GT(y[i], 0);
      ASSERT_GT(z[i], 0);
    }
    const ColumnStatistics xs = lab1_detail::column_statistics(x);
    const ColumnStatistics ys = lab1_detail::column_statistics(y);
    const ColumnStatistics zs = lab1_detail::column_statistics(z);
    // Acceptance is checked again on the finished whole numbers, the same values the attempts were
    // judged by, so a column written to the wrong place would show here.
    ASSERT_TRUE(lab1_detail::y_accepted(lab1_detail::sample_correlation(x, xs, y, ys)));
    ASSERT_TRUE(lab1_detail::z_in_band(lab1_detail::sample_correlation(y, ys, z, zs)));
    ASSERT_TRUE(lab1_detail::z_independent_enough(lab1_detail::sample_correlation(x, xs, z, zs)));
  }
  int assignments = 0;
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) assignments += roles_seen[a][b];
  }
  // Three columns for x times two left for y; z then has no choice.
  EXPECT_EQ(assignments, 6);
}

}  // namespace
}  // namespace lab
