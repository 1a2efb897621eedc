// lab67gen's worst case: variant 63509 in 2026, which discards 65535 draws and makes one call.
#include <benchmark/benchmark.h>

#include "common/run_frame.h"
#include "lab67/generator.h"

namespace lab {
namespace {

void BM_Lab67Variant63509(benchmark::State& state) {
  for (auto _ : state) {
    RandomSource source;
    Lab67Table table;
    position_and_generate(
        PositioningRule::SkipYearPlusVariant, 63509, [] { return std::uint16_t{2026}; }, source,
        [&] { generate_lab67_table(source, table); });
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_Lab67Variant63509)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lab
