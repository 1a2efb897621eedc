// The attempts of lab1's column stages run on several threads; the tables and the stream must
// be those of the plain order, attempt after attempt on one thread.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "common/attempt_runner.h"
#include "common/run_frame.h"
#include "common/text_stream.h"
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
  position_and_generate(
      PositioningRule::RepeatCalls, variant, [=] { return year; }, source,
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

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lab1gen's longest run, 65,535 calls in 2026, on 15 threads: the table as the program writes
// it is byte for byte its golden file. Seconds in an optimised build, minutes in a debug one,
// which skips it.
TEST(Lab1Threads, LongestRunOnFifteenThreadsIsTheGoldenFile) {
#ifndef NDEBUG
  GTEST_SKIP() << "an optimised build runs it";
#endif
  AttemptRunner::set_shared_threads(15);
  const RunResult run = run_lab1(65535, 2026);
  AttemptRunner::set_shared_threads(1);
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("lab1_threads_" + std::to_string(static_cast<long long>(::getpid())) + ".txt"))
          .string();
  {
    TextStream file;
    file.create_for_writing(path);
    write_table(file, run.table, RowPlan::StatementPerColumn);
    file.close_stream();
    ASSERT_EQ(pending_io_error(), 0);
  }
  const std::string written = file_bytes(path);
  std::remove(path.c_str());
  EXPECT_EQ(written, file_bytes(std::string(LAB_GOLDEN_DIR) + "/Lab_1_65_2026_variant65535.txt"));
}

}  // namespace
}  // namespace lab
