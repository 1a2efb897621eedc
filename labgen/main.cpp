#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "labgen/app.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  labgen::install_signal_handlers();
  std::ostringstream out;
  const int status = labgen::run_labgen(args, out, std::cerr);
  return labgen::finish_standard_output(out.view(), status, std::cerr);
}
