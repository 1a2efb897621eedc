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

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void note_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_noted_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

bool interrupt_noted() { return g_noted_signal != 0; }

}  // namespace lab
