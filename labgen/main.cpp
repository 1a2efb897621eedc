#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/platform/console.h"
#include "common/platform/language.h"
#include "common/platform/process.h"
#include "labgen/app.h"
#include "labgen/messages.h"

namespace {

// Standard error on a Windows console: each flush's text goes out as characters, so that
// Russian and the paths' own letters read right in any code page. A UTF-8 sequence cut by a
// flush waits for its end.
class ConsoleErrorBuffer : public std::streambuf {
 public:
  ~ConsoleErrorBuffer() override { write(pending_.size()); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    // Up to the last whole character: a lead byte (11xxxxxx) at the end, or one followed by
    // fewer continuation bytes (10xxxxxx) than it announces, waits.
    std::size_t end = pending_.size();
    std::size_t lead = end;
    while (lead > 0 && end - lead < 4 &&
           (static_cast<unsigned char>(pending_[lead - 1]) & 0xC0) == 0x80) {
      --lead;
    }
    if (lead > 0) {
      const unsigned char first = static_cast<unsigned char>(pending_[lead - 1]);
      const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      if (length > 1 && end - (lead - 1) < length) end = lead - 1;
    }
    write(end);
    return 0;
  }

 private:
  void write(std::size_t count) {
    if (count == 0) return;
    lab::write_console_text(2, std::string_view(pending_).substr(0, count));
    pending_.erase(0, count);
  }

  std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = lab::program_arguments(argc, argv);
  std::vector<std::string_view> args;
  for (std::size_t i = 1; i < words.size(); ++i) args.emplace_back(words[i]);
  const bool started_alone = args.empty() && lab::console_made_for_this_program();
  if (started_alone) args.emplace_back("--help");
  labgen::set_language(labgen::language_of_code(lab::user_language()));
  // Made now, while there is memory to make it.
  const std::string out_of_memory = labgen::tr("out of memory");
  labgen::install_signal_handlers();

  ConsoleErrorBuffer console_error;
  std::ostream console_err(&console_error);
  console_err << std::unitbuf;
  std::ostream& err = lab::is_console(2) ? console_err : std::cerr;

  std::ostringstream out;
  int status;
  try {
    status = labgen::run_labgen(args, out, err);
  } catch (const std::bad_alloc&) {
    // The batch's files and folders were taken back on the way here.
    err << "labgen: " << out_of_memory << "\n";
    err.flush();
    lab::end_process(labgen::kExitFailure);
  } catch (const std::system_error& error) {  // a thread that could not start
    if (error.code() != std::errc::resource_unavailable_try_again &&
        error.code() != std::errc::not_enough_memory) {
      throw;
    }
    err << "labgen: " << out_of_memory << "\n";
    err.flush();
    lab::end_process(labgen::kExitFailure);
  }
  if (started_alone) {
    // Started by a double-click, with no command: how to use labgen, before the window waits.
    out << "\n"
        << labgen::tr(
               "labgen runs in a command prompt: in Explorer, open the folder of\n"
               "labgen.exe, type cmd in the address bar and press Enter, then type, for\n"
               "example:\n"
               "  labgen.exe lab5 -o group1 --key key-group1.csv 1-25\n")
        << "\n";
  }
  if (!lab::write_console_text(1, out.view())) {
    status = labgen::finish_standard_output(out.view(), status, err);
  }
  err.flush();
  lab::end_process(status);  // a window of its own stays until a key is pressed
}
