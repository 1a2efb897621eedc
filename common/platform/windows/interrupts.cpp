#include "common/platform/interrupts.h"

#include "common/platform/windows/windows_support.h"

namespace lab {

std::atomic<bool> g_interrupt_under_way{false};

// The console does not echo the key, so "^C" and the line end are written here, as a DOS
// console showed them.
void end_by_interrupt() {
  g_interrupt_under_way.store(true);
  static const char kEcho[] = "^C\r\n";
  DWORD written = 0;
  WriteFile(standard_stream(1), kEcho, 4, &written, nullptr);
  ExitProcess(255);
}

namespace {

// Runs on a thread that the console starts for Ctrl-C and Ctrl-Break.
BOOL WINAPI on_console_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  end_by_interrupt();
}

std::atomic<bool> g_noted{false};

// The run stops at its next check; a closed console window gives it a few seconds for that.
BOOL WINAPI on_noted_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  g_noted.store(true);
  if (event == CTRL_CLOSE_EVENT) Sleep(4000);  // the process ends when the handler returns
  return TRUE;
}

}  // namespace

void install_interrupt_handler() { SetConsoleCtrlHandler(on_console_control, TRUE); }

void note_interrupts() { SetConsoleCtrlHandler(on_noted_control, TRUE); }

bool interrupt_noted() { return g_noted.load(); }

}  // namespace lab
