// Counts the draws of one run through the library, for the reference loop of the speed script.
//
//   count_draws lab1|lab5|lab67 VARIANT YEAR   prints the number of steps the run's stream takes
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/run_frame.h"
#include "lab1/generator.h"
#include "lab5/generator.h"
#include "lab67/generator.h"

namespace {

template <class TableT>
std::uint64_t count(lab::PositioningRule rule, std::uint16_t variant, std::uint16_t year,
                    void (*generate)(lab::RandomSource&, TableT&)) {
  lab::RandomSource source;
  TableT table;
  lab::position_and_generate(
      rule, variant, [=] { return year; }, source, [&] { generate(source, table); });
  return source.real_draws() + source.below_draws();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: count_draws lab1|lab5|lab67 VARIANT YEAR\n");
    return 2;
  }
  const auto variant = static_cast<std::uint16_t>(std::atoi(argv[2]));
  const auto year = static_cast<std::uint16_t>(std::atoi(argv[3]));
  std::uint64_t draws;
  if (std::strcmp(argv[1], "lab1") == 0) {
    draws = count(lab::PositioningRule::RepeatCalls, variant, year, &lab::generate_lab1_table);
  } else if (std::strcmp(argv[1], "lab5") == 0) {
    draws =
        count(lab::PositioningRule::FirstCallThenRepeat, variant, year, &lab::generate_lab5_table);
  } else if (std::strcmp(argv[1], "lab67") == 0) {
    draws =
        count(lab::PositioningRule::SkipYearPlusVariant, variant, year, &lab::generate_lab67_table);
  } else {
    std::fprintf(stderr, "count_draws: unknown program %s\n", argv[1]);
    return 2;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(draws));
  return 0;
}
