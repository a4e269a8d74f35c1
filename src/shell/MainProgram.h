#pragma once
// The main program OlvaneKIV4 from start to end, once main() has made the application object and
// set the program's identity and command line.
class QApplication;

namespace kestrune {

// Wires the program (wireMainProgram: the real dialogs and openers, the service object's
// renderers, every output class), runs start-up, the event loop and the shut-down. Returns the exit code: 0 after a
// normal close, 1 when start-up was refused.
int runMainProgram(QApplication& app);

}  // namespace kestrune
