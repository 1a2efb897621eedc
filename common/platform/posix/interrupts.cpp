#include "common/platform/interrupts.h"

#include <unistd.h>

#include <csignal>

namespace lab {
namespace {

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

}  // namespace lab
