#include "console/ItemsGridContent.h"

#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"

namespace kestrune::itemsgrid {

Content rows(cKIVService& service, int numberItems) {
  Content c;
  c.rows.reserve(2 * numberItems + 5);
  auto itemRow = [&](int kind, const char* label, const QString& number, const PlayoutItemPtr& item) {
    c.rows.push_back({QString::number(kind), QString::fromLatin1(label), number,
                      item ? item->itemTypeDescription(1) : QString(), item ? item->cartNumber : QString(),
                      item ? item->itemTitle : QString()});
  };
  auto textRow = [&](const char* label, const QString& type, const QString& cart, const QString& text) {
    c.rows.push_back({QString::number(kCurrentRow), QString::fromLatin1(label), QStringLiteral("--"), type, cart, text});
  };
  const QString dashes = QStringLiteral("--");
  for (int slot = numberItems; slot >= 1; --slot)
    itemRow(kPreviousRow, "Previous", QString::number(slot), service.PreviousItem(slot));
  c.currentItemRow = static_cast<int>(c.rows.size()) + 1;
  itemRow(kCurrentRow, "Current", dashes, service.CurrentItem());
  for (int slot = 1; slot <= numberItems; ++slot) itemRow(kNextRow, "Next", QString::number(slot), service.NextItem(slot));
  itemRow(kComingRow, "Coming", dashes, service.ComingSoonItem());
  const QString na = QStringLiteral("n/a");
  textRow("Presenter", na, na, service.PresenterFullName + QStringLiteral(" (") + service.PresenterLoginName + QLatin1Char(')'));
  textRow("Show", na, na, service.ShowTitle + QStringLiteral(" (") + service.ShowReference + QLatin1Char(')'));
  textRow("Social", service.LastSocialReference, na, service.LastSocialPost);
  return c;
}

}  // namespace kestrune::itemsgrid
