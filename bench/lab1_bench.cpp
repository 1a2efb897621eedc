// lab1gen's worst case: variant 65535 in 2026, 65535 generator calls after the year's draws are
// discarded.
#include <benchmark/benchmark.h>

#include <cfenv>

#include "common/run_frame.h"
#include "lab1/generator.h"

namespace lab {
namespace {

void BM_Lab1Variant65535(benchmark::State& state) {
  constexpr std::uint16_t kYear = 2026;
  std::uint64_t draws = 0;
  std::uint64_t attempts = 0;
  for (auto _ : state) {
    std::feclearexcept(FE_ALL_EXCEPT);
    RandomSource source;
    Lab1Table table;
    Lab1Trace trace;
    position_and_generate(PositioningRule::RepeatCalls, 65535, [] { return kYear; }, source,
                          [&] {
                            generate_lab1_table(source, table, trace);
                            attempts += trace.y_attempts + trace.z_attempts;
                          });
    benchmark::DoNotOptimize(table);
    // The generator's own draws; the discarded ones cost one jump.
    draws += source.real_draws() + source.below_draws() - kYear;
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsRate);
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["attempts"] = static_cast<double>(attempts);
}
BENCHMARK(BM_Lab1Variant65535)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lab
