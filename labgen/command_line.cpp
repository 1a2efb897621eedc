/*
 * Turns the argument list into a Command or a usage error, and holds the help and version texts.
 * parse_command_line() first has parse_options() sort the arguments into an Options and a list of
 * operands; the first operand then sends both to verify_command() or generate_command(), which
 * check that the options fit together and fill in the request. Errors travel upwards as strings,
 * where empty means none, and nothing here prints or exits. Options borrows some of its text from
 * the arguments, so these must stay alive during the parse.
 */
#include "labgen/command_line.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "labgen/messages.h"

namespace labgen {

// One message per paragraph and per option, so that a new option is one new message for the
// translators and leaves the others' translations in use.
std::string usage_text() {
  // Neighbouring literals within one tr() are joined into a single message, so a break between two
  // of them in the source is not a line break in the output; only \n is. The bare "\n" pieces stay
  // outside tr(), so the blank lines between sections do not depend on a translation.
  return tr("Usage: labgen lab1|lab5|lab67 [OPTION]... VARIANTS...\n"
            "  or:  labgen lab1|lab5|lab67 [OPTION]... --count N\n"
            "  or:  labgen verify FILE [--year YYYY|FIRST-LAST]\n") +
         tr("  or:  labgen verify --key KEY FILE... [--year YYYY|FIRST-LAST]\n") +
         tr("  or:  labgen grade --key KEY ANSWERS.csv [-o GRADES.csv]\n"
            "                    [--tolerance FIELD=REL]... [--points FIELD=N]...\n") +
         tr("  or:  labgen quiz lab1|lab5|lab67 VARIANTS --key-fields F1,F2,... [--year YYYY]\n"
            "                    [--lang ru|en] [--tolerance FIELD=REL]... -o BANK.xml\n") +
         tr("Write the data file of every listed variant, byte for byte the file that lab1gen,\n"
            "lab5gen or lab67gen writes for that variant in that year, and optionally an answer "
            "key.\n"
            "With verify, tell which programs, variants and years write exactly FILE.\n") +
         tr("With verify --key, whose file of that key each FILE is.\n") +
         tr("With grade, mark the answers in ANSWERS.csv (a row per student: a student or variant\n"
            "column and columns of the key's fields) against KEY: a number is right when the key\n"
            "rounded or cut to the digits written (two at least) gives it, or within the field's\n"
            "--tolerance, relative; --points gives a field other than 1 point. The grades go to\n"
            "GRADES.csv and, for a grade book, GRADES.gradebook.csv (or to standard output).\n") +
         tr("With quiz, write a Moodle XML question bank: a Cloze question per variant with its\n"
            "data file attached and a sub-question per field of --key-fields, a number right\n"
            "to three significant digits (or within --tolerance), a verdict or active factor\n"
            "as a choice.\n") +
         "\n" +
         tr("VARIANTS are numbers from 0 to 65535, ranges and comma-separated lists of them:\n"
            "7, 1-30, 1,5,9-12. A range costs what its highest variant costs.\n") +
         "\n" +
         tr("  --year YYYY       the calendar year of the files (default: the current year);\n"
            "                    for verify also a range FIRST-LAST (default: this year and\n"
            "                    the ten before it)\n") +
         tr("  -o, --output DIR  write the files into the folder DIR, made if missing "
            "(default: .)\n") +
         tr("      --full-names  name each file prefix + the whole variant number + .txt,\n"
            "                    so that variants such as 10 and 100 do not share a file name\n") +
         tr("      --key FILE    write the answer key to FILE: CSV for .csv (its conventions in\n"
            "                    the same name with .conventions.txt for .csv), JSON for .json\n") +
         tr("                    The key is the teacher's: it may not lie inside DIR.\n") +
         tr("      --key-with-files  let the key lie inside DIR all the same\n") +
         tr("      --unlike SOURCE leave out every variant whose file equals a file of SOURCE: a "
            "key\n"
            "                    that labgen wrote, or YEAR:VARIANTS such as 2025:1-30; "
            "repeatable\n") +
         tr("      --count N     the N lowest variants from 1 up that are not left out, in place\n"
            "                    of VARIANTS\n") +
         tr("      --roster FILE a class list in CSV (names under student, name, ФИО...; an\n"
            "                    optional variant column): each student gets the given variant\n"
            "                    or the next one of VARIANTS or --count, written into\n"
            "                    DIR/STUDENT/\n") +
         tr("      --help        display this help and exit\n") +
         tr("      --version     output version information and exit\n") + "\n" +
         tr("Files are written to temporary names in the target folder and renamed when the "
            "whole\n"
            "batch is ready; a failure leaves no half-written file. A roster, a key of --unlike "
            "or a\n"
            "batch with too few variants left is refused before anything is written.\n") +
         "\n" +
         tr("Exit status: 0 success; 1 a failure (a variant that cannot be generated, a file "
            "that\n"
            "cannot be written, or for verify a file that no variant writes); 2 a usage error.\n");
}

// Only the description goes through tr(), so the first line, with name and number, reads the same
// in every language.
std::string version_text() {
  return "labgen 1.0.0\n" +
         tr("Data files of the statistics labs 1, 5 and 6-7 for a whole class, with the answer "
            "key.") +
         "\n";
}

namespace {

// Takes one to four digits and nothing else: a sign, a blank or a letter gives no year.
std::optional<std::uint16_t> parse_year(std::string_view text) {
  // The length limit keeps the value at 9999 or below, so neither the sum in the loop nor the cast
  // to 16 bits can overflow.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Refuses "0" and "0000"; leading zeros as such are accepted, so "0007" is year 7.
  if (value < 1) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// What the options said, before it is known which command they belong to. An unset optional means
// that the option was not given, which lets verify_command() refuse options that do not apply to
// it.
struct Options {
  // Kept as text because the commands read it differently: verify takes a range, generating files
  // takes one year. set_option() has already checked that it parses.
  std::optional<std::string_view> year;
  std::optional<std::uint16_t> count;
  std::vector<std::string> unlike;
  std::optional<std::string> roster;
  std::optional<std::string> output;
  bool full_names = false;
  bool key_with_files = false;
  std::optional<std::string> key;
  // The command or lab name comes first, then its files or variant lists, in the order given.
  std::vector<std::string_view> operands;
};

// This list and the branches of set_option() must agree: a name added only here would fall into
// the last branch there and be stored as the key's path.
bool takes_value(std::string_view name) {
  for (const std::string_view option :
       {"--year", "--count", "--unlike", "--roster", "-o", "--output", "--key"}) {
    if (name == option) return true;
  }
  return false;
}

// Sets the option `name` (one that takes_value) to `text`; returns the usage error, empty when
// none.
std::string set_option(std::string_view name, std::string_view text, Options& options) {
  if (name == "--year") {
    if (!parse_year_range(text)) {
      return tr(
          "invalid year '{1}': use a year from 1 to 9999 (for verify also a range such as "
          "2016-2026)",
          text);
    }
    options.year = text;
  } else if (name == "--count") {
    // Zero is a variant number but no useful count, so it is refused separately from text that is
    // not a number.
    options.count = parse_variant(text);
    if (!options.count || *options.count == 0) {
      return tr("invalid count '{1}': use a number from 1 to 65535", text);
    }
  } else if (name == "--unlike") {
    if (text.empty()) return tr("an empty --unlike");
    // Repeated --unlike options add up, while for the other options set here the last one given
    // wins.
    options.unlike.emplace_back(text);
  } else if (name == "--roster") {
    if (text.empty()) return tr("an empty roster file name");
    options.roster = std::string(text);
  } else if (name == "-o" || name == "--output") {
    if (text.empty()) return tr("an empty output folder name");
    options.output = std::string(text);
  } else {  // --key
    // An empty name is let through here: verify_command() tests for it, and generate_command()
    // refuses it because key_format_of() finds no extension in it.
    options.key = std::string(text);
  }
  return {};
}

// Parses options and collects operands; returns the usage error, empty when none.
std::string parse_options(std::span<const std::string_view> args, Options& options,
                          std::optional<CommandKind>& early) {
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Operands and options may be mixed in any order. A lone "-" and an empty argument count as
    // operands, and the empty test must come before arg[0] is read.
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // Everything after the first "--" is an operand, even with a leading dash; a second "--" is
      // then an operand too.
      options_end = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      // "--year=2026" splits into the name "--year" and the attached value "2026". "--key="
      // attaches an empty value, which is not the same as no value: the next argument is not taken
      // for it.
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
      }
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      // The short form has its value directly behind it: "-oout" names the folder "out". An equals
      // sign is not cut off here, so "-o=out" names "=out".
      name = "-o";
      attached = arg.substr(2);
    }
    // Fetches the option's value, the attached one first and otherwise the next argument.
    const auto value = [&](std::string_view& out) -> std::string {
      if (attached) {
        out = *attached;
        return {};
      }
      if (i + 1 >= args.size()) return tr("option '{1}' requires an argument", name);
      // Moving i on keeps the loop from reading the value again as an option or operand. The value
      // is taken as it stands, so in "-o --key" the folder is named "--key".
      out = args[++i];
      return {};
    };
    if (name == "--help" || name == "--version") {
      if (attached) return tr("option '{1}' doesn't allow an argument", name);
      // The first of --help and --version wins. Parsing goes on afterwards, and
      // parse_command_line() lets this choice outrank an error found later.
      if (!early) early = name == "--help" ? CommandKind::kHelp : CommandKind::kVersion;
    } else if (name == "--full-names") {
      if (attached) return tr("option '{1}' doesn't allow an argument", name);
      options.full_names = true;
    } else if (name == "--key-with-files") {
      if (attached) return tr("option '{1}' doesn't allow an argument", name);
      options.key_with_files = true;
    } else if (takes_value(name)) {
      std::string_view text;
      if (auto error = value(text); !error.empty()) return error;
      if (auto error = set_option(name, text, options); !error.empty()) return error;
    } else {
      // Shows the whole argument, not just the name, so that the user sees "--foo=3" as it was
      // typed.
      return tr("unrecognized option '{1}'", arg);
    }
  }
  return {};
}

}  // namespace

