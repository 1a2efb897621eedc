// What the Windows tests need another program on the console for (tests/wine_cases.py):
//   windows_helper interrupt SECONDS PROGRAM
//       starts PROGRAM on this console, waits, raises Ctrl-C on the console as the console
//       does when the key is pressed, and ends with PROGRAM's exit status
//   windows_helper hold FILE SECONDS  holds FILE open with no sharing, as a spreadsheet holds
//                                   a file it shows, prints "held" and waits
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "interrupt") == 0) {
    // The event reaches this program too: a handler takes it. (A null handler would pass the
    // ignoring of Ctrl-C on to PROGRAM.)
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[3], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
      return 2;
    }
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 3;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
  }
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
    const HANDLE file = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    CloseHandle(file);
    return 0;
  }
  std::fprintf(stderr, "usage: windows_helper interrupt SECONDS PROGRAM | hold FILE SECONDS\n");
  return 2;
}
