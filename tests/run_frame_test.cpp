/*
 * Checks how a run names its output file and where in the random stream its generator calls start.
 * position_and_generate takes the rule, the variant, a callback that reads the year, the source
 * and a callback that generates; the tests pass lambdas that count or record these calls. Failures
 * come out as RunFailure with a number.
 */
#include "common/run_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lab {
namespace {

TEST(RunFrame, FileNames) {
  struct Case {
    std::string_view prefix;
    std::uint16_t variant;
    const char* name;
  };
  // The variant is written with at least two digits and cut to the first two: 7 gives 07, 123
  // gives 12 and 65535 gives 65. Several variants can therefore share a name, as 10, 100, 109 and
  // 1000 do.
  for (const Case& c :
       {Case{"Lab_5_", 0, "Lab_5_00.txt"}, Case{"Lab_1_", 0, "Lab_1_00.txt"},
        Case{"Lab_6-7", 0, "Lab_6-700.txt"}, Case{"Lab_5_", 7, "Lab_5_07.txt"},
        Case{"Lab_1_", 42, "Lab_1_42.txt"}, Case{"Lab_6-7", 5, "Lab_6-705.txt"},
        Case{"Lab_1_", 10, "Lab_1_10.txt"}, Case{"Lab_1_", 100, "Lab_1_10.txt"},
        Case{"Lab_1_", 109, "Lab_1_10.txt"}, Case{"Lab_1_", 1000, "Lab_1_10.txt"},
        Case{"Lab_1_", 123, "Lab_1_12.txt"}, Case{"Lab_6-7", 65535, "Lab_6-765.txt"},
        Case{"Lab_1_", 9, "Lab_1_09.txt"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_file_name(c.prefix, c.variant), c.name);
  }
}

// Records, for each generator call, the stream state where it started, and makes one draw.
struct Recorder {
  RandomSource source;
  std::vector<std::uint32_t> call_starts;
  int year_reads = 0;

  void run(PositioningRule rule, std::uint16_t variant, std::uint16_t year) {
    position_and_generate(
        rule, variant,
        [&] {
          ++year_reads;
          return year;
        },
        source,
        [&] {
          // The state is recorded before the draw; the draw then moves the stream, so back-to-back
          // calls show starts one step apart.
          call_starts.push_back(source.state());
          source.random_real();
        });
  }
};

TEST(RunFrame, PositioningRules) {
  const auto after = [](std::uint64_t steps) { return RandomSource::advance(0, steps); };
  struct Case {
    const char* what;
    PositioningRule rule;
    std::uint16_t variant;
    std::vector<std::uint32_t> starts;
    int year_reads;
  };
  // With the year 2026, FirstCallThenRepeat makes one call at the start, skips 2026 draws and then
  // makes one call per variant. The first call's own draw counts too, hence 1 + 2026. RepeatCalls
  // skips the year first, and SkipYearPlusVariant makes a single call after year + variant draws.
  // Variant 0 skips nothing under any rule, and only FirstCallThenRepeat then leaves the year
  // unread.
  const Case cases[] = {
      {"lab5 variant 0", PositioningRule::FirstCallThenRepeat, 0, {0}, 0},
      {"lab5 variant 1", PositioningRule::FirstCallThenRepeat, 1, {0, after(1 + 2026)}, 1},
      {"lab5 variant 2",
       PositioningRule::FirstCallThenRepeat,
       2,
       {0, after(1 + 2026), after(2 + 2026)},
       1},
      {"lab1 variant 0", PositioningRule::RepeatCalls, 0, {0}, 1},
      {"lab1 variant 1", PositioningRule::RepeatCalls, 1, {after(2026)}, 1},
      {"lab1 variant 3",
       PositioningRule::RepeatCalls,
       3,
       {after(2026), after(2027), after(2028)},
       1},
      {"lab67 variant 0", PositioningRule::SkipYearPlusVariant, 0, {0}, 1},
      {"lab67 variant 1", PositioningRule::SkipYearPlusVariant, 1, {after(2027)}, 1},
      {"lab67 variant 63509", PositioningRule::SkipYearPlusVariant, 63509, {after(65535)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    recorder.run(c.rule, c.variant, 2026);
    EXPECT_EQ(recorder.call_starts, c.starts);
    EXPECT_EQ(recorder.year_reads, c.year_reads);
  }
}

TEST(RunFrame, YearPlusVariantAbove65535Is215BeforeAnyCall) {
  Recorder recorder;
  try {
    // 63510 + 2026 is 65536, one more than 16 bits hold; variant 63509 in the table above is the
    // last that fits for this year.
    recorder.run(PositioningRule::SkipYearPlusVariant, 63510, 2026);
    ADD_FAILURE() << "no failure";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.number, kErrorIntegerOverflow);
  }
  EXPECT_TRUE(recorder.call_starts.empty());
}

TEST(RunFrame, FaultOfAGeneratorCallEndsTheRunAfterThatCall) {
  RandomSource source;
  int calls = 0;
  try {
    position_and_generate(
        PositioningRule::RepeatCalls, 3, [] { return std::uint16_t{2026}; }, source,
        [&] {
          ++calls;
          // volatile keeps the division at run time; folded by the compiler, it might raise no
          // floating-point fault.
          volatile Extended zero = 0.0L;
          volatile Extended result = 1.0L / zero;
          (void)result;
        });
    ADD_FAILURE() << "no failure";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.number, kErrorDivisionByZero);
  }
  // Variant 3 would make three calls under this rule, so a count of 1 shows that the fault stopped
  // the other two.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lab
