#include "lab1/screen.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/attempt_runner.h"
#include "common/checks.h"
#include "common/float48.h"
#include "lab1/generator.h"

namespace lab {
namespace {

using lab1_detail::Column;
using lab1_detail::ColumnStatistics;
using lab1_detail::CorrelatedColumn;
using lab1_detail::Interval;
using lab1_detail::kAttemptDraws;
using lab1_detail::kRows;
using lab1_detail::kYBand;
using lab1_detail::kZBand;
using lab1_detail::ScreenColumn;
using lab1_detail::ScreenedColumn;

// A stage as the generator runs it: its source column and, for z, the x column.
struct Stage {
  std::string name;
  Column source;
  Column x;
  bool is_z;
};

// What the exact attempt from `start` does: accepted or not, and whether it raised a fault.
struct ExactOutcome {
  CorrelatedColumn column;
  Extended r_xz = 0.0L;
  bool accepted = false;
  bool faulted = false;
};

ExactOutcome exact_attempt(const Stage& stage, std::uint32_t start) {
  clear_fp_flags();
  ExactOutcome out;
  const ColumnStatistics source_statistics = lab1_detail::column_statistics(stage.source);
  out.column = lab1_detail::build_correlated_column(start, stage.source, source_statistics,
                                                    stage.is_z ? kZBand : kYBand);
  if (stage.is_z) {
    out.r_xz = lab1_detail::sample_correlation(stage.x, lab1_detail::column_statistics(stage.x),
                                               out.column.values, out.column.statistics);
    out.accepted = lab1_detail::z_in_band(out.column.correlation) &&
                   lab1_detail::z_independent_enough(out.r_xz);
  } else {
    out.accepted = lab1_detail::y_accepted(out.column.correlation);
  }
  out.faulted = raised_fp_faults() != 0;
  clear_fp_flags();
  return out;
}

bool screened_out(const Stage& stage, std::uint32_t start) {
  const ScreenColumn source = lab1_detail::screen_column(stage.source);
  if (!stage.is_z) {
    return lab1_detail::y_screened_out(start, source, lab1_detail::screen_band(kYBand));
  }
  return lab1_detail::z_screened_out(start, source, lab1_detail::screen_column(stage.x),
                                     lab1_detail::screen_band(kZBand));
}

bool inside(Extended value, const Interval& interval) {
  return static_cast<Extended>(interval.low) <= value &&
         value <= static_cast<Extended>(interval.high);
}

// The stages of a few real calls, from the stream positions where those calls start.
std::vector<Stage> real_stages() {
  std::vector<Stage> stages;
  for (const std::uint32_t state : {0u, 2026u, 0xBEEFu, 123456789u, 4000000000u}) {
    RandomSource source(state);
    Lab1Table table;
    Lab1Trace trace;
    generate_lab1_table(source, table, trace);
    Column x{};
    Column y{};
    for (int i = 0; i < kRows; ++i) {
      x[i] = static_cast<std::int32_t>(table.at(i + 1, trace.col_x));
      y[i] = static_cast<std::int32_t>(table.at(i + 1, trace.col_y));
    }
    stages.push_back({"y after state " + std::to_string(state), x, x, false});
    stages.push_back({"z after state " + std::to_string(state), y, x, true});
  }
  return stages;
}

// Every screened-out attempt is one the exact attempt rejects without a fault; every column the
// screen claims to know is the exact column, and its correlation intervals hold the exact
// correlations. The screen also settles nearly every rejection, which is what it is for.
TEST(Lab1Screen, AgreesWithTheExactAttemptOnRealStages) {
  constexpr int kAttempts = 20000;
  for (const Stage& stage : real_stages()) {
    SCOPED_TRACE(stage.name);
    const ScreenColumn source = lab1_detail::screen_column(stage.source);
    const ScreenColumn x = lab1_detail::screen_column(stage.x);
    ASSERT_TRUE(source.usable);
    int rejected = 0;
    int screened = 0;
    int accepted = 0;
    std::uint32_t start = 0x5EED0000u ^ static_cast<std::uint32_t>(stage.source[0]);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      start = RandomSource::advance(start, kAttemptDraws);
      const ExactOutcome exact = exact_attempt(stage, start);
      ASSERT_FALSE(exact.faulted);
      ScreenedColumn column;
      if (lab1_detail::screen_column_values(
              start, source, x, lab1_detail::screen_band(stage.is_z ? kZBand : kYBand), column)) {
        ASSERT_EQ(column.values, exact.column.values) << "attempt " << attempt;
        Interval r;
        ASSERT_TRUE(lab1_detail::correlation_interval(source, column.cross_source, column, r));
        ASSERT_TRUE(inside(exact.column.correlation, r)) << "attempt " << attempt;
        if (stage.is_z) {
          ASSERT_TRUE(lab1_detail::correlation_interval(x, column.cross_other, column, r));
          ASSERT_TRUE(inside(exact.r_xz, r)) << "attempt " << attempt;
        }
      }
      const bool out = screened_out(stage, start);
      if (out) {
        ASSERT_FALSE(exact.accepted) << "attempt " << attempt;
      }
      accepted += exact.accepted ? 1 : 0;
      rejected += exact.accepted ? 0 : 1;
      screened += out ? 1 : 0;
    }
    EXPECT_GE(screened, rejected * 0.97) << accepted << " accepted";
  }
  clear_fp_flags();
}

// Each build of the screen for a vector unit that this processor has (the one picked at
// start-up among them) gives the baseline build's answer, column and sums on every attempt.
TEST(Lab1Screen, EveryVectorBuildAgreesWithTheBaseline) {
  using processor::VectorUnit;
  for (const VectorUnit unit : {VectorUnit::kAvx2, VectorUnit::kX86_64_V4}) {
    if (!processor::vector_unit_available(unit)) continue;
    for (const Stage& stage : real_stages()) {
      SCOPED_TRACE(stage.name + ", vector unit " + std::to_string(static_cast<int>(unit)));
      const ScreenColumn source = lab1_detail::screen_column(stage.source);
      const ScreenColumn x = lab1_detail::screen_column(stage.x);
      const auto band = lab1_detail::screen_band(stage.is_z ? kZBand : kYBand);
      std::uint32_t start = 0xC0DE0000u ^ static_cast<std::uint32_t>(stage.source[0]);
      for (int attempt = 0; attempt < 5000; ++attempt) {
        start = RandomSource::advance(start, kAttemptDraws);
        ScreenedColumn built;
        ScreenedColumn baseline;
        const bool known =
            lab1_detail::screen_column_values_for(unit, start, source, x, band, built);
        ASSERT_EQ(known, lab1_detail::screen_column_values_for(VectorUnit::kBaseline, start, source,
                                                               x, band, baseline))
            << "attempt " << attempt;
        if (!known) continue;
        ASSERT_EQ(built.values, baseline.values) << "attempt " << attempt;
        ASSERT_EQ(built.sum_sq, baseline.sum_sq) << "attempt " << attempt;
        ASSERT_EQ(built.cross_source, baseline.cross_source) << "attempt " << attempt;
        ASSERT_EQ(built.cross_other, baseline.cross_other) << "attempt " << attempt;
      }
    }
  }
}

// Columns whose statistics the screen's bounds do not cover: it settles nothing that reads
// them, and the exact attempts decide (the constant column's attempts fault).
TEST(Lab1Screen, LeavesColumnsItCannotBoundToTheExactAttempt) {
  Column constant{};
  Column huge{};
  Column near_constant{};
  Column large{};
  for (int i = 0; i < kRows; ++i) {
    constant[i] = 700;
    huge[i] = (1 << 24) + (i * 1000);
    near_constant[i] = 5000000 + (i == 7 ? 1 : 0);  // variance cancels 2^33-fold
    // Usable, but with |values| up to 2^24 every attempt's elements may pass 2^24.
    large[i] = ((1 << 24) - 1 - i) * (i % 2 == 0 ? 1 : -1);
  }
  EXPECT_FALSE(lab1_detail::screen_column(constant).usable);
  EXPECT_FALSE(lab1_detail::screen_column(huge).usable);
  EXPECT_FALSE(lab1_detail::screen_column(near_constant).usable);
  ASSERT_TRUE(lab1_detail::screen_column(large).usable);

  for (const Column& column : {constant, huge, near_constant, large}) {
    SCOPED_TRACE(column[0]);
    const Stage stages[] = {{"y", column, column, false}, {"z", column, column, true}};
    for (const Stage& stage : stages) {
      std::uint32_t start = 77u;
      for (int attempt = 0; attempt < 200; ++attempt) {
        start = RandomSource::advance(start, kAttemptDraws);
        EXPECT_FALSE(screened_out(stage, start)) << stage.name << " attempt " << attempt;
      }
    }
  }
  EXPECT_TRUE(exact_attempt({"y", constant, constant, false}, 77u).faulted);

  // A usable z source beside an x that is not: rejections by r_xz are left open, those by
  // r_yz stay settled.
  const std::vector<Stage> real = real_stages();
  const Stage& z = real[1];
  const Stage with_constant_x{"z", z.source, constant, true};
  int screened = 0;
  std::uint32_t start = 99u;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    start = RandomSource::advance(start, kAttemptDraws);
    if (!screened_out(with_constant_x, start)) continue;
    ++screened;
    ScreenedColumn column;
    ASSERT_TRUE(lab1_detail::screen_column_values(start, lab1_detail::screen_column(z.source),
                                                  lab1_detail::screen_column(constant),
                                                  lab1_detail::screen_band(kZBand), column));
    const ExactOutcome exact = exact_attempt(z, start);
    EXPECT_FALSE(lab1_detail::z_in_band(exact.column.correlation));
  }
  EXPECT_GT(screened, 1000);
  clear_fp_flags();
}

