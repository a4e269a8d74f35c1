#pragma once
// The two switches every Linux program answers without starting: --help and --version. They are
// looked for before the application object exists, so neither needs a display nor opens a window;
// every other argument is left to the program's own Windows-style command line.
#include <optional>

namespace kestrune {

// When an argument is exactly "--help" or "--version" (the first of them counts), prints the help
// text or "<program> <version>" to standard output and returns the exit code (0, or 1 when the
// text could not be written); otherwise returns nothing and prints nothing.
std::optional<int> answerInfoSwitches(int argc, const char* const* argv, const char* program, const char* version,
                                      const char* helpText);

}  // namespace kestrune
