// The hot primitives of the generators: the rounding on store, the chop to an integer and the
// deviate, each over a dependent chain so that latency shows as it does in the row loops.
#include <benchmark/benchmark.h>

#include "common/attempt_runner.h"
#include "common/checks.h"
#include "common/float48.h"
#include "common/normal_deviate.h"

namespace lab {
namespace {

void BM_Float48FromExtended(benchmark::State& state) {
  Extended x = 1.2345678901234567_ext;
  for (auto _ : state) {
    const Float48 stored = Float48::from_extended(x);
    x = stored.to_extended() * 1.0000001_ext;
    asm volatile("" : "+t"(x));  // kept in its x87 register, not spilled to memory
  }
}
BENCHMARK(BM_Float48FromExtended);

void BM_TruncInt32(benchmark::State& state) {
  Extended x = 12345.678_ext;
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
  state.counters["draws/s"] = benchmark::Counter(1800.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeviateSums150);

// One search of the attempt runner: attempts of about 150 ns each (a chain of 150 dependent
// steps), the one at index range(1) accepted, on range(0) threads. The time per search beside
// range(1) + 1 times an attempt's is the cost of running a loop side by side.
void BM_RunnerSearch(benchmark::State& state) {
  AttemptRunner runner(static_cast<int>(state.range(0)));
  const auto accepted_at = static_cast<std::uint64_t>(state.range(1));
  std::uint32_t seed = 1;
  for (auto _ : state) {
    const auto attempt = [accepted_at, seed](std::uint64_t index, std::uint32_t& out) {
      std::uint32_t x = seed + static_cast<std::uint32_t>(index);
      for (int i = 0; i < 150; ++i) x = RandomSource::step(x);
      out = x;
      return index == accepted_at;
    };
    std::uint32_t result = 0;
    benchmark::DoNotOptimize(runner.run(attempt, result));
    benchmark::DoNotOptimize(result);
    ++seed;
  }
}
BENCHMARK(BM_RunnerSearch)
    ->ArgsProduct({{1, 2, 4, 8, 15}, {0, 50, 500}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lab
