/*
 * Reads the service once from top to bottom and turns each item slot and text into one row of six
 * strings. Two small lambdas append the rows, so the order of the calls is the order on the
 * screen. Labels and slot numbers are kept in static strings that later refills use again.
 */
#include "console/ItemsGridContent.h"

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"

namespace kestrune::itemsgrid {

namespace {
// The texts that every refill writes again: made once and shared by every row that shows them.
const QString& slotNumber(int slot) {
  static std::vector<QString> numbers;
  while (static_cast<int>(numbers.size()) <= slot) numbers.push_back(QString::number(numbers.size()));
  // The reference points into the vector and holds until a call with a higher slot makes it grow.
  // The rows copy the string at once, and the first loop starts at the highest slot.
  return numbers[static_cast<size_t>(slot)];
}
}  // namespace

Content rows(cKIVService& service, int numberItems) {
  // Indexed by row kind, so the order here must follow the constants' values 0, 1, 2 and 3.
  static const QString kinds[] = {QString::number(kCurrentRow), QString::number(kNextRow),
                                  QString::number(kPreviousRow), QString::number(kComingRow)};
  static const QString previous = QStringLiteral("Previous"), current = QStringLiteral("Current"),
                       next = QStringLiteral("Next"), coming = QStringLiteral("Coming"),
                       presenter = QStringLiteral("Presenter"), show = QStringLiteral("Show"),
                       social = QStringLiteral("Social"), dashes = QStringLiteral("--"), na = QStringLiteral("n/a");
  Content c;
  c.rows.reserve(2 * numberItems + 5);
  auto itemRow = [&](int kind, const QString& label, const QString& number, const PlayoutItemPtr& item) {
    // A slot without an item still gets its row, with blank type, cart and title, so row positions
    // depend on numberItems alone.
    c.rows.push_back({kinds[kind], label, number, item ? item->itemTypeDescription(1) : QString(),
                      item ? item->cartNumber : QString(), item ? item->itemTitle : QString()});
  };
  auto textRow = [&](const QString& label, const QString& type, const QString& cart, const QString& text) {
    c.rows.push_back({kinds[kCurrentRow], label, dashes, type, cart, text});
  };
  for (int slot = numberItems; slot >= 1; --slot)
    itemRow(kPreviousRow, previous, slotNumber(slot), service.PreviousItem(slot));
  // Taken before the current row is added: with 3 previous items the vector holds 3 rows, and the
  // heading row makes this grid row 4.
  c.currentItemRow = static_cast<int>(c.rows.size()) + 1;
  itemRow(kCurrentRow, current, dashes, service.CurrentItem());
  for (int slot = 1; slot <= numberItems; ++slot) itemRow(kNextRow, next, slotNumber(slot), service.NextItem(slot));
  itemRow(kComingRow, coming, dashes, service.ComingSoonItem());
  textRow(presenter, na, na,
          service.PresenterFullName + QStringLiteral(" (") + service.PresenterLoginName + QLatin1Char(')'));
  textRow(show, na, na, service.ShowTitle + QStringLiteral(" (") + service.ShowReference + QLatin1Char(')'));
  // The type column carries the post's reference here, where the two rows above show "n/a".
  textRow(social, service.LastSocialReference, na, service.LastSocialPost);
  return c;
}

}  // namespace kestrune::itemsgrid
