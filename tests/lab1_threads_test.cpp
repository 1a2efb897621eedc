// The attempts of lab1's column stages run on several threads; the tables and the stream must
// be those of the plain order, attempt after attempt on one thread.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

#include "common/attempt_runner.h"
#include "common/run_frame.h"
#include "lab1/generator.h"

namespace lab {
namespace {

struct RunResult {
  Lab1Table table;
  std::uint32_t state = 0;
  std::uint64_t real_draws = 0;
};

RunResult run_lab1(std::uint16_t variant, std::uint16_t year) {
  clear_fp_flags();
  RunResult run;
  RandomSource source;
  position_and_generate(PositioningRule::RepeatCalls, variant, [=] { return year; }, source,
                        [&] { generate_lab1_table(source, run.table); });
  run.state = source.state();
  run.real_draws = source.real_draws();
  return run;
}

TEST(Lab1Threads, SameTablesAsThePlainOrder) {
  struct Case {
    std::uint16_t variant;
    std::uint16_t year;
  };
  // Variant 1217 in 2026 ends with a call of 342,031 attempts at z.
  const Case cases[] = {{0, 2026}, {5, 2026}, {100, 1999}, {250, 2030}, {1217, 2026}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " in " << c.year);
    AttemptRunner::set_shared_threads(1);
    const RunResult plain = run_lab1(c.variant, c.year);
    for (const int threads : {2, 7}) {
      SCOPED_TRACE(threads);
      AttemptRunner::set_shared_threads(threads);
      const RunResult fast = run_lab1(c.variant, c.year);
      EXPECT_TRUE(fast.table == plain.table);
      EXPECT_EQ(fast.state, plain.state);
      EXPECT_EQ(fast.real_draws, plain.real_draws);
    }
  }
  AttemptRunner::set_shared_threads(1);
}

}  // namespace
}  // namespace lab
