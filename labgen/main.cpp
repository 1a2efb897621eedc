#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/platform/language.h"
#include "labgen/app.h"
#include "labgen/messages.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  labgen::set_language(labgen::language_of_code(lab::user_language()));
  labgen::install_signal_handlers();
  std::ostringstream out;
  const int status = labgen::run_labgen(args, out, std::cerr);
  return labgen::finish_standard_output(out.view(), status, std::cerr);
}
