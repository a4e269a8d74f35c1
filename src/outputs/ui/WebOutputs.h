#pragma once
// Registers the output classes of this library and their properties dialogs with the output
// factory and the dialog table. The program calls it once at start-up, before the first service
// opens; calling it again changes nothing.
namespace kestrune {

void registerWebOutputs();

}  // namespace kestrune
