#pragma once
// The program without a display, told in words a person can act on. Left to itself, Qt aborts
// (exit 134, a core) when it cannot open the display at start, and when the display goes away
// later (a log-out, an X server restart, a remote session that ends) it warns tersely and ends
// the process with exit(1).

namespace kestrune {

// Before the application object is made: a display that cannot be opened ends the program with
// exit code 1 and one line on stderr, "<program>: start refused: no display to show the windows
// on (<reason>)", in place of Qt's abort.
void watchDisplayAtStart();

// Once the application object stands: a display lost later is told on stderr ("<program>: the
// connection to the display <name> was lost: the program ends") and in the debug log, and then
// Qt ends the program with exit code 1. Nothing is written then that a close would write; the
// settings stay as they were last stored.
void watchDisplayWhileRunning();

}  // namespace kestrune
