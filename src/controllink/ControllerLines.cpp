/*
 * Classifies controller lines without keeping state. splitCommandLine cuts off the command word,
 * and kindOfLine looks that word up in the command tables, asking parseItemsList as well when it
 * is SET, so a SET line with a malformed list counts as Other.
 */
#include "controllink/ControllerLines.h"

#include "common/GeneralTools.h"

namespace kestrune::controller {

CommandLine splitCommandLine(const QString& line) {
  const qsizetype blank = line.indexOf(QLatin1Char(' '));
  // A line that starts with a blank yields an empty command, which matches no table.
  if (blank < 0) return {line.toUpper(), QString()};
  return {line.left(blank).toUpper(), line.mid(blank)};
}

ItemsList parseItemsList(const QString& parameters) {
  ItemsList list;
  int end = 0;
  // "LOG" is compared as written: a lower-case "log" is not an items list.
  if (GeneralTools::ExtractField(parameters, 1, QStringLiteral(" "), &end, true, true) != QLatin1String("LOG"))
    return list;
  const QString text = end > 0 ? parameters.mid(end) : QString();
  if (text.isEmpty()) return list;
  QStringList elements = text.split(QLatin1Char(','));
  // The whole first element must match: "CurrentItems,a,b" leaves a and b, while "CURRENTITEMS"
  // alone is a valid list of no items.
  if (elements.first().toUpper() != QLatin1String("CURRENTITEMS")) return list;
  elements.removeFirst();
  list.valid = true;
  list.decodeEscapes =
      !elements.isEmpty() && elements.first().contains(QLatin1String("Reference={22}"), Qt::CaseInsensitive);
  list.items = std::move(elements);
  return list;
}

LineKind kindOfLine(const QString& line) {
  const CommandLine parts = splitCommandLine(line);
  if (parts.command == QLatin1String(kItemsListCommand))
    return parseItemsList(parts.parameters).valid ? LineKind::Items : LineKind::Other;
  for (const char* word : kPresenterCommands)
    if (parts.command == QLatin1String(word)) return LineKind::Presenter;
  for (const char* word : kShowCommands)
    if (parts.command == QLatin1String(word)) return LineKind::Show;
  if (parts.command == QLatin1String(kClearNextItemsCommand)) return LineKind::ClearNextItems;
  // Runs parallel to kSetItemCommands and kClearItemCommands, so a reordering there must be
  // repeated here. Index 2, the previous item, maps to Other: SET_PREVIOUS_ITEM is not among the
  // remembered kinds.
  constexpr std::array<LineKind, 4> itemKinds{LineKind::CurrentItem, LineKind::NextItem, LineKind::Other,
                                              LineKind::ComingSoonItem};
  for (size_t i = 0; i < itemKinds.size(); ++i)
    if (parts.command == QLatin1String(kSetItemCommands[i]) || parts.command == QLatin1String(kClearItemCommands[i]))
      return itemKinds[i];
  return LineKind::Other;
}

}  // namespace kestrune::controller
