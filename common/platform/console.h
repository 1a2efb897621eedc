// The console facility: the bytes typed at the console, the bytes written to standard output,
// and the character set in which the console shows text.
//
// Shared by every platform: cp866_to_utf8. One source per platform gives the rest
// (posix/console.cpp, windows/console.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lab {

// Reads up to `size` bytes of console input from descriptor `source` (0 is standard input),
// waiting for at least one. Returns how many were read; 0 at the end of input or when the
// system refuses the read.
std::size_t read_console_input(int source, unsigned char* buffer, std::size_t size);

// Writes bytes to standard output unbuffered; retries partial writes, ignores failures.
void write_console_bytes(std::string_view bytes);

// The CP866 text converted for the console's character set: on POSIX the set of the
// terminal's locale (UTF-8 unless the locale names another set that can hold it), on Windows
// the console's output code page (866 keeps the bytes, 65001 is UTF-8; UTF-8 without a
// console).
std::string console_text(std::string_view cp866);

// True when standard descriptor 0, 1 or 2 is a terminal (POSIX) or a console (Windows).
bool standard_stream_is_console(int descriptor);

// Writes one line of UTF-8 text and a line end on standard error in the console's character set
// (POSIX: the set of the terminal's locale, as console_text; a character the set lacks becomes
// '?'. Windows: the console's own wide text). Meant for a console alone; ignores failures.
void write_console_line(std::string_view utf8);

// The current folder's path as UTF-8 (POSIX: the path's bytes, read in the locale's character
// set when that is not UTF-8); empty when it cannot be found.
std::string current_folder_text();

// Converts CP866 to UTF-8; box drawing and the other signs of 0xB0..0xDF and 0xF2..0xFF,
// which the programs' texts do not use, become U+FFFD.
std::string cp866_to_utf8(std::string_view cp866);

}  // namespace lab
