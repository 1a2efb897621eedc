// lab5gen's worst case: variant 65535 in 2026, 65536 generator calls with the year's draws
// discarded after the first.
#include <benchmark/benchmark.h>

#include <cfenv>

#include "common/run_frame.h"
#include "lab5/generator.h"

namespace lab {
namespace {

void BM_Lab5Variant65535(benchmark::State& state) {
  constexpr std::uint16_t kYear = 2026;
  std::uint64_t draws = 0;
  for (auto _ : state) {
    clear_fp_flags();
    RandomSource source;
    Lab5Table table;
    position_and_generate(
        PositioningRule::FirstCallThenRepeat, 65535, [] { return kYear; }, source,
        [&] { generate_lab5_table(source, table); });
    benchmark::DoNotOptimize(table);
    // The generator's own draws; the discarded ones cost one jump.
    draws += source.real_draws() + source.below_draws() - kYear;
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsRate);
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_Lab5Variant65535)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lab
