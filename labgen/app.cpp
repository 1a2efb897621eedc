/*
 * Carries out labgen's commands: run_labgen parses the arguments, passes grade and quiz on, and
 * sends the rest to generate or verify. Each function reports its own errors and returns an exit
 * status for its caller to pass up. Results go to `out`, and warnings, errors and progress to
 * `err`. generate reads and checks its inputs before the batch is executed, so a refusal up to
 * that point leaves nothing written. An interrupt during reading or searching travels as the
 * exception Interrupted until a function here turns it into kExitInterrupted.
 */
#include "labgen/app.h"

#include <chrono>
#include <vector>

#include "common/fpu.h"
#include "common/platform/calendar.h"
#include "common/platform/interrupts.h"
#include "common/platform/process.h"
#include "labgen/batch_execute.h"
#include "labgen/batch_plan.h"
#include "labgen/batch_report.h"
#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/data_file.h"
#include "labgen/folders.h"
#include "labgen/grade.h"
#include "labgen/key_files.h"
#include "labgen/key_place.h"
#include "labgen/messages.h"
#include "labgen/output_batch.h"
#include "labgen/platform/folders.h"
#include "labgen/quiz.h"
#include "labgen/roster.h"
#include "labgen/sha256.h"
#include "labgen/unlike.h"
#include "labgen/verify.h"

