#pragma once
// The main program's wiring: everything that the layers below reach only through a seam (an
// installed user interface, dialog opener, chooser, window, output kind or renderer) is installed
// here, once, at start-up, before any window or service opens. Tests install what they need
// themselves.

namespace kestrune {

void wireMainProgram();

}  // namespace kestrune
