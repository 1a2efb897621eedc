// The hot primitives of the generators: the rounding on store, the chop to an integer and the
// deviate, each over a dependent chain so that latency shows as it does in the row loops.
#include <benchmark/benchmark.h>

#include "common/checks.h"
#include "common/float48.h"
#include "common/normal_deviate.h"

namespace lab {
namespace {

void BM_Float48FromExtended(benchmark::State& state) {
  Extended x = 1.2345678901234567L;
  for (auto _ : state) {
    const Float48 stored = Float48::from_extended(x);
    x = stored.to_extended() * 1.0000001L;
    asm volatile("" : "+t"(x));  // kept in its x87 register, not spilled to memory
  }
}
BENCHMARK(BM_Float48FromExtended);

void BM_TruncInt32(benchmark::State& state) {
  Extended x = 12345.678L;
  std::int32_t sum = 0;
  for (auto _ : state) {
    sum += trunc_int32(x);
    x = x + 0.25L;
    asm volatile("" : "+t"(x));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_TruncInt32);

void BM_NormalDeviate(benchmark::State& state) {
  RandomSource source;
  for (auto _ : state) benchmark::DoNotOptimize(normal_deviate(source));
}
BENCHMARK(BM_NormalDeviate);

void BM_NormalDeviateScaled(benchmark::State& state) {
  RandomSource source;
  const Float48 scale = Float48::from_extended(17.25L);
  for (auto _ : state) benchmark::DoNotOptimize(normal_deviate(source, scale));
}
BENCHMARK(BM_NormalDeviateScaled);

void BM_DeviateSums150(benchmark::State& state) {
  std::uint32_t start = 1;
  std::uint64_t sums[150];
  for (auto _ : state) {
    start = deviate_sums(start, 150, sums);
    benchmark::DoNotOptimize(sums);
  }
  state.counters["draws/s"] =
      benchmark::Counter(1800.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeviateSums150);

}  // namespace
}  // namespace lab
