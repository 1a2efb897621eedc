/*
 * Turns a failure number, together with how far the run had got, into one line of Russian advice,
 * and answers the two informational arguments. advice_text only chooses the words;
 * report_advise_and_exit writes them after the numbered report and ends the process. Messages are
 * composed in UTF-8 and converted when written: write_for_console first tries the console
 * directly, then falls back to CP866 and the terminal's character set. The progress record decides
 * between causes that share a number, so the run frame must keep it current.
 */
#include "common/advice.h"

#include <cstdio>
#include <cstring>

#include "common/console.h"

namespace lab {
namespace {

// The project's version, which the build defines (common/CMakeLists.txt).
constexpr const char* kVersion = LAB_VERSION;

// The device errors are a block of 32 numbers, both ends included: from 150 to 181.
bool is_file_failure(int number) {
  return number == kErrorPathNotFound || number == kErrorTooManyOpenFiles ||
         number == kErrorAccessDenied || number == kErrorDiskFull ||
         (number >= kErrorDeviceBase && number <= kErrorDeviceBase + 31);
}

// Why the file could not be written and what to do, by failure number.
std::string_view file_failure_reason(int number) {
  switch (number) {
    case kErrorPathNotFound:
      return "путь к нему не найден (текущая папка удалена или имя указывает в никуда); "
             "перейдите в существующую папку и запустите программу снова";
    case kErrorTooManyOpenFiles:
      return "открыто слишком много файлов; закройте лишние программы и запустите программу "
             "снова";
    case kErrorAccessDenied:
      return "нет права записи в эту папку или в этот файл (или под этим именем папка); "
             "запустите программу в своей папке";
    case kErrorDiskFull:
      return "на диске нет места (или превышен предел размера файла); освободите место или "
             "запустите программу в другой папке";
    // Callers check is_file_failure first, so only the device block arrives here.
    default: return "ошибка ввода-вывода устройства; запустите программу в другой папке";
  }
}

// Writes all of `text` to `stream`; false when it could not.
bool write_all(std::FILE* stream, std::string_view text) {
  // fwrite may only fill the stream's buffer, so a full disk or closed pipe can first show at the
  // flush; both must succeed. Empty text passes, as 0 bytes are asked for and 0 written.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// The text as the console shows it: in the character set of the terminal's locale.
std::string for_console(std::string_view utf8) { return console_text(utf8_to_cp866(utf8)); }

// Writes UTF-8 text: as characters on a Windows console, else in the console's character set.
bool write_for_console(int descriptor, std::FILE* stream, std::string_view utf8) {
  return write_console_text(descriptor, utf8) || write_all(stream, for_console(utf8));
}

std::string usage_text(std::string_view program, std::string_view file_prefix) {
  const std::string name(program);
  const std::string file = std::string(file_prefix) + "NN.txt";
  return "Использование: " + name + " [--help | --version]\n" +
         "Спрашивает номер варианта, целое число от 0 до 65535, и записывает таблицу\n" +
         "варианта в файл " + file + " в текущей папке (NN: первые две цифры номера,\n" +
         "07 для варианта 7). Номер можно ввести или передать: echo 7 | " + name + "\n" +
         "  --help     эта справка\n" + "  --version  версия программы\n" +
         "Подробнее: " + help_reference(name) + "\n";
}

}  // namespace

// An empty file name means the variant has not been accepted yet. That separates a range error in
// the user's input from one raised later, which falls through to the empty result.
std::string advice_text(const RunFailure& failure, const RunProgress& progress) {
  const int number = failure.number;
  const bool variant_read = !progress.file_name.empty();
  if (number == kErrorInvalidNumber || (number == kErrorRange && !variant_read)) {
    return "Номер варианта должен быть целым числом от 0 до 65535; запустите программу снова и "
           "введите такое число.";
  }
  // Only an overflow between reading the year and the first generator call can be blamed on the
  // variant. For 2026 the limit named is 65535 - 2026 = 63509.
  if (number == kErrorIntegerOverflow && progress.year && !progress.generator_called) {
    const unsigned year = *progress.year;
    return "В " + std::to_string(year) + " году наибольший номер варианта этой программы " +
           std::to_string(65535 - year) +
           " (65535 минус номер года); запустите программу снова с меньшим номером.";
  }
  if (variant_read && is_file_failure(number)) {
    return "Файл " + progress.file_name +
           " нельзя записать здесь: " + std::string(file_failure_reason(number)) + ".";
  }
  return "";
}

void report_advise_and_exit(const RunFailure& failure, const RunProgress& progress) {
  write_console_bytes(failure_report(failure));
  const std::string advice = advice_text(failure, progress);
  // The result of this write is ignored: losing the advice must not change the exit status, which
  // stays the failure number.
  if (!advice.empty()) write_for_console(2, stderr, advice + "\n");
  halt_program(failure.number);
}

void note_file_written(std::string_view file_name) {
  if (!standard_stream_is_console(2)) return;
  const std::string folder = current_folder_text();
  // Without a folder name the sentence would have no ending, so nothing is written.
  if (folder.empty()) return;
  // A variant that came through a pipe left no line end after the prompt on the console.
  if (standard_stream_is_console(1) && !standard_stream_is_console(0)) write_console_line("");
  write_console_line("Файл " + std::string(file_name) + " записан в папку " + folder);
}

// Decodes one character per round and maps it by range. Ф is the bytes D0 A4: 0x10 shifted left by
// 6, or 0x24, gives 0x0424, which becomes 0x80 + 0x14 = 0x94.
std::string utf8_to_cp866(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Code stays 0 for whatever is not a complete two-byte sequence, and 0 matches no range below,
    // so it ends as '?'.
    unsigned code = 0;
    std::size_t length = 0;
    if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      length = 2;
    } else {
      // A three- or four-byte character is skipped whole and gives a single '?'. A stray
      // continuation byte, or a two-byte lead at the very end, counts as 1, so the loop moves
      // forward on malformed text too. A cut-off long sequence may carry i past the end, which the
      // loop condition allows for.
      length = (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    }
    i += length;
    if (code >= 0x0410 && code <= 0x043F) {  // А..Я, а..п
      out += static_cast<char>(0x80 + (code - 0x0410));
    } else if (code >= 0x0440 && code <= 0x044F) {  // р..я
      // CP866 splits the lowercase letters: the first 48 letters fill 0x80 to 0xAF, and the last
      // 16 resume at 0xE0, so one offset cannot serve both.
      out += static_cast<char>(0xE0 + (code - 0x0440));
    } else if (code == 0x0401) {  // Ё
      out += '\xF0';
    } else if (code == 0x0451) {  // ё
      out += '\xF1';
    } else {
      out += '?';
    }
  }
  return out;
}

void answer_help_or_version(int argc, char** argv, std::string_view program,
                            std::string_view file_prefix) {
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0;
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    const std::string text =
        help ? usage_text(program, file_prefix) : std::string(program) + " " + kVersion + "\n";
    // Ends the process inside the loop, so later arguments are not looked at; with no match the
    // function returns and the run goes on.
    halt_program(write_for_console(1, stdout, text) ? 0 : 1);
  }
}

}  // namespace lab