namespace labgen {
namespace {

// Reads a roster or a key within its bound (labgen/data_file.h). A wait (a named pipe with no
// writer) that an interrupt ends throws Interrupted.
BoundedRead read_input(const std::string& path, std::size_t limit) {
  BoundedRead read = read_bounded_file(path, limit);
  // Only an interrupt throws. A file that is too long or cannot be read comes back as an outcome,
  // for the caller to word its own message.
  if (read.outcome == BoundedRead::Outcome::kInterrupted) throw Interrupted{};
  return read;
}

// The roster's students into `students`; kExitSuccess, or the status after reporting why not.
int read_roster(const std::string& path, std::vector<RosterEntry>& students, std::ostream& err) {
  BoundedRead read;
  try {
    read = read_input(path, kLongestRoster);
  } catch (const Interrupted&) {
    err << "labgen: " << tr("interrupted; nothing was written") << "\n";
    return kExitInterrupted;
  }
  // A roster over the bound is refused whole, not cut, since a cut one would silently drop
  // students.
  if (read.outcome != BoundedRead::Outcome::kWhole) {
    const std::string why =
        read.outcome == BoundedRead::Outcome::kTooLong
            ? tr("longer than {1}, more than any class needs", size_text(kLongestRoster))
            : read.error;
    err << "labgen: " << tr("cannot read the roster '{1}': {2}; nothing was written", path, why)
        << "\n";
    return kExitFailure;
  }
  Roster roster = parse_roster(read.bytes);
  // This and the next message are warnings: the roster is still used, and the user is told how it
  // was understood.
  if (roster.windows_1251) {
    err << "labgen: "
        << tr("the roster '{1}' is not UTF-8, so it was read as Windows-1251 (Cyrillic)", path)
        << "\n";
  }
  if (roster.ok && !roster.unknown_header.empty()) {
    err << "labgen: "
        << tr("the roster '{1}' has one column, so its first line '{2}' was taken as the "
              "column's name, not as a student; if it is a student, put a line 'student' above it",
              path, roster.unknown_header)
        << "\n";
  }
  // A roster that was read but makes no sense counts as a usage error, unlike one that could not
  // be read, which is a failure.
  if (!roster.ok) {
    usage_error(err, tr("roster '{1}', {2}; nothing was written", path, roster.error));
    return kExitUsage;
  }
  // Reached only on success; on each earlier return `students` is left as it was.
  students = std::move(roster.entries);
  return kExitSuccess;
}

// The files that the batch must be unlike, from every --unlike; false after reporting an error.
bool load_unlike(const GenerateRequest& request, UnlikeFiles& unlike, std::ostream& err,
                 int& status) {
  for (const std::string& source : request.unlike) {
    std::string error;
    // Three outcomes: an error is a malformed year and variant list; a value is a valid one, such
    // as "2025:1-30"; neither means that the source is the path of a key file.
    const auto which = parse_year_variants(source, error);
    if (!error.empty()) {
      usage_error(err, tr("--unlike {1}", error));
      status = kExitUsage;
      return false;
    }
    std::size_t files = 0;
    if (which) {
      // These files are known by their hashes alone, added to the same set as those from key
      // files, so plan_batch need not care where a hash came from.
      files = add_variant_hashes(request.lab, *which, unlike.hashes);
    } else {
      // May throw Interrupted, which generate catches.
      const BoundedRead key = read_input(source, kLongestKey);
      if (key.outcome != BoundedRead::Outcome::kWhole) {
        const std::string why =
            key.outcome == BoundedRead::Outcome::kTooLong
                ? tr("longer than {1}, more than any key labgen writes", size_text(kLongestKey))
                : key.error;
        err << "labgen: " << tr("cannot read the key '{1}': {2}; nothing was written", source, why)
            << "\n";
        status = kExitFailure;
        return false;
      }
      files = add_key_hashes(key.bytes, request.lab, unlike.hashes, error);
      if (!error.empty()) {
        usage_error(err, tr("--unlike '{1}': {2}", source, error));
        status = kExitUsage;
        return false;
      }
    }
    unlike.exclusions.push_back({source, files});
  }
  return true;
}

// A class batch: its inputs read, then plan_batch, execute and report (labgen/batch_*.h).
int generate(const GenerateRequest& given, std::ostream& err) {
  // The checks that need only the request come first, before any file is opened.
  if (const auto error = request_error(given)) {
    usage_error(err, *error);
    return kExitUsage;
  }
  // A key with a path of its own may not land among the generated files unless key_with_files asks
  // for that.
  if (given.key_path && !given.key_with_files) {
    const SplitPath key = split_path(*given.key_path);
    if (key_folder_among_files(key.folder, given.output_folder)) {
      usage_error(err, key_among_files_message(key.name, given.output_folder));
      return kExitUsage;
    }
  }
  std::vector<RosterEntry> roster;
  if (given.roster) {
    if (const int status = read_roster(*given.roster, roster, err); status != kExitSuccess) {
      return status;
    }
  }
  // Runs after reading because it compares the request with the students themselves; without a
  // roster the list is empty.
  if (const auto error = roster_error(given, roster)) {
    usage_error(err, *error);
    return kExitUsage;
  }
  if (const std::string clash = key_name_clash(given, roster); !clash.empty()) {
    usage_error(err, tr("roster '{1}', {2}; nothing was written", *given.roster, clash));
    return kExitUsage;
  }

  // Must come before the first table is computed. load_unlike may already generate variants for
  // their hashes, and those must match the files' bytes exactly.
  lab::settle_floating_point();
  GenerateRequest request = given;
  // The year is settled once, in a copy, so that planning and the --unlike files work with the
  // same one even if the calendar year changes during the run.
  request.year = given.year.value_or(lab::current_year());
  UnlikeFiles unlike;
  try {
    int status = 0;
    if (!load_unlike(request, unlike, err, status)) return status;
  } catch (const Interrupted&) {
    err << "labgen: " << tr("interrupted; nothing was written") << "\n";
    return kExitInterrupted;
  }

  const PlannedBatch planned = plan_batch(request, roster, unlike);
  if (!planned.plan) {  // the checks above have passed: not reached
    usage_error(err, planned.error);
    return kExitUsage;
  }
  // Declared outside the block so that it outlives the batch: report runs only after the
  // destructors of `batch` and then `folders` have done their work.
  BatchOutcome outcome;
  {
    FolderMaker folders;  // destroyed after the batch, which empties them first
    OutputBatch batch;
    outcome = execute(*planned.plan, folders, batch);
  }
  return report(*planned.plan, outcome, err);
}

// What verify finds for one file: which programs, variants and years write it.
int search_writers(const std::string& file, const YearRange& years, std::ostream& out,
                   std::ostream& err) {
  // Each outcome but kWhole ends here. A file that is too long is still an answer, so its report
  // goes to `out`, whereas a failed read is an error and goes to `err`.
  const BoundedRead read = read_data_file(file);
  switch (read.outcome) {
    case BoundedRead::Outcome::kWhole: break;
    case BoundedRead::Outcome::kTooLong:  // no program's table, nothing to search
      out << verify_report(file, "", {}, years.first, years.last,
                           TableProblem{TableProblem::Kind::kTooLong})
                 .text;
      return kExitFailure;
    case BoundedRead::Outcome::kFailed:
      err << "labgen: " << tr("cannot read '{1}': {2}", file, read.error) << "\n";
      return kExitFailure;
    case BoundedRead::Outcome::kInterrupted:
      err << "labgen: " << tr("interrupted") << "\n";
      return kExitInterrupted;
  }
  const std::string& bytes = read.bytes;
  // The search compares the bytes of the file with tables computed here, so the floating-point
  // state must be settled first.
  lab::settle_floating_point();
  // Progress on a terminal once the search has taken a second: "\r" goes back to the line's
  // start, and spaces wipe what a longer line left.
  const bool terminal = lab::standard_error_is_terminal();
  const auto started = std::chrono::steady_clock::now();
  bool shown = false;
  std::string last_line;
  // The width in columns to which progress lines are padded and which wipe() clears.
  constexpr std::size_t kLine = 60;
  const auto wipe = [&] {
    // Does nothing until a line has been shown, so a quick search or a redirected `err` gets no
    // stray control characters.
    if (shown) err << '\r' << std::string(kLine, ' ') << '\r' << std::flush;
  };
  const SearchProgress progress = [&](double done, const std::string& what) {
    // The second is counted from before the search, not from the last call, so progress appears
    // only for searches that turn out long.
    if (!terminal || std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) return;
    if (what.empty()) return wipe();
    std::string line = "labgen: " + tr("searching {1}... {2}%", what, static_cast<int>(done * 100));
    if (line == last_line) return;  // the terminal gets a line when it says something new
    last_line = line;
    // Padded by characters, not bytes: a Cyrillic letter is two bytes and one column.
    std::size_t columns = 0;
    // Counts the bytes that start a character: UTF-8 continuation bytes have the form 10xxxxxx, so
    // masking with 0xC0 gives 0x80. A letter written D0 94 counts once, for its first byte.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // A line of 40 columns gets 20 spaces, enough to cover a longer one shown before it.
    if (columns < kLine) line.append(kLine - columns, ' ');
    err << '\r' << line << std::flush;
    shown = true;
  };
  std::vector<YearMatch> matches;
  try {
    matches = find_writers_in_years(bytes, years.first, years.last, progress);
  } catch (const Interrupted&) {
    // Clears the progress first, so that the message does not run on from it.
    wipe();
    err << "labgen: " << tr("interrupted") << "\n";
    return kExitInterrupted;
  }
  const VerifyReport report = verify_report(file, bytes, matches, years.first, years.last);
  out << report.text;
  // The hint goes to `err`, so that `out` holds the report alone.
  if (!report.hint.empty()) err << "labgen: " << report.hint << "\n";
  return report.found ? kExitSuccess : kExitFailure;
}

// "the file of Петрова Анна, lab5gen variant 27, 2026" for the records of one file's bytes
// (several students when they were given one variant); without a roster, the file's name in
// the key.
std::string whose_file(const std::vector<KeyFile>& records) {
  // Expects at least one record, since it takes the first one below. Records without a student are
  // skipped in the joining.
  std::string students;
  for (const KeyFile& record : records) {
    if (record.student.empty()) continue;
    // Folds the names one at a time: "A", then "A and of B", then "A and of B and of C".
    students = students.empty() ? record.student : tr("{1} and of {2}", students, record.student);
  }
  const KeyFile& first = records.front();
  if (students.empty()) {
    return tr("the file of {1} variant {2}, {3}, {4} in the key", first.program, first.variant,
              first.year, first.file);
  }
  return tr("the file of {1}, {2} variant {3}, {4}", students, first.program, first.variant,
            first.year);
}

// verify --key: whose file of the key each file is; a file that is no file of the key is then
// searched for as verify does without a key.
int verify_by_key(const VerifyRequest& request, const YearRange& years, std::ostream& out,
                  std::ostream& err) {
  // An interrupt here or in the loop is thrown on to verify, which reports it.
  const BoundedRead read = read_input(*request.key, kLongestKey);
  if (read.outcome != BoundedRead::Outcome::kWhole) {
    err << "labgen: "
        << tr("cannot read the key '{1}': {2}", *request.key,
              read.outcome == BoundedRead::Outcome::kTooLong
                  ? tr("longer than {1}, more than any key labgen writes", size_text(kLongestKey))
                  : read.error)
        << "\n";
    return kExitFailure;
  }
  const KeyFiles key = read_key_files(read.bytes);
  if (!key.error.empty()) {
    usage_error(err, tr("the key '{1}': {2}", *request.key, key.error));
    return kExitUsage;
  }
  // One file that fails makes the whole run a failure; later files that are found do not set it
  // back. The remaining files are still looked at.
  int status = kExitSuccess;
  for (const std::string& file : request.files) {
    const BoundedRead data = read_data_file(file);
    if (data.outcome == BoundedRead::Outcome::kInterrupted) throw Interrupted{};
    if (data.outcome == BoundedRead::Outcome::kFailed) {
      err << "labgen: " << tr("cannot read '{1}': {2}", file, data.error) << "\n";
      status = kExitFailure;
      continue;
    }
    // A file over the bound has no hash to look up, so it is treated as not in the key, and
    // search_writers then reports its length.
    const std::vector<KeyFile> records = data.outcome == BoundedRead::Outcome::kWhole
                                             ? files_with_hash(key, sha256_hex(data.bytes))
                                             : std::vector<KeyFile>{};
    if (!records.empty()) {
      out << file << ": " << whose_file(records) << "\n";
      continue;
    }
    out << file << ": " << tr("no file of the key '{1}'", *request.key) << "\n";
    // The status is a failure even if the search then finds a writer, because the question was
    // whether the file is in the key.
    status = kExitFailure;
    // search_writers has already reported the interrupt, so the status is returned and not thrown,
    // which would print the message twice.
    if (search_writers(file, years, out, err) == kExitInterrupted) return kExitInterrupted;
  }
  return status;
}

int verify(const VerifyRequest& request, std::ostream& out, std::ostream& err) {
  YearRange years;
  if (request.years) {
    years = *request.years;
  } else {
    years.last = lab::current_year();
    // By default the current year and the ten before it, eleven in all: 2026 gives 2016 to 2026.
    // The test keeps the subtraction from going to zero or below, so the first year is at least 1.
    years.first = years.last > 10 ? static_cast<std::uint16_t>(years.last - 10) : 1;
  }
  // Without a key only the first file is searched, so the request must hold at least one.
  if (!request.key) return search_writers(request.files.front(), years, out, err);
  try {
    return verify_by_key(request, years, out, err);
  } catch (const Interrupted&) {
    err << "labgen: " << tr("interrupted") << "\n";
    return kExitInterrupted;
  }
}

}  // namespace

// To be called before run_labgen: interrupts are noted from then on, and lab::interrupt_noted is
// handed over as the test by which labgen's code learns of them.
void install_signal_handlers() {
  lab::note_interrupts();
  lab::end_on_unhandled_fault();
  set_interrupt_test(lab::interrupt_noted);
}

int run_labgen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  // grade and quiz parse their own arguments, so they are split off before parse_command_line,
  // without their first word. The test for emptiness keeps args[0] valid.
  if (!args.empty() && args[0] == "grade") return run_grade(args.subspan(1), out, err);
  if (!args.empty() && args[0] == "quiz") return run_quiz(args.subspan(1), out, err);
  const ParsedCommand parsed = parse_command_line(args);
  if (!parsed.command) {
    usage_error(err, parsed.error);
    return kExitUsage;
  }
  const Command& command = *parsed.command;
  switch (command.kind) {
    case CommandKind::kHelp: out << usage_text(); return kExitSuccess;
    case CommandKind::kVersion: out << version_text(); return kExitSuccess;
    case CommandKind::kGenerate: return generate(command.generate, err);
    case CommandKind::kVerify: return verify(command.verify, out, err);
  }
  // Each kind above returns, so this is reached only by a kind that has no case.
  return kExitFailure;
}

// Writes the collected text to standard output at the end of a run and returns the status to exit
// with. With no text it does not touch the output, so a closed one does no harm to a run that had
// nothing to say.
int finish_standard_output(std::string_view text, int status, std::ostream& err) {
  if (text.empty()) return status;
  const lab::FileHandle output = lab::standard_handle(1);
  std::string error = lab::write_whole(output, text);
  // Closing can reveal an error that writing did not, such as a full disk. It is tried only after
  // a successful write, so the first error is the one reported.
  if (error.empty()) error = lab::close_written_file(output);
  if (error.empty()) return status;
  err << "labgen: " << tr("cannot write to standard output: {1}", error) << "\n";
  // A status that already tells of a failure or an interrupt is kept; only success is turned into
  // failure.
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace labgen
