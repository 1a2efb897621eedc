// The reference floor of the speed figures: a plain serial loop of the generator step.
//
//   serial_step COUNT   prints the seconds that COUNT steps take and the final state.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/random_source.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: serial_step COUNT\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t state = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    state = lab::RandomSource::step(state);
    asm volatile("" : "+r"(state));  // one step after another, as a draw loop makes them
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %u\n", seconds, state);
  return state == lab::RandomSource::advance(0, count) ? 0 : 1;
}
