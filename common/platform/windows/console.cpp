#include "common/platform/console.h"

#include <algorithm>

#include "common/platform/windows/windows_support.h"

namespace lab {

HANDLE standard_stream(int descriptor) {
  const DWORD which = descriptor == 0   ? STD_INPUT_HANDLE
                      : descriptor == 1 ? STD_OUTPUT_HANDLE
                                        : STD_ERROR_HANDLE;
  const HANDLE handle = GetStdHandle(which);
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

std::size_t read_console_input(int source, unsigned char* buffer, std::size_t size) {
  const HANDLE input = standard_stream(source);
  DWORD got = 0;
  const BOOL ok = ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr);
  const DWORD error = ok ? 0 : GetLastError();
  if (!ok || got == 0) {
    // Ctrl-C on a console ends the read at once (as aborted), while the control handler
    // starts on a thread of its own: the interrupt must not be taken for an empty input
    // (failure 106), whichever of the two comes first.
    DWORD mode;
    if (GetConsoleMode(input, &mode)) {
      if (error == ERROR_OPERATION_ABORTED) end_by_interrupt();
      Sleep(500);
    }
    while (g_interrupt_under_way.load()) Sleep(INFINITE);
    return 0;
  }
  return got;
}

void write_console_bytes(std::string_view bytes) {
  const HANDLE output = standard_stream(1);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

bool is_console(int descriptor) {
  DWORD mode;
  return GetConsoleMode(standard_stream(descriptor), &mode) != 0;
}

bool write_console_text(int descriptor, std::string_view utf8) {
  const HANDLE output = standard_stream(descriptor);
  DWORD mode;
  if (!GetConsoleMode(output, &mode)) return false;
  const std::wstring wide = wide_of(utf8);
  // In pieces that an old console takes in one call, none of them ending inside a pair of
  // surrogates.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t count = std::min(kPiece, wide.size() - at);
    if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(output, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      break;
    }
    at += written;
  }
  return true;
}

void write_standard_text(int descriptor, std::string_view utf8) {
  if (write_console_text(descriptor, utf8)) return;
  const HANDLE output = standard_stream(descriptor);
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    utf8.remove_prefix(written);
  }
}

std::string help_reference(std::string_view) { return "README-ru.txt"; }

std::string console_text(std::string_view cp866) {
  // The console's output code page, also when standard output is redirected. A program
  // without a console (started with pipes by another program) writes UTF-8.
  const UINT page = GetConsoleOutputCP();
  if (page == 866) return std::string(cp866);
  const std::string utf8 = cp866_to_utf8(cp866);
  if (page == 0 || page == CP_UTF8) return utf8;
  const std::wstring wide = wide_of(utf8);
  const int wide_length = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(page, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return utf8;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(page, 0, wide.data(), wide_length, out.data(), length, nullptr, nullptr);
  return out;
}

bool standard_stream_is_console(int descriptor) {
  DWORD mode;
  return GetConsoleMode(standard_stream(descriptor), &mode) != 0;
}

void write_console_line(std::string_view utf8) {
  // The console shows wide text as it is, whatever its code page.
  write_console_text(2, std::string(utf8) + "\r\n");
}

std::string current_folder_text() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring path(length, L'\0');
  const DWORD got = GetCurrentDirectoryW(length, path.data());
  if (got == 0 || got >= length) return "";
  path.resize(got);
  return utf8_of(path);
}

}  // namespace lab
