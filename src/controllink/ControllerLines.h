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

// The command words of the items list, the single items (in the order current, next 1,
// previous 1, coming soon), the presenter lines and the show lines.
inline constexpr const char* kItemsListCommand = "SET";
inline constexpr std::array<const char*, 4> kSetItemCommands{"SET_CURRENT_ITEM", "SET_NEXT_ITEM", "SET_PREVIOUS_ITEM",
                                                             "SET_COMINGSOON_ITEM"};
inline constexpr std::array<const char*, 4> kClearItemCommands{"CLEAR_CURRENT_ITEM", "CLEAR_NEXT_ITEM",
                                                               "CLEAR_PREVIOUS_ITEM", "CLEAR_COMINGSOON_ITEM"};
inline constexpr const char* kClearNextItemsCommand = "CLEAR_NEXT_ITEMS";
inline constexpr std::array<const char*, 2> kPresenterCommands{"SET_PRESENTER", "SET_LOGIN"};
inline constexpr std::array<const char*, 2> kShowCommands{"SET_SHOW", "SET_HOUR"};

// The kinds of line that say what is on air, which the relay output remembers to bring another
// copy up to date, and every other line. Each kind sets the same slots every time: the items list
// the current item and all next items, CurrentItem the current item, NextItem next item 1,
// ClearNextItems every next item, ComingSoonItem the coming-soon item (a set or a clear alike).
enum class LineKind { Other, Items, Presenter, Show, CurrentItem, NextItem, ComingSoonItem, ClearNextItems };
LineKind kindOfLine(const QString& line);

}  // namespace kestrune::controller
