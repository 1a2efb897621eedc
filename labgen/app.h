// labgen as a program: the command line in, files, key and messages out, an exit status back.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace labgen {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// `args` without the program name. Messages go to `err` as "labgen: message".
int run_labgen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// Writes `text`, all that the run had for standard output, to descriptor 1 and closes it, so
// that output which never reached the reader (a full device, a closed descriptor) is not taken
// for success: then it says so on `err` and returns kExitFailure if `status` was
// kExitSuccess. Otherwise returns `status`. With nothing to write, nothing can fail.
int finish_standard_output(std::string_view text, int status, std::ostream& err);

// Stops a running batch at the next generator call on SIGINT, SIGTERM or SIGHUP; the batch
// then removes its temporary files and the program exits with 130.
void install_signal_handlers();

}  // namespace labgen