// A call of lab1 in the plain order: every attempt built in Extended, one after another on this
// thread, with no screen.
void plain_lab1_table(RandomSource& source, Lab1Table& table) {
  for (int row = 1; row <= Lab1Table::kRows; ++row) {
    for (int col = 1; col <= Lab1Table::kCols; ++col) table.at(row, col) = 0.0L;
  }
  const int col_x = source.random_below(3) + 1;
  int col_y = source.random_below(3) + 1;
  while (col_y == col_x) col_y = source.random_below(3) + 1;
  const int col_z = 6 - col_x - col_y;
  const Float48 base = Float48::from_int32(source.random_below(171) + 300);
  const Extended u = source.random_real();
  const Float48 spread =
      Float48::from_extended((base.to_extended() * 2.0L) + ((u * 3.0L) * base.to_extended()));
  Column x{};
  for (int i = 0; i < kRows; ++i) {
    x[i] = trunc_int32(base.to_extended() + (source.random_real() * spread.to_extended()));
  }
  const ColumnStatistics x_statistics = lab1_detail::column_statistics(x);
  CorrelatedColumn y;
  do {
    y = lab1_detail::build_correlated_column(source.state(), x, x_statistics, kYBand);
    source.discard_draws(kAttemptDraws);
  } while (!lab1_detail::y_accepted(y.correlation));
  CorrelatedColumn z;
  for (;;) {
    z = lab1_detail::build_correlated_column(source.state(), y.values, y.statistics, kZBand);
    source.discard_draws(kAttemptDraws);
    if (lab1_detail::z_in_band(z.correlation) &&
        lab1_detail::z_independent_enough(
            lab1_detail::sample_correlation(x, x_statistics, z.values, z.statistics))) {
      break;
    }
  }
  for (int i = 0; i < kRows; ++i) {
    table.at(i + 1, col_x) = static_cast<Extended>(x[i]);
    table.at(i + 1, col_y) = static_cast<Extended>(y.values[i]);
    table.at(i + 1, col_z) = static_cast<Extended>(z.values[i]);
  }
}

