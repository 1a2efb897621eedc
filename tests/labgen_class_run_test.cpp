#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "common/fpu.h"
#include "common/run_frame.h"
#include "labgen/class_run.h"

namespace {

using labgen::Lab;
using labgen::VariantOutcome;
using labgen::VariantSet;

// The file that the program's own run writes for one variant: positioned by the frame's
// position_and_generate and written through a TextStream by the frame's write_table, as the
// lab's descriptor says.
template <class Descriptor>
std::string program_file(const Descriptor& lab, std::uint16_t variant, std::uint16_t year) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("labgen_frame_" + std::to_string(::getpid()));
  {
    lab::TextStream file;
    file.create_for_writing(path.string());
    lab::RandomSource source;
    typename Descriptor::Table table;
    lab::position_and_generate(
        lab.run.rule, variant, [year] { return year; }, source,
        [&] { lab.run.generator(source, table); });
    lab::write_table(file, table, lab.run.row_plan);
    file.close_stream();
    lab::check_io();
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::string expected_file(Lab lab, std::uint16_t variant, std::uint16_t year) {
  return labgen::with_lab(
      lab, [&](const auto& descriptor) { return program_file(descriptor, variant, year); });
}

std::map<std::uint16_t, VariantOutcome> run_class(Lab lab, std::uint16_t year,
                                                  const VariantSet& variants) {
  std::map<std::uint16_t, VariantOutcome> outcomes;
  std::vector<std::uint16_t> order;
  labgen::generate_class(lab, year, variants, [&](const VariantOutcome& outcome) {
    order.push_back(outcome.variant);
    outcomes[outcome.variant] = outcome;
  });
  EXPECT_EQ(order, variants) << "one outcome per listed variant, in ascending order";
  return outcomes;
}

class ClassRun : public ::testing::Test {
 protected:
  void SetUp() override { lab::settle_floating_point(); }
};

// One pass over the calls gives, for every listed variant, the bytes of the program's own run
// for that variant alone: the first call, the call of variant 0, the last, and gaps between.
TEST_F(ClassRun, OnePassEqualsSeparateRuns) {
  const struct {
    Lab lab;
    std::uint16_t year;
    VariantSet variants;
  } kCases[] = {
      {labgen::lab_of(lab::kLab1), 2026, {0, 1, 2, 7, 30, 31}},
      {labgen::lab_of(lab::kLab1), 1999, {3, 12}},
      {labgen::lab_of(lab::kLab5), 2026, {0, 1, 2, 9, 25}},
      {labgen::lab_of(lab::kLab5), 2031, {4}},
      {labgen::lab_of(lab::kLab67), 2026, {0, 1, 5, 63509}},
      {labgen::lab_of(lab::kLab67), 1990, {42}},
  };
  for (const auto& c : kCases) {
    const auto outcomes = run_class(c.lab, c.year, c.variants);
    for (const std::uint16_t v : c.variants) {
      SCOPED_TRACE(std::string(labgen::lab_info(c.lab).name) + " variant " + std::to_string(v) +
                   " year " + std::to_string(c.year));
      const VariantOutcome& outcome = outcomes.at(v);
      ASSERT_FALSE(outcome.failure);
      EXPECT_EQ(outcome.text, expected_file(c.lab, v, c.year));
    }
  }
}

// The trace belongs to the call whose table is written, not to a later or earlier one.
TEST_F(ClassRun, TraceIsThatOfTheWrittenCall) {
  const auto outcomes = run_class(labgen::lab_of(lab::kLab67), 2026, {0, 1});
  EXPECT_EQ(std::get<lab::Lab67Trace>(outcomes.at(0).trace).attempts, 2);
  EXPECT_EQ(std::get<lab::Lab67Trace>(outcomes.at(0).trace).rejected_candidates, 3);
  EXPECT_EQ(std::get<lab::Lab67Trace>(outcomes.at(1).trace).rejected_candidates, 5);
  EXPECT_EQ(outcomes.at(0).text.substr(0, 14), "39\t1580\t231\r\n4");
  EXPECT_EQ(outcomes.at(1).text.substr(0, 12), "3\t2464\t268\r\n");

  const auto lab5 = run_class(labgen::lab_of(lab::kLab5), 2026, {2, 3});
  lab::RandomSource source;
  lab::Lab5Table table;
  lab::Lab5Trace trace;
  lab::position_and_generate(
      lab::PositioningRule::FirstCallThenRepeat, 3, [] { return std::uint16_t{2026}; }, source,
      [&] { lab::generate_lab5_table(source, table, trace); });
  const auto& traced = std::get<lab::Lab5Trace>(lab5.at(3).trace);
  EXPECT_EQ(traced.start_state, trace.start_state);
  EXPECT_EQ(traced.factor_order, trace.factor_order);
  EXPECT_NE(std::get<lab::Lab5Trace>(lab5.at(2).trace).start_state, trace.start_state);
}

// lab67: year + variant above 65535 is run-time error 215 for that variant alone, as in the
// program; the variants around it are unaffected.
TEST_F(ClassRun, Lab67OverflowIsAFailureOfThatVariant) {
  const auto outcomes = run_class(labgen::lab_of(lab::kLab67), 2026, {63508, 63509, 63510, 65535});
  EXPECT_FALSE(outcomes.at(63509).failure);
  EXPECT_EQ(outcomes.at(63509).text, expected_file(labgen::lab_of(lab::kLab67), 63509, 2026));
  for (const std::uint16_t v : {std::uint16_t{63510}, std::uint16_t{65535}}) {
    ASSERT_TRUE(outcomes.at(v).failure) << v;
    EXPECT_EQ(outcomes.at(v).failure->number, 215);
    EXPECT_TRUE(outcomes.at(v).text.empty());
  }
  EXPECT_FALSE(run_class(labgen::lab_of(lab::kLab67), 1990, {63545}).at(63545).failure)
      << "1990 + 63545 fits";
}

// A pass of more outcomes than the sink's queue holds at once: each outcome has its own
// variant's bytes, and a failure after hundreds of written tables has no text.
TEST_F(ClassRun, ALongPassCarriesNoTextOfAnEarlierVariant) {
  VariantSet variants;
  for (unsigned v = 62800; v <= 63600; ++v) variants.push_back(static_cast<std::uint16_t>(v));
  const auto outcomes = run_class(labgen::lab_of(lab::kLab67), 2026, variants);
  for (const std::uint16_t v : variants) {
    SCOPED_TRACE(v);
    const VariantOutcome& outcome = outcomes.at(v);
    if (v <= 63509) {
      ASSERT_FALSE(outcome.failure);
      EXPECT_EQ(outcome.text, expected_file(labgen::lab_of(lab::kLab67), v, 2026));
    } else {
      ASSERT_TRUE(outcome.failure);
      EXPECT_EQ(outcome.failure->number, 215);
      EXPECT_TRUE(outcome.text.empty());
    }
  }
}

// Whatever floating-point flags the sink raises do not reach the fault test after the next
// generator call (it would end that call with 207, 200 or 205).
TEST_F(ClassRun, SinkArithmeticDoesNotLeakIntoTheNextCall) {
  std::vector<std::uint16_t> delivered;
  labgen::generate_class(labgen::lab_of(lab::kLab1), 2026, {1, 2, 3},
                         [&](const VariantOutcome& outcome) {
                           EXPECT_FALSE(outcome.failure) << outcome.variant;
                           delivered.push_back(outcome.variant);
                           volatile double zero = 0.0;
                           volatile double nan = zero / zero;
                           volatile double big = 1e308 * (nan == nan ? 1.0 : 10.0);
                           (void)big;
                           EXPECT_NE(std::fetestexcept(FE_INVALID | FE_OVERFLOW), 0);
                         });
  EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST_F(ClassRun, InterruptStopsThePass) {
  static int calls_left = 0;
  calls_left = 3;
  labgen::set_interrupt_test([] { return calls_left-- <= 0; });
  std::vector<std::uint16_t> delivered;
  EXPECT_THROW(
      labgen::generate_class(labgen::lab_of(lab::kLab1), 2026, {1, 2, 3, 4, 5, 6},
                             [&](const VariantOutcome& o) { delivered.push_back(o.variant); }),
      labgen::Interrupted);
  labgen::set_interrupt_test(nullptr);
  EXPECT_EQ(delivered, (std::vector<std::uint16_t>{1, 2, 3}));
}

}  // namespace
