// What the Windows sources of the platform layer share among themselves.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>

namespace lab {

// Set by the console control handler before it ends the process: a console read that the
// interrupt cut short must not be taken for the end of input.
extern std::atomic<bool> g_interrupt_under_way;

// Ends the run as an interrupt does: "^C" and CR LF on standard output, exit status 255.
[[noreturn]] void end_by_interrupt();

// The handle of standard descriptor 0, 1 or 2, or INVALID_HANDLE_VALUE.
HANDLE standard_stream(int descriptor);

}  // namespace lab
