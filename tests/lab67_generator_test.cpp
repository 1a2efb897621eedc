/*
 * Drives the lab67 generator and checks it two ways: exact rows, trace values and draw counts for
 * chosen variants, and rules that must hold for 300 successive tables from one seeded stream. The
 * exact tests go through run_variant, which positions a fresh random source by variant and year
 * and keeps what the callback stored. The long test calls the generator directly, so each table
 * starts where the previous one left the stream.
 */
#include "lab67/generator.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/run_frame.h"

namespace lab {
namespace {

using Row = std::array<std::int32_t, 3>;

Row row(const Lab67Table& table, int k) { return {table.at(k, 1), table.at(k, 2), table.at(k, 3)}; }

struct Lab67Run {
  Lab67Table table;
  Lab67Trace trace;
  std::uint64_t call_draws = 0;
};

Lab67Run run_variant(std::uint16_t variant, std::uint16_t year) {
  Lab67Run run;
  RandomSource source;
  position_and_generate(
      PositioningRule::SkipYearPlusVariant, variant, [=] { return year; }, source,
      [&] {
        // The source's counters run on from its creation, so the difference isolates this call's
        // draws. Each callback overwrites table, trace and count, and the last call's values
        // remain.
        const std::uint64_t before = source.real_draws() + source.below_draws();
        generate_lab67_table(source, run.table, run.trace);
        run.call_draws = source.real_draws() + source.below_draws() - before;
      });
  return run;
}

TEST(Lab67Generator, VariantZero) {
  // Both years must give the same table for variant 0.
  for (const std::uint16_t year : {std::uint16_t{1999}, std::uint16_t{2026}}) {
    SCOPED_TRACE(year);
    const Lab67Run run = run_variant(0, year);
    EXPECT_EQ(run.trace.p_col, 2);
    EXPECT_EQ(run.trace.rejected_candidates, 3);
    EXPECT_EQ(run.trace.attempts, 2);
    EXPECT_EQ(run.call_draws, 2240u);
    EXPECT_EQ(row(run.table, 1), (Row{39, 1580, 231}));
    EXPECT_EQ(row(run.table, 2), (Row{44, 1684, 142}));
    EXPECT_EQ(row(run.table, 3), (Row{48, 2209, 193}));
    EXPECT_EQ(row(run.table, 30), (Row{208, 1643, 382}));
    // Least of column 2 is 31 in row 21: the least raw value 21 kept p_min at 0.
    int least_row = 1;
    for (int k = 2; k <= 30; ++k) {
      if (run.table.at(k, 2) < run.table.at(least_row, 2)) least_row = k;
    }
    EXPECT_EQ(least_row, 21);
    EXPECT_EQ(run.table.at(21, 2), 31);
  }
}

TEST(Lab67Generator, VariantOneIn2026) {
  const Lab67Run run = run_variant(1, 2026);
  EXPECT_EQ(run.trace.p_col, 2);
  EXPECT_EQ(run.trace.rejected_candidates, 5);
  EXPECT_EQ(run.trace.attempts, 2);
  EXPECT_EQ(run.call_draws, 2242u);
  EXPECT_EQ(row(run.table, 1), (Row{3, 2464, 268}));
}

TEST(Lab67Generator, TableInvariantsOverManyStreamPositions) {
  RandomSource source(987654321u);
  for (int call = 0; call < 300; ++call) {
    SCOPED_TRACE(call);
    Lab67Table table;
    Lab67Trace trace;
    const std::uint64_t before = source.real_draws() + source.below_draws();
    generate_lab67_table(source, table, trace);
    const std::uint64_t draws = source.real_draws() + source.below_draws() - before;
    // 33 draws, one per rejected candidate and 1102 per attempt: 3 rejected and 2 attempts give 33
    // + 3 + 2204 = 2240, the count VariantZero expects.
    ASSERT_EQ(draws, 33u + static_cast<std::uint64_t>(trace.rejected_candidates) +
                         1102u * static_cast<std::uint64_t>(trace.attempts));
    // Columns 2 and 3 share the two roles, so subtracting from 5 gives the other one: 2 gives 3.
    const int ar_col = 5 - trace.p_col;
    std::int32_t p_least = table.at(1, trace.p_col);
    for (int k = 1; k <= 30; ++k) {
      if (k > 1) {
        ASSERT_LT(table.at(k - 1, 1), table.at(k, 1));
      }
      ASSERT_GE(table.at(k, 1), 2);
      ASSERT_LE(table.at(k, 1), 364);
      ASSERT_GE(table.at(k, trace.p_col), 10);
      ASSERT_GE(table.at(k, ar_col), 1);
      p_least = std::min(p_least, table.at(k, trace.p_col));
    }
    // A shift by exactly 10 when the raw least was 0 or below, so 10 only then, never less.
    ASSERT_GE(p_least, 10);
  }
}

}  // namespace
}  // namespace lab
