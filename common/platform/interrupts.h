// The interrupt facility: the user's interrupt key (Ctrl-C, Ctrl-Break) and, on POSIX, the
// signals that a console which has gone away would raise.
#pragma once

namespace lab {

// From here on an interrupt ends the run at once with exit status 255 and no report: "^C"
// and CR LF on standard output (on a POSIX terminal, which echoes "^C" itself, CR LF alone).
// A console that has gone away (a closed pipe) then fails its writes with a number of their
// own instead of ending the process by a signal, and a write past the file-size limit fails
// as a full disk does (101).
void install_interrupt_handler();

// For a run that must clean up before it ends (labgen): from here on an interrupt, a request to
// terminate or a hang-up (on Windows: Ctrl-C, Ctrl-Break, the console window closed) is only
// noted, and interrupt_noted() tells the run, which stops at its next check. A write past the
// file-size limit fails instead of ending the process.
void note_interrupts();
bool interrupt_noted();

}  // namespace lab
