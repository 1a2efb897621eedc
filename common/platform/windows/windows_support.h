// What the Windows sources of the platform layer share among themselves: UTF-8 inside, UTF-16
// at the system's edge. Every text and path that crosses into the system is converted here.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

namespace lab {

// Set by the console control handler before it ends the process: a console read that the
// interrupt cut short must not be taken for the end of input.
extern std::atomic<bool> g_interrupt_under_way;

// Ends the run as an interrupt does: "^C" and CR LF on standard output, exit status 255.
[[noreturn]] void end_by_interrupt();

// The handle of standard descriptor 0, 1 or 2, or INVALID_HANDLE_VALUE.
HANDLE standard_stream(int descriptor);

// UTF-8 to UTF-16 and back. A byte that is not part of a UTF-8 sequence becomes U+FFFD; an
// unpaired surrogate becomes U+FFFD on the way back.
inline std::wstring wide_of(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

inline std::string utf8_of(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  }
  return utf8;
}

// A UTF-8 path as the wide functions take it. A path whose full form may be too long for the
// plain functions (a folder's name is limited to 248 characters, a file's to 260, counted from
// the drive also for a relative path) is given as the full path in the "\\?\" form, which
// they take up to 32,767 characters: "C:\a\...\b" -> "\\?\C:\a\...\b", a network path
// "\\?\UNC\server\share\...". A shorter one is passed as it is, relative or not, with "/"
// or "\".
inline std::wstring system_path(std::string_view utf8) {
  std::wstring wide = wide_of(utf8);
  constexpr std::size_t kPlainLimit = 240;  // below the folders' 248, with room for "\*"
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0 || length < kPlainLimit) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace lab
