#include "labgen/app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/platform/calendar.h"
#include "labgen/platform/folders.h"
#include "common/platform/interrupts.h"
#include "common/platform/process.h"
#include "common/fpu.h"
#include "labgen/answer_key.h"
#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/data_file.h"
#include "labgen/folders.h"
#include "labgen/messages.h"
#include "labgen/name_clash.h"
#include "labgen/output_batch.h"
#include "labgen/roster.h"
#include "labgen/sha256.h"
#include "labgen/unlike.h"
#include "labgen/verify.h"

namespace labgen {
namespace {

std::string failure_cause(Lab lab, int number) {
  switch (number) {
    case lab::kErrorIntegerOverflow:
      return lab == Lab::kLab67 ? "integer overflow: year + variant exceeds 65535"
                                : "integer overflow";
    case lab::kErrorRange:
      return "range check";
    case lab::kErrorDivisionByZero:
      return "division by zero";
    case lab::kErrorFloatOverflow:
      return "floating-point overflow";
    case lab::kErrorInvalidOperation:
      return "invalid floating-point operation";
    default:
      return "run-time error";
  }
}

// Consecutive variants that end with the same failure number, for one message each.
struct FailedRun {
  VariantSet variants;
  int number = 0;
};

void usage_error(std::ostream& err, const std::string& message) {
  err << "labgen: " << message << "\n" << tr("Try 'labgen --help' for more information.") << "\n";
}

// Reports a name clash (labgen/name_clash.h) as a usage error; false when there is none.
bool collision_error(Lab lab, const VariantSet& variants, bool full_names, std::ostream& err) {
  const std::optional<NameClash> clash = find_name_clash(lab, variants, full_names);
  if (!clash) return false;
  usage_error(err, name_clash_message(*clash));
  return true;
}

// Reads a roster or a key within its bound (labgen/data_file.h). A wait (a named pipe with no
// writer) that an interrupt ends throws Interrupted.
BoundedRead read_input(const std::string& path, std::size_t limit) {
  BoundedRead read = read_bounded_file(path, limit);
  if (read.outcome == BoundedRead::Outcome::kInterrupted) throw Interrupted{};
  return read;
}

// Stops a pass once --count has its variants.
struct Enough {};

// The files that the batch must be unlike, from every --unlike; false after reporting an error.
bool load_unlike(const GenerateRequest& request, std::set<std::string>& hashes,
                 std::vector<KeyExclusion>& exclusions, std::ostream& err, int& status) {
  for (const std::string& source : request.unlike) {
    std::string error;
    const auto which = parse_year_variants(source, error);
    if (!error.empty()) {
      usage_error(err, "--unlike " + error);
      status = kExitUsage;
      return false;
    }
    std::size_t files = 0;
    if (which) {
      files = add_variant_hashes(request.lab, *which, hashes);
    } else {
      const BoundedRead key = read_input(source, kLongestKey);
      if (key.outcome != BoundedRead::Outcome::kWhole) {
        err << "labgen: cannot read the key '" << source << "': "
            << (key.outcome == BoundedRead::Outcome::kTooLong
                    ? "longer than " + size_text(kLongestKey) + ", more than any key labgen writes"
                    : key.error)
            << "; nothing was written\n";
        status = kExitFailure;
        return false;
      }
      files = add_key_hashes(key.bytes, request.lab, hashes, error);
      if (!error.empty()) {
        usage_error(err, "--unlike '" + source + "': " + error);
        status = kExitUsage;
        return false;
      }
    }
    exclusions.push_back({source, files});
  }
  return true;
}

int generate(const GenerateRequest& request, std::ostream& err) {
  const Lab lab = request.lab;
  const bool count_mode = request.count.has_value() || request.variants.empty();
  if (!count_mode && request.unlike.empty() && !request.roster &&
      collision_error(lab, request.variants, request.full_names, err)) {
    return kExitUsage;
  }
  SplitPath key_path;
  if (request.key_path) {
    key_path = split_path(*request.key_path);
    if (key_path.name.empty()) {
      usage_error(err, "'" + *request.key_path + "' names no key file");
      return kExitUsage;
    }
  }

  // The roster: who gets which variant. Students without a variant take the pool's variants
  // in ascending order: those of the list that no student was given by name, or --count's.
  std::vector<RosterEntry> students;
  std::map<std::uint16_t, std::vector<std::size_t>> named;  // variant -> students given it
  std::size_t unassigned = 0;
  if (request.roster) {
    BoundedRead read;
    try {
      read = read_input(*request.roster, kLongestRoster);
    } catch (const Interrupted&) {
      err << "labgen: interrupted; nothing was written\n";
      return kExitInterrupted;
    }
    if (read.outcome != BoundedRead::Outcome::kWhole) {
      err << "labgen: cannot read the roster '" << *request.roster << "': "
          << (read.outcome == BoundedRead::Outcome::kTooLong
                  ? "longer than " + size_text(kLongestRoster) + ", more than any class needs"
                  : read.error)
          << "; nothing was written\n";
      return kExitFailure;
    }
    Roster roster = parse_roster(read.bytes);
    if (!roster.ok) {
      usage_error(err, "roster '" + *request.roster + "', " + roster.error + "; nothing was written");
      return kExitUsage;
    }
    students = std::move(roster.entries);
    for (std::size_t i = 0; i < students.size(); ++i) {
      if (students[i].variant) {
        named[*students[i].variant].push_back(i);
      } else {
        ++unassigned;
      }
    }
    if (request.count && *request.count < unassigned) {
      usage_error(err, "--count " + std::to_string(*request.count) + " is fewer than the " +
                           std::to_string(unassigned) + " students without a variant");
      return kExitUsage;
    }
  }
  // How many pool variants to take in count mode.
  const std::size_t wanted =
      request.roster ? unassigned : static_cast<std::size_t>(request.count.value_or(0));
  VariantSet pool_list;  // list mode
  if (!count_mode) {
    for (const std::uint16_t v : request.variants) {
      if (!named.contains(v)) pool_list.push_back(v);
    }
    if (request.roster && pool_list.size() < unassigned && request.unlike.empty()) {
      usage_error(err, std::to_string(unassigned) + " students have no variant, but VARIANTS " +
                           "give only " + std::to_string(pool_list.size()) +
                           " more; nothing was written");
      return kExitUsage;
    }
  }

  lab::settle_floating_point();
  const std::uint16_t year = request.year.value_or(lab::current_year());
  std::set<std::string> unlike_hashes;
  KeyContext context;
  context.with_student = request.roster.has_value();
  {
    int status = 0;
    try {
      if (!load_unlike(request, unlike_hashes, context.unlike, err, status)) return status;
    } catch (const Interrupted&) {
      err << "labgen: interrupted; nothing was written\n";
      return kExitInterrupted;
    }
  }

  // Every variant the pass must reach, ascending.
  VariantSet to_run;
  if (count_mode) {
    for (const auto& [v, who] : named) {
      if (v == 0) to_run.push_back(0);
    }
    for (unsigned v = 1; v <= 65535; ++v) to_run.push_back(static_cast<std::uint16_t>(v));
  } else {
    to_run = request.variants;
    for (const auto& [v, who] : named) to_run.push_back(v);
    std::sort(to_run.begin(), to_run.end());
    to_run.erase(std::unique(to_run.begin(), to_run.end()), to_run.end());
  }
  const std::uint16_t last_named = named.empty() ? 0 : named.rbegin()->first;
  const std::vector<bool> in_list = [&] {
    std::vector<bool> marks(65536, false);
    for (const std::uint16_t v : pool_list) marks[v] = true;
    return marks;
  }();

  try {
    FolderMaker folders;  // destroyed after the batch, which empties them first
    OutputBatch batch;
    folders.make(request.output_folder);
    const int folder = batch.add_folder(request.output_folder);
    std::vector<int> student_folders;
    for (const RosterEntry& student : students) {
      const std::string path = (request.output_folder.ends_with('/') ? request.output_folder
                                                                     : request.output_folder + "/") +
                               student.student;
      folders.make(path);
      student_folders.push_back(batch.add_folder(path));
    }
    if (!request.roster && !count_mode) {
      for (const std::uint16_t v : request.variants) {
        batch.check_replaceable(folder, file_name(lab, v, request.full_names));
      }
    }
    OutputBatch::PendingFile* key_file = nullptr;
    OutputBatch::PendingFile* conventions_file = nullptr;
    KeyWriter key_writer(lab, year, request.key_format, context.with_student);
    if (request.key_path) {
      folders.make(key_path.folder);
      const int key_folder = batch.add_folder(key_path.folder);
      batch.check_replaceable(key_folder, key_path.name);
      key_file = &batch.create(key_folder, key_path.name);
      key_file->append(key_writer.begin());
      if (request.key_format == KeyFormat::kCsv) {
        const std::string name = conventions_file_name(key_path.name);
        batch.check_replaceable(key_folder, name);
        conventions_file = &batch.create(key_folder, name);
      }
    }

    std::vector<FailedRun> failed;
    VariantSet taken;                                 // pool variants taken
    std::vector<std::optional<KeyRecord>> student_records(students.size());
    std::size_t next_student = 0;                     // the next student without a variant
    const auto next_unassigned = [&]() -> std::optional<std::size_t> {
      while (next_student < students.size() && students[next_student].variant) ++next_student;
      if (next_student == students.size()) return std::nullopt;
      return next_student++;
    };
    const auto pool_full = [&] {
      return request.roster ? taken.size() >= unassigned
                            : count_mode && taken.size() >= wanted;
    };
    const auto write_for = [&](const VariantOutcome& outcome, std::optional<std::size_t> student) {
      const std::string name = file_name(lab, outcome.variant, request.full_names);
      if (!student) {
        batch.check_replaceable(folder, name);
        batch.add(folder, name, outcome.text);
      } else {
        const int where = student_folders[*student];
        batch.check_replaceable(where, name);
        batch.add(where, name, outcome.text);
      }
      if (key_file == nullptr) return;
      KeyRecord record = key_record(lab, year, outcome, name);
      if (!student) {
        key_file->append(key_writer.record(record));
        return;
      }
      record.fields.insert(record.fields.begin(), {"student", students[*student].student});
      student_records[*student] = std::move(record);
    };
    try {
      generate_class(lab, year, to_run, [&](const VariantOutcome& outcome) {
        const std::uint16_t v = outcome.variant;
        const auto by_name = named.find(v);
        // A variant given to a student by name is not also handed out from the pool.
        const bool in_pool =
            (count_mode ? v >= 1 && by_name == named.end() : in_list[v]) && !pool_full();
        if (outcome.failure) {
          if (by_name != named.end() || (!count_mode && in_list[v])) {
            if (failed.empty() || failed.back().number != outcome.failure->number ||
                failed.back().variants.back() + 1 != v) {
              failed.push_back({{}, outcome.failure->number});
            }
            failed.back().variants.push_back(v);
          }
        } else {
          if (by_name != named.end()) {
            for (const std::size_t student : by_name->second) write_for(outcome, student);
          }
          if (in_pool) {
            if (!unlike_hashes.empty() && unlike_hashes.contains(sha256_hex(outcome.text))) {
              context.left_out.push_back(v);
            } else {
              taken.push_back(v);
              write_for(outcome, request.roster ? next_unassigned() : std::nullopt);
            }
          }
        }
        if (count_mode && pool_full() && v >= last_named) throw Enough{};
      });
    } catch (const Enough&) {
    }

    if (!pool_full() && (count_mode || request.roster)) {
      const std::size_t need = request.roster ? unassigned : wanted;
      err << "labgen: "
          << (request.roster ? std::to_string(need) + " students need a variant"
                             : "--count asked for " + std::to_string(need) + " variants")
          << ", but only " << taken.size()
          << (count_mode ? " variants of " + std::string(lab_info(lab).program) + " in " +
                               std::to_string(year)
                         : std::string(" of VARIANTS"))
          << (unlike_hashes.empty() ? " are left" : " are unlike the files of --unlike")
          << "; nothing was written\n";
      return kExitFailure;
    }
    if (!request.roster && collision_error(lab, taken, request.full_names, err)) {
      return kExitUsage;
    }
    if (key_file != nullptr) {
      for (const auto& record : student_records) {
        if (record) key_file->append(key_writer.record(*record));
      }
      key_file->append(key_writer.end(context));
      if (conventions_file != nullptr) {
        conventions_file->append(key_writer.conventions_text(key_path.name, context));
        conventions_file->finish();  // before the key, which is finished and renamed last
      }
    }
    batch.commit();
    folders.keep();

    if (!context.left_out.empty()) {
      const bool many = context.left_out.size() > 1;
      err << "labgen: left out " << (many ? "variants " : "variant ")
          << describe_variants(context.left_out) << " of " << lab_info(lab).program << " in "
          << year << ": " << (many ? "each writes" : "it writes") << " a file of --unlike\n";
    }
    for (const FailedRun& run : failed) {
      err << "labgen: " << (run.variants.size() > 1 ? "variants " : "variant ")
          << describe_variants(run.variants) << " of " << lab_info(lab).program << " in " << year
          << " end with run-time error " << run.number << " (" << failure_cause(lab, run.number)
          << "); no file was written for " << (run.variants.size() > 1 ? "them" : "it") << "\n";
    }
    return failed.empty() ? kExitSuccess : kExitFailure;
  } catch (const OutputError& error) {
    err << "labgen: " << error.what() << "; nothing of this batch was left half-written\n";
    return kExitFailure;
  } catch (const Interrupted&) {
    err << "labgen: interrupted; the temporary files were removed\n";
    return kExitInterrupted;
  }
}

int verify(const VerifyRequest& request, std::ostream& out, std::ostream& err) {
  YearRange years;
  if (request.years) {
    years = *request.years;
  } else {
    years.last = lab::current_year();
    years.first = years.last > 10 ? static_cast<std::uint16_t>(years.last - 10) : 1;
  }
  const BoundedRead read = read_data_file(request.file);
  switch (read.outcome) {
    case BoundedRead::Outcome::kWhole:
      break;
    case BoundedRead::Outcome::kTooLong:  // no program's table, nothing to search
      out << verify_report(request.file, "", {}, years.first, years.last).text;
      return kExitFailure;
    case BoundedRead::Outcome::kFailed:
      err << "labgen: cannot read '" << request.file << "': " << read.error << "\n";
      return kExitFailure;
    case BoundedRead::Outcome::kInterrupted:
      err << "labgen: interrupted\n";
      return kExitInterrupted;
  }
  const std::string& bytes = read.bytes;
  lab::settle_floating_point();
  // Progress on a terminal once the search has taken a second: "\r" goes back to the line's
  // start, and spaces wipe what a longer line left.
  const bool terminal = lab::standard_error_is_terminal();
  const auto started = std::chrono::steady_clock::now();
  bool shown = false;
  std::string last_line;
  constexpr std::size_t kLine = 60;
  const auto wipe = [&] {
    if (shown) err << '\r' << std::string(kLine, ' ') << '\r' << std::flush;
  };
  const SearchProgress progress = [&](double done, const std::string& what) {
    if (!terminal || std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) return;
    if (what.empty()) return wipe();
    std::string line = "labgen: searching " + what + "... " +
                       std::to_string(static_cast<int>(done * 100)) + "%";
    if (line == last_line) return;  // the terminal gets a line when it says something new
    last_line = line;
    if (line.size() < kLine) line.append(kLine - line.size(), ' ');
    err << '\r' << line << std::flush;
    shown = true;
  };
  std::vector<YearMatch> matches;
  try {
    matches = find_writers_in_years(bytes, years.first, years.last, progress);
  } catch (const Interrupted&) {
    wipe();
    err << "labgen: interrupted\n";
    return kExitInterrupted;
  }
  const VerifyReport report = verify_report(request.file, bytes, matches, years.first, years.last);
  out << report.text;
  if (!report.hint.empty()) err << "labgen: " << report.hint << "\n";
  return report.found ? kExitSuccess : kExitFailure;
}

}  // namespace

void install_signal_handlers() {
  lab::note_interrupts();
  lab::end_on_unhandled_fault();
  set_interrupt_test(lab::interrupt_noted);
}

int run_labgen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const ParsedCommand parsed = parse_command_line(args);
  if (!parsed.command) {
    usage_error(err, parsed.error);
    return kExitUsage;
  }
  const Command& command = *parsed.command;
  switch (command.kind) {
    case CommandKind::kHelp:
      out << usage_text();
      return kExitSuccess;
    case CommandKind::kVersion:
      out << version_text();
      return kExitSuccess;
    case CommandKind::kGenerate:
      return generate(command.generate, err);
    case CommandKind::kVerify:
      return verify(command.verify, out, err);
  }
  return kExitFailure;
}

int finish_standard_output(std::string_view text, int status, std::ostream& err) {
  if (text.empty()) return status;
  const lab::FileHandle output = lab::standard_handle(1);
  std::string error = lab::write_whole(output, text);
  if (error.empty()) error = lab::close_written_file(output);
  if (error.empty()) return status;
  err << "labgen: cannot write to standard output: " << error << "\n";
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace labgen
