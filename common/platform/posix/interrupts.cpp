#include "common/platform/interrupts.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace lab {
namespace {

volatile std::sig_atomic_t g_noted_signal = 0;

void on_noted_signal(int number) { g_noted_signal = number; }

void on_interrupt(int) {
  // The terminal has echoed "^C" itself; a pipe or a signal from elsewhere has not.
  if (::isatty(0)) {
    static const char kLineEnd[] = "\r\n";
    (void)!::write(1, kLineEnd, 2);
  } else {
    static const char kEcho[] = "^C\r\n";
    (void)!::write(1, kEcho, 4);
  }
  _exit(255);
}

// A write past the file-size limit then fails with EFBIG, which the run reports (101 in the
// programs, with the bytes that the limit allowed; labgen cleans up after it), instead of
// ending the process by SIGXFSZ, whatever the parent left the signal at.
void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  ignore_file_size_signal();
}

void note_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_noted_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  ignore_file_size_signal();
}

bool interrupt_noted() { return g_noted_signal != 0; }

}  // namespace lab
