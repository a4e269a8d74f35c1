/*
 * Holds the one shared set of openers, built on first use.
 */
#include "shell/ShellWindows.h"

namespace kestrune {

ShellWindowOpeners& shellWindowOpeners() {
  static ShellWindowOpeners openers;
  return openers;
}

}  // namespace kestrune
