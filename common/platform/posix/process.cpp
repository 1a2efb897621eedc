/*
 * Copies the arguments unchanged and ends the process through _exit, which runs no atexit
 * handlers.
 */
#include "common/platform/process.h"

#include <unistd.h>

namespace lab {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool console_made_for_this_program() { return false; }

void end_process(int status) { _exit(status); }

void end_on_unhandled_fault() {}

}  // namespace lab
