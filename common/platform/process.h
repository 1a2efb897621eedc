// The process facility: the end of a run with its exit status.
#pragma once

namespace lab {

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
