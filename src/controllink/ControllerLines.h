#pragma once
// How a controller line is read, as far as both ends of the link need it: the service window
// parses the lines it gets, and the relay output, which passes the same lines on to another copy
// of the program, keeps the latest items list, presenter line and show line by the very same
// rules so that it can send them again when the other copy grants it control.
#include <QString>
#include <QStringList>
#include <array>

namespace kestrune::controller {

struct CommandLine {
  QString command;     // the text before the first blank, upper-cased (the whole line without one)
  QString parameters;  // the rest of the line from that first blank on, the blank included
};
CommandLine splitCommandLine(const QString& line);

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

// The command words of the items list, the presenter lines and the show lines.
inline constexpr const char* kItemsListCommand = "SET";
inline constexpr std::array<const char*, 2> kPresenterCommands{"SET_PRESENTER", "SET_LOGIN"};
inline constexpr std::array<const char*, 2> kShowCommands{"SET_SHOW", "SET_HOUR"};

// The three kinds of line the relay output remembers, and every other line.
enum class LineKind { Other, Items, Presenter, Show };
LineKind kindOfLine(const QString& line);

}  // namespace kestrune::controller
