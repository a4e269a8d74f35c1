#pragma once
// The pieces of a controller command line, as the service window reads them: the command word
// and its parameter text and the items list of "SET LOG CURRENTITEMS,..." (controllink/
// ControllerLines.h, shared with the relay output), KEY=value parameters, the tag stripping of an
// arriving item, and the HELP and STATUS? texts. No state: the service window
// (ServiceConsoleController.cpp) decides what a command does.
#include <QString>
#include <QStringList>

#include "controllink/ControllerLines.h"
#include "playout/PlayoutItem.h"

namespace kestrune::controller {

// The value of KEY in a parameter text: the key counts only where it begins a blank-separated
// word (without regard to case); the value runs from the "=" to the next blank, or lies between
// double quotes; its "{hh}" escapes are decoded. "" when the key is absent.
QString parameterValue(const QString& parameters, const QString& key);

// Slots an items list can fill: the current item and the next items 1 to 50.
constexpr int kItemsListSlots = 51;

// Removes every text between "<" and ">" from the item's title and artists and from its cart's
// title and artists, as the playout system leaves formatting tags in them.
void stripTaggedText(PlayoutItem& item);

// The answers the window supplies to the built-in HELP and STATUS? commands; every line ends
// with CR LF.
QString helpMessage();
QString statusMessage(const QString& serviceName);

}  // namespace kestrune::controller
