// The process facility: the run's arguments and the end of a run with its exit status.
#pragma once

#include <string>
#include <vector>

namespace lab {

// The program's arguments as UTF-8, the program's name first: on POSIX `argv` as it is, on
// Windows the command line's characters (argv there holds them in the ANSI code page, which
// loses any character outside it), split as the C library splits them.
std::vector<std::string> program_arguments(int argc, char** argv);

// True on Windows when the console was made for this program alone: it was started by a
// double-click, not from a console or a script (whose shell shares the console). False on
// POSIX.
bool console_made_for_this_program();

// Ends the process with `status` (0..255) at once: no exit procedures run and no stream is
// flushed, so what an output buffer still holds is lost. On Windows, when the console was
// made for this program alone (it was started by a double-click), the window first stays
// open until a key is pressed, so that the user can read the report.
[[noreturn]] void end_process(int status);

// From here on a fault that nothing handles (a trapped floating-point operation, an access
// violation), in any thread, ends the process with a status that is not 0: on Windows the
// fault's code, after a line naming it on standard error; on POSIX the signal already does so.
void end_on_unhandled_fault();

}  // namespace lab