std::optional<YearRange> parse_year_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  // Without a dash the position is npos, and substr() then yields the whole text, so a single year
  // needs no case of its own.
  const auto first = parse_year(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return YearRange{*first, *first};
  const auto last = parse_year(text.substr(dash + 1));
  // "2016-2026" gives both ends, and "2026-2026" is allowed. "2026-2016" is refused for its order,
  // "2016-" for its empty end, and "2016-2020-2024" because the second part still holds a dash.
  if (!last || *last < *first) return std::nullopt;
  return YearRange{*first, *last};
}

std::optional<KeyFormat> key_format_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Only the part after the last slash is searched, or a dot in a folder's name would count:
  // "keys.csv/list" has no extension.
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // A name whose only dot comes first, such as ".csv", is a bare name without an extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(base.substr(dot + 1));
  // Makes "KEY.CSV" a CSV key as well. The parameter is unsigned char because std::tolower is
  // undefined for negative values other than EOF, which a plain char beyond ASCII can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "csv") return KeyFormat::kCsv;
  if (extension == "json") return KeyFormat::kJson;
  return std::nullopt;
}

namespace {

std::string not_for_verify(std::string_view option) {
  return tr("option '{1}' does not apply to verify", option);
}

// Refuses options that have no meaning for verify instead of ignoring them. The first test that
// fails gives the message, so with several such options only one is named.
ParsedCommand verify_command(const Options& options, std::span<const std::string_view> rest) {
  if (options.output) return {std::nullopt, not_for_verify("-o")};
  if (options.key_with_files) return {std::nullopt, not_for_verify("--key-with-files")};
  if (options.full_names) return {std::nullopt, not_for_verify("--full-names")};
  if (options.count) return {std::nullopt, not_for_verify("--count")};
  if (!options.unlike.empty()) {
    return {std::nullopt, not_for_verify("--unlike")};
  }
  if (options.roster) return {std::nullopt, not_for_verify("--roster")};
  if (rest.empty()) return {std::nullopt, tr("verify: missing FILE")};
  // More than one file makes sense only against a key.
  if (rest.size() > 1 && !options.key) {
    return {std::nullopt, tr("verify: one FILE only, extra operand '{1}'", rest[1])};
  }
  if (options.key && options.key->empty()) return {std::nullopt, tr("an empty key file name")};
  Command command;
  command.kind = CommandKind::kVerify;
  command.verify.files.assign(rest.begin(), rest.end());
  command.verify.key = options.key;
  // Without --year the years stay as the request has them by default; no current year is worked
  // out here.
  if (options.year) command.verify.years = parse_year_range(*options.year);
  return {command, {}};
}

// Checks run from the year through the key to the variants, and the first problem ends the work;
// the half-filled command is then dropped.
ParsedCommand generate_command(Lab lab, const Options& options,
                               std::span<const std::string_view> rest) {
  Command command;
  GenerateRequest& request = command.generate;
  command.kind = CommandKind::kGenerate;
  request.lab = lab;
  if (options.year) {
    // The optional can be read without a test because set_option() stored only text that
    // parse_year_range() accepts.
    const YearRange years = *parse_year_range(*options.year);
    // The ends are compared, not the text, so "2026-2026" passes as the single year 2026.
    if (years.first != years.last) {
      return {std::nullopt,
              tr("a range of years '{1}' applies to verify only: give one year", *options.year)};
    }
    request.year = years.first;
  }
  request.count = options.count;
  request.unlike = options.unlike;
  request.roster = options.roster;
  request.full_names = options.full_names;
  if (options.output) request.output_folder = *options.output;
  if (options.key) {
    const auto format = key_format_of(*options.key);
    // The format comes from the name alone, so a key without a known extension is refused here,
    // before it could reach the request.
    if (!format) {
      return {std::nullopt,
              tr("cannot tell the key's format from '{1}': name it *.csv or *.json", *options.key)};
    }
    request.key_path = options.key;
    request.key_format = *format;
  } else if (options.key_with_files) {
    // Without a key there is nothing for --key-with-files to permit, so the option alone is an
    // error.
    return {std::nullopt, tr("option '--key-with-files' applies to a --key only")};
  }
  request.key_with_files = options.key_with_files;
  if (options.count) {
    // --count and a written list both say which variants to use, so giving both is an error rather
    // than a matter of precedence.
    if (!rest.empty()) {
      return {std::nullopt,
              tr("--count takes the place of VARIANTS: drop '{1}' or --count", rest[0])};
    }
    return {command, {}};
  }
  // With a roster whose every student has a variant, or whose remaining students take the
  // variants that follow, VARIANTS may be left out: the roster's own count is used.
  if (rest.empty()) {
    // The request leaves here with no variants and no count; whoever carries it out must take the
    // number from the roster.
    if (options.roster) return {command, {}};
    return {std::nullopt, tr("missing VARIANTS (or --count N)")};
  }
  for (const std::string_view list : rest) {
    // All lists go into the same set, so "1-3 7" and "1-3,7" ask for the same variants.
    const VariantListStatus status = add_variant_list(list, request.variants);
    if (!status.ok) return {std::nullopt, status.error};
  }
  return {command, {}};
}

}  // namespace

ParsedCommand parse_command_line(std::span<const std::string_view> args) {
  Options options;
  std::optional<CommandKind> early;
  // The error is held back until early has been looked at. "--help --foo" therefore shows the
  // help, but "--foo --help" gives the error, since parsing stops at --foo before --help is seen.
  const std::string error = parse_options(args, options, early);
  if (early) {
    Command command;
    command.kind = *early;
    return {command, {}};
  }
  if (!error.empty()) return {std::nullopt, error};
  // This test must come before front() and begin() + 1 below, which need at least one operand.
  if (options.operands.empty()) return {std::nullopt, tr("missing lab1, lab5, lab67 or verify")};

  const std::string_view what = options.operands.front();
  // A view into options.operands, valid only while options lives and the vector does not change;
  // both commands copy what they keep.
  const std::span<const std::string_view> rest(options.operands.begin() + 1,
                                               options.operands.end());
  if (what == "verify") return verify_command(options, rest);
  const auto lab = lab_from_name(what);
  if (!lab) {
    return {std::nullopt, tr("unknown data set '{1}': use lab1, lab5, lab67 or verify", what)};
  }
  return generate_command(*lab, options, rest);
}

}  // namespace labgen
