#pragma once
// The pieces of a controller command line, as the service window reads them: the command word
// and its parameter text, KEY=value parameters, the items list of "SET LOG CURRENTITEMS,...",
// the tag stripping of an arriving item, and the HELP and STATUS? texts. No state: the service
// window (ServiceConsoleController.cpp) decides what a command does.
#include <QString>
#include <QStringList>

#include "playout/PlayoutItem.h"

namespace kestrune::controller {

struct CommandLine {
  QString command;     // the text before the first blank, upper-cased (the whole line without one)
  QString parameters;  // the rest of the line from that first blank on, the blank included
};
CommandLine splitCommandLine(const QString& line);

// The value of KEY in a parameter text: the key counts only where it begins a blank-separated
// word (without regard to case); the value runs from the "=" to the next blank, or lies between
// double quotes; its "{hh}" escapes are decoded. "" when the key is absent.
QString parameterValue(const QString& parameters, const QString& key);

// The items of "SET" + " LOG " + "CURRENTITEMS,item,item,...". `valid` is false when the line is
// no items list (its first word is not "LOG" as written, nothing follows it, or the list does not
// start with "CURRENTITEMS" in any case); then nothing may change. The item texts are as received;
// `decodeEscapes` says that the sender escaped them whole (the first one holds "Reference={22}").
struct ItemsList {
  bool valid = false;
  QStringList items;
  bool decodeEscapes = false;
};
ItemsList parseItemsList(const QString& parameters);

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