// The generator, screened and on one thread or several, makes the tables and leaves the stream
// where the plain order does, call after call. Among the 150 calls from state 0 is a z stage of
// 150,662 attempts, among those from state 2,039,224,980 one of 7,670.
TEST(Lab1Screen, GeneratorMakesThePlainOrdersTables) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    AttemptRunner::set_shared_threads(threads);
    for (const std::uint32_t state : {0u, 2039224980u}) {
      RandomSource plain(state);
      RandomSource fast(state);
      for (int call = 0; call < 150; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call << " from state " << state);
        Lab1Table want;
        Lab1Table got;
        plain_lab1_table(plain, want);
        generate_lab1_table(fast, got);
        ASSERT_TRUE(got == want);
        ASSERT_EQ(fast.state(), plain.state());
      }
    }
  }
  AttemptRunner::set_shared_threads(1);
  clear_fp_flags();
}

// An attempt's start state is its stage's start advanced by 364 draws per attempt before it,
// whatever order one cursor meets the attempts in, stages changing under it included, and from
// a fresh cursor for a stage that starts at state 0.
TEST(Lab1Screen, AttemptStartsThroughACursor) {
  struct Step {
    std::uint32_t start;
    std::uint64_t index;
  };
  const Step steps[] = {{0, 0}, {0, 1}, {0, 2},           {0, 5},           {0, 6}, {7, 0}, {7, 1},
                        {0, 2}, {0, 0}, {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, 4}, {0, 5}, {0, 1}};
  AttemptCursor cursor;
  for (const Step& step : steps) {
    EXPECT_EQ(lab1_detail::attempt_start(step.start, step.index, cursor),
              RandomSource::advance(step.start, kAttemptDraws * step.index))
        << step.start << " " << step.index;
  }
}

}  // namespace
}  // namespace lab
