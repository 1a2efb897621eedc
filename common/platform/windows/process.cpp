#include "common/platform/process.h"

#include "common/platform/windows/windows_support.h"

#include <shellapi.h>

namespace lab {
namespace {

// Shows a line and waits for a key on the console itself, whatever the standard streams are.
void wait_for_a_key() {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output != INVALID_HANDLE_VALUE) {
    static const wchar_t kHint[] = L"Нажмите любую клавишу... / Press any key...";
    DWORD written = 0;
    WriteConsoleW(output, kHint, static_cast<DWORD>(sizeof kHint / sizeof kHint[0] - 1), &written,
                  nullptr);
  }
  // Keys as events, Ctrl-C among them, so that it too closes the window with the run's status.
  SetConsoleMode(input, 0);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(input, &record, 1, &count)) {
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
}

LONG WINAPI on_unhandled_fault(EXCEPTION_POINTERS* fault) {
  const DWORD code = fault->ExceptionRecord->ExceptionCode;
  char line[] = "unhandled fault 0x00000000\r\n";
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 8; ++i) line[18 + i] = kDigits[(code >> (28 - 4 * i)) & 0xFu];
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &written, nullptr);
  // At once, as Windows itself ends a faulting process: the other threads may hold locks.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// No other process shares this console: Windows made it for this program (from a console or
// a script, the shell shares it too).
bool console_made_for_this_program() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(words[i]));
  LocalFree(words);
  return arguments;
}

void end_on_unhandled_fault() { SetUnhandledExceptionFilter(on_unhandled_fault); }

void end_process(int status) {
  if (console_made_for_this_program()) wait_for_a_key();
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace lab
