// What the Windows tests need another program on the console for (tests/wine_cases.py):
//   windows_helper interrupt SECONDS PROGRAM
//       starts PROGRAM on this console, waits, raises Ctrl-C on the console as the console
//       does when the key is pressed, and ends with PROGRAM's exit status
//   windows_helper hold FILE SECONDS [SHARE]
//       holds FILE open, as a spreadsheet holds a file it shows, prints "held" and waits; with
//       no sharing, or sharing what SHARE names: r (reading), w (writing), d (deletion)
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
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "hold") == 0) {
    DWORD share = 0;
    for (const char* c = argc == 5 ? argv[4] : ""; *c != '\0'; ++c) {
      share |= *c == 'r'   ? FILE_SHARE_READ
               : *c == 'w' ? FILE_SHARE_WRITE
               : *c == 'd' ? FILE_SHARE_DELETE
                           : 0;
    }
    const HANDLE file = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    CloseHandle(file);
    return 0;
  }
  std::fprintf(stderr,
               "usage: windows_helper interrupt SECONDS PROGRAM | hold FILE SECONDS [SHARE]\n");
  return 2;
}
