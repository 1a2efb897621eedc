#include <iostream>
#include <string_view>
#include <vector>

#include "labgen/app.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  labgen::install_signal_handlers();
  return labgen::run_labgen(args, std::cout, std::cerr);
}
