#pragma once
// The main window's way to the audio browser and the manual entry window: the openers that make,
// show and release the one audio browser and that open the manual entry window for a service.
#include "shell/ShellWindows.h"

namespace kestrune {

// The four openers, the others left empty.
ShellWindowOpeners audioBrowserOpeners();
// Puts them in force for the program (the support-file opener is left as it is).
void installAudioBrowserOpeners();

}  // namespace kestrune
