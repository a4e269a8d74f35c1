#pragma once
// Registers the HTTP and streaming-server output classes (and their dialogs) with the output
// factory and the dialog table; part of registerWebOutputs.
namespace kestrune {

void registerWebRequestOutputs();

}  // namespace kestrune
