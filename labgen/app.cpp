#include "labgen/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include "common/calendar.h"
#include "common/fpu.h"
#include "labgen/answer_key.h"
#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/output_batch.h"
#include "labgen/verify.h"

namespace labgen {
namespace {

volatile std::sig_atomic_t g_signal = 0;

void on_signal(int number) { g_signal = number; }
bool signalled() { return g_signal != 0; }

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
  err << "labgen: " << message << "\nTry 'labgen --help' for more information.\n";
}

// The file name with the lowest variant among those that two or more listed variants share,
// with its variants, and how many names are shared in all (0 when none is).
struct Collision {
  std::string name;
  VariantSet variants;
  std::size_t shared_names = 0;
};

Collision first_collision(const GenerateRequest& request) {
  std::map<std::string, VariantSet> by_name;
  for (const std::uint16_t v : request.variants) {
    by_name[file_name(request.lab, v, request.full_names)].push_back(v);
  }
  Collision collision;
  for (const auto& [name, variants] : by_name) {
    if (variants.size() < 2) continue;
    if (collision.shared_names++ == 0 || variants.front() < collision.variants.front()) {
      collision.name = name;
      collision.variants = variants;
    }
  }
  return collision;
}

int generate(const GenerateRequest& request, std::ostream& err) {
  const Collision collision = first_collision(request);
  if (collision.shared_names > 0) {
    std::string message = "variants " + describe_variants(collision.variants) +
                          " would all be written to " + collision.name;
    if (collision.shared_names > 1) {
      message +=
          " (and " + std::to_string(collision.shared_names - 1) + " more file names are shared)";
    }
    message += "; nothing was written. Use --full-names, or ask for them in separate batches";
    usage_error(err, message);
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

  lab::settle_floating_point();
  const std::uint16_t year = request.year.value_or(lab::current_year());
  const Lab lab = request.lab;
  try {
    OutputBatch batch;
    const int folder = batch.add_folder(request.output_folder);
    for (const std::uint16_t v : request.variants) {
      batch.check_replaceable(folder, file_name(lab, v, request.full_names));
    }
    OutputBatch::PendingFile* key_file = nullptr;
    KeyWriter key_writer(lab, year, request.key_format);
    if (request.key_path) {
      const int key_folder = batch.add_folder(key_path.folder);
      batch.check_replaceable(key_folder, key_path.name);
      key_file = &batch.create(key_folder, key_path.name);
      key_file->append(key_writer.begin());
    }

    std::vector<FailedRun> failed;
    generate_class(lab, year, request.variants, [&](const VariantOutcome& outcome) {
      if (outcome.failure) {
        if (failed.empty() || failed.back().number != outcome.failure->number ||
            failed.back().variants.back() + 1 != outcome.variant) {
          failed.push_back({{}, outcome.failure->number});
        }
        failed.back().variants.push_back(outcome.variant);
        return;
      }
      const std::string name = file_name(lab, outcome.variant, request.full_names);
      batch.add(folder, name, outcome.text);
      if (key_file != nullptr) {
        key_file->append(key_writer.record(key_record(lab, year, outcome, name)));
      }
    });
    if (key_file != nullptr) key_file->append(key_writer.end());
    batch.commit();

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

// Reads the whole file; returns 0 or the errno of the failure.
int read_file(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[1 << 14];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

int verify(const VerifyRequest& request, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (const int error = read_file(request.file, bytes); error != 0) {
    err << "labgen: cannot read '" << request.file << "': " << std::strerror(error) << "\n";
    return kExitFailure;
  }
  lab::settle_floating_point();
  const std::uint16_t year = request.year.value_or(lab::current_year());
  std::vector<WriterMatch> matches;
  try {
    matches = find_writers(bytes, year);
  } catch (const Interrupted&) {
    err << "labgen: interrupted\n";
    return kExitInterrupted;
  }
  if (matches.empty()) {
    out << request.file << ": written by no variant of lab1gen, lab5gen or lab67gen in " << year
        << "\n";
    return kExitFailure;
  }
  for (const WriterMatch& match : matches) {
    out << request.file << ": " << lab_info(match.lab).program << " variant " << match.variant;
    if (match.variant == 0) {
      out << " (in every year)";
    } else {
      out << " in " << year;
    }
    out << ", as " << file_name(match.lab, match.variant, false) << "\n";
  }
  return kExitSuccess;
}

}  // namespace

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  set_interrupt_test(signalled);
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
      out << kUsageText;
      return kExitSuccess;
    case CommandKind::kVersion:
      out << kVersionText;
      return kExitSuccess;
    case CommandKind::kGenerate:
      return generate(command.generate, err);
    case CommandKind::kVerify:
      return verify(command.verify, out, err);
  }
  return kExitFailure;
}

}  // namespace labgen
