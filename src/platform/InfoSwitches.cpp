/*
 * Answers the first matching switch on standard output and turns the outcome into an exit code.
 */
#include "platform/InfoSwitches.h"

#include <cstdio>
#include <cstring>

namespace kestrune {

std::optional<int> answerInfoSwitches(int argc, const char* const* argv, const char* program, const char* version,
                                      const char* helpText) {
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0;
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    const int written = help ? std::fputs(helpText, stdout) : std::printf("%s %s\n", program, version);
    // Output may sit in a buffer, so a failed write can show only at the flush.
    return written >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace kestrune
