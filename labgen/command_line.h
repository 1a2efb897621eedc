// The command line of labgen, parsed into a request; a usage error comes back as its message.
//
//   labgen lab1|lab5|lab67 [--year YYYY] [-o DIR] [--full-names] [--key FILE]
//                          [--key-with-files] [--unlike SOURCE]... [--roster FILE]
//                          VARIANTS... | --count N
//   labgen verify [--year YYYY | --year FIRST-LAST] FILE
//   labgen verify --key KEY [--year YYYY | --year FIRST-LAST] FILE...
//   labgen --help | --version
//
// Options and operands may come in any order; "--" ends the options. Long options take their
// value as "--year 2026" or "--year=2026", -o as "-o DIR" or "-oDIR". A repeated option keeps
// its last value, except --unlike, whose values add up. --help and --version act where they stand,
// as with getopt: an option error before them is reported, nothing after them is looked at, and no
// operand is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/key_format.h"
#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

struct GenerateRequest {
  Lab lab{};
  std::optional<std::uint16_t> year;  // none: the current year
  std::string output_folder = ".";
  bool full_names = false;
  std::optional<std::string> key_path;
  KeyFormat key_format = KeyFormat::kCsv;
  bool key_with_files = false;  // --key-with-files: the key may lie among the students' files
  VariantSet variants;          // empty when `count` is given
  std::optional<std::uint16_t> count;  // --count: the N lowest suitable variants from 1 up
  std::vector<std::string> unlike;     // --unlike SOURCEs, in command-line order
  std::optional<std::string> roster;   // --roster FILE
};

// Years from `first` to `last`, both included.
struct YearRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  friend bool operator==(const YearRange&, const YearRange&) = default;
};

struct VerifyRequest {
  std::vector<std::string> files;  // one without a key, any number with it
  std::optional<std::string> key;  // --key: whose file each one is, by this key
  std::optional<YearRange> years;  // none: the current year and the ten before it
};

enum class CommandKind { kHelp, kVersion, kGenerate, kVerify };

struct Command {
  CommandKind kind = CommandKind::kHelp;
  GenerateRequest generate;
  VerifyRequest verify;
};

struct ParsedCommand {
  std::optional<Command> command;
  std::string error;  // the usage error when there is no command: "unknown option '--yaer'"
};

// `args` without the program name.
ParsedCommand parse_command_line(std::span<const std::string_view> args);

// "2026" -> {2026, 2026}; "2016-2026" -> {2016, 2026}; years 1 to 9999, ascending; else nullopt.
std::optional<YearRange> parse_year_range(std::string_view text);

// The key's format by the file's extension, in any case: ".csv" or ".json"; else nullopt.
std::optional<KeyFormat> key_format_of(std::string_view path);

std::string usage_text();    // the text of --help, in the user's language
std::string version_text();  // the text of --version

}  // namespace labgen
