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

// True when standard descriptor `descriptor` is a Windows console, which takes text as
// characters (write_console_text); false for a file, a pipe and any POSIX terminal, which take
// bytes.
bool is_console(int descriptor);

// On a Windows console, writes the UTF-8 text on standard descriptor `descriptor` (1 or 2) as
// characters, so that it reads right whatever the console's code page (866, 65001, 437), and
// returns true; anywhere else writes nothing and returns false: the caller writes the bytes
// that a file, a pipe or a terminal takes.
bool write_console_text(int descriptor, std::string_view utf8);

// Writes UTF-8 text on standard descriptor `descriptor`: as characters on a Windows console,
// else its bytes as they are. Retries partial writes, ignores failures.
void write_standard_text(int descriptor, std::string_view utf8);

// Where a program's fuller description is, for the end of its --help: its manual page on POSIX
// ("man lab1gen"), the text beside the programs on Windows ("README-ru.txt").
std::string help_reference(std::string_view program);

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
