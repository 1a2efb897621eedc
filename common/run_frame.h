// The run frame: everything one run does from the prompt to the exit status, except filling
// the table, which is the job of the program's generator.
//
// A run: prompt, read and check the variant (0..65535), create the file prefix + two characters
// of variant text + ".txt", position the random stream and call the generator by the
// profile's PositioningRule, write the table with a TAB between columns and CR LF after each
// row, close the file, say so on a console, exit 0. Any failure ends the run with its numbered
// report (and, where the user can act on it, advice: both lines on stderr are common/advice.h's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/advice.h"
#include "common/checks.h"
#include "common/console.h"
#include "common/extended.h"
#include "common/failure.h"
#include "common/platform/calendar.h"
#include "common/random_source.h"
#include "common/table_text.h"
#include "common/text_stream.h"

namespace lab {

enum class PositioningRule {
  FirstCallThenRepeat,  // generator once; for variant > 0: discard year draws, variant calls
  RepeatCalls,          // variant 0: one call; else discard year draws, variant calls
  SkipYearPlusVariant,  // variant > 0: discard year + variant draws (215 above 65535); one call
};

// How a row is split into write statements (it matters only on a character device, where each
// statement is handed to the system as it ends).
enum class RowPlan {
  StatementPerColumn,  // each column with its TAB, the last with the line end
  StatementPerRow,     // the whole row with its line end
};

template <class TableT>
struct RunProfile {
  std::string_view file_prefix;
  PositioningRule rule;
  RowPlan row_plan;
  void (*generator)(RandomSource&, TableT&);
};

// "Введите номер варианта -> " in CP866.
inline constexpr std::string_view kPromptCp866 =
    "\x82\xA2\xA5\xA4\xA8\xE2\xA5 \xAD\xAE\xAC\xA5\xE0 \xA2\xA0\xE0\xA8\xA0\xAD\xE2\xA0 -> ";

// Decimal text cut to 2 characters, "0" in front below 10: 7 -> "07", 123 -> "12".
std::string variant_text(std::uint16_t variant);

// prefix + variant text + ".txt": ("Lab_6-7", 5) -> "Lab_6-705.txt".
std::string output_file_name(std::string_view prefix, std::uint16_t variant);

// Start-up: floating-point environment, the "87" test (message and exit 255 when absent), and
// the interrupt handler.
void start_up();

// Positions the stream and calls `generate_once` as `rule` says; `year` is asked for only
// where the rule reads it. Each call is followed by a test of the floating-point faults.
template <class ReadYear, class Generate>
void position_and_generate(PositioningRule rule, std::uint16_t variant, ReadYear&& year,
                           RandomSource& source, Generate&& generate_once) {
  const auto call = [&] {
    generate_once();
    check_fp();
  };
  switch (rule) {
    case PositioningRule::FirstCallThenRepeat:
      call();
      if (variant > 0) {
        source.discard_draws(year());
        for (unsigned i = 0; i < variant; ++i) call();
      }
      break;
    case PositioningRule::RepeatCalls: {
      const std::uint16_t the_year = year();
      if (variant == 0) {
        call();
      } else {
        source.discard_draws(the_year);
        for (unsigned i = 0; i < variant; ++i) call();
      }
      break;
    }
    case PositioningRule::SkipYearPlusVariant: {
      const std::uint16_t the_year = year();
      if (variant > 0) source.discard_draws(add_u16(the_year, variant));
      call();
      break;
    }
  }
}

// Writes the table rows with TABs and CR LF, in the profile's statements, each checked. The
// text of each field is format_rows' (common/table_text.h), the same as in labgen's copies of
// the files.
template <class TableT>
void write_table(TextStream& file, const TableT& table, RowPlan plan) {
  format_rows(table, [&](std::string_view field, bool last) {
    file.write_string(field);
    // A statement ends after each field with its TAB (StatementPerColumn), or after the row
    // with its line end (StatementPerRow); it matters on a character device, where each
    // statement is handed to the system as it ends. Each statement is then checked.
    //
    // A failure report names the source line of its check ("at 0008:0073" is this file's
    // line 115): every check in this file keeps its line, so that the programs' reports stay
    // as they are. A line added above a check moves it.
    const bool statement_ends = last || plan == RowPlan::StatementPerColumn;
    if (!statement_ends) return;
    file.end_write_statement();
    check_io();
  });
}

// The variant number read from the console line: 0 to 65535, or the run ends with its report
// (201 out of range, 106 not a number).
std::uint16_t read_variant(ConsoleInput& input);

template <class TableT>
[[noreturn]] void run_frame(const RunProfile<TableT>& profile) {
  start_up();
  RunProgress progress;  // for the advice after a failure report
  try {
    // On a Windows console the prompt goes as characters, readable in any code page; a file,
    // a pipe or a terminal takes it in the console's character set.
    if (!write_console_text(1, cp866_to_utf8(kPromptCp866))) {
      TextStream console;
      console.attach(1);
      console.write_string(console_text(kPromptCp866));
      console.end_write_statement();
      check_io();
    }

    ConsoleInput input;
    const std::uint16_t variant = read_variant(input);

    TextStream file;
    progress.file_name = output_file_name(profile.file_prefix, variant);
    file.create_for_writing(progress.file_name);
    check_io();

    RandomSource source;
    TableT table;
    const auto read_year = [&] {
      progress.year = current_year();
      return *progress.year;
    };
    position_and_generate(profile.rule, variant, read_year, source, [&] {
      progress.generator_called = true;
      profile.generator(source, table);
    });

    write_table(file, table, profile.row_plan);
    file.close_stream();
    check_io();
    note_file_written(progress.file_name);
    halt_program(0);
  } catch (const RunFailure& failure) {
    report_advise_and_exit(failure, progress);
  }
}

}  // namespace lab
