// lab1gen's worst case: variant 65535 in 2026, 65535 generator calls after the year's draws are
// discarded.
#include <benchmark/benchmark.h>

#include <cfenv>

#include "common/run_frame.h"
#include "lab1/generator.h"
#include "lab1/screen.h"

namespace lab {
namespace {

// The lambda runs once for each generator call, so attempts sums the whole run while table keeps
// just the last call's result.
void BM_Lab1Variant65535(benchmark::State& state) {
  constexpr std::uint16_t kYear = 2026;
  std::uint64_t draws = 0;
  std::uint64_t attempts = 0;
  for (auto _ : state) {
    clear_fp_flags();
    RandomSource source;
    Lab1Table table;
    Lab1Trace trace;
    position_and_generate(
        PositioningRule::RepeatCalls, 65535, [] { return kYear; }, source,
        [&] {
          generate_lab1_table(source, table, trace);
          attempts += trace.y_attempts + trace.z_attempts;
        });
    benchmark::DoNotOptimize(table);
    // The generator's own draws; the discarded ones cost one jump.
    draws += source.real_draws() + source.below_draws() - kYear;
  }
  // A rate counter is divided by the elapsed time when it is reported; the two plain counters
  // below stay totals.
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsRate);
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["attempts"] = static_cast<double>(attempts);
}
// With a single iteration the totals in draws and attempts are those of exactly one run.
BENCHMARK(BM_Lab1Variant65535)->Iterations(1)->Unit(benchmark::kSecond);

// The screen alone on consecutive attempts of a z stage (the stage where nearly every attempt
// is spent), beside the exact attempt it spares.
struct ZStage {
  lab1_detail::Column x{};
  lab1_detail::Column y{};
  // Generates one table from a fresh source and keeps the two columns its trace names, so the
  // attempts work on real data. Table rows count from 1 and the arrays from 0, hence i + 1.
  ZStage() {
    RandomSource source;
    Lab1Table table;
    Lab1Trace trace;
    generate_lab1_table(source, table, trace);
    for (int i = 0; i < lab1_detail::kRows; ++i) {
      x[i] = static_cast<std::int32_t>(table.at(i + 1, trace.col_x));
      y[i] = static_cast<std::int32_t>(table.at(i + 1, trace.col_y));
    }
  }
};

void BM_Lab1ScreenZAttempt(benchmark::State& state) {
  const ZStage stage;
  const lab1_detail::ScreenColumn y = lab1_detail::screen_column(stage.y);
  const lab1_detail::ScreenColumn x = lab1_detail::screen_column(stage.x);
  std::uint32_t start = 12345u;
  std::int64_t screened = 0;
  for (auto _ : state) {
    // Each iteration moves on by one attempt's worth of draws, so successive attempts use separate
    // stretches of the stream.
    start = RandomSource::step_map(lab1_detail::kAttemptDraws)(start);
    screened +=
        lab1_detail::z_screened_out(start, y, x, lab1_detail::screen_band(lab1_detail::kZBand));
  }
  // The sum divided by the iterations is the share screened out: 900 in 1000 iterations reads 0.9.
  state.counters["screened_out"] =
      benchmark::Counter(static_cast<double>(screened), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Lab1ScreenZAttempt);

// Starts from the same 12345 and moves by the same step as the screen's benchmark, so both time
// the same sequence of attempts. The column statistics are computed once, outside the timed loop.
void BM_Lab1ExactZAttempt(benchmark::State& state) {
  const ZStage stage;
  const lab1_detail::ColumnStatistics statistics = lab1_detail::column_statistics(stage.y);
  std::uint32_t start = 12345u;
  for (auto _ : state) {
    start = RandomSource::step_map(lab1_detail::kAttemptDraws)(start);
    benchmark::DoNotOptimize(
        lab1_detail::build_correlated_column(start, stage.y, statistics, lab1_detail::kZBand));
  }
  // Floating-point flags outlive the loop, so those the attempts raised are cleared before other
  // code runs on this thread.
  clear_fp_flags();
}
BENCHMARK(BM_Lab1ExactZAttempt);

}  // namespace
}  // namespace lab
