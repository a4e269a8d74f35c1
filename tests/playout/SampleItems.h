/*
 * Builds one playout item filled with distinct, awkward values, so that a test comparing it after
 * a conversion can notice a field that was lost, swapped or wrongly escaped. The texts hold
 * quotes, commas, braces, a tab and a line break, and some numbers are negative or sit at the
 * 16-bit limits.
 */
#pragma once
// Items and carts with every property set, for the tests of the playout stand-in.
#include "playout/PlayoutItem.h"

namespace kestrune::test {

// Each call creates a new item, so a test may change its own freely.
inline PlayoutItemPtr fullItem() {
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->reference = QStringLiteral("LOG-2026-12-18/0042");
  item->referenceDateTime = QDateTime(QDate(2026, 12, 18), QTime(14, 0, 0));
  item->itemTitle = QStringLiteral("Night Bus, \"Home\" {live} = best");
  item->itemTitleNumber = 1234;
  item->artistName = {QStringLiteral("Ana Ríos"), QStringLiteral("The Quays"), QStringLiteral("Line\r\nBreak")};
  item->artistNumber = {11, 12, -13};
  item->itemNumber = 42;
  item->itemDate = QDate(2026, 12, 18);
  item->estimatedStartDateTime = QDateTime(QDate(2026, 12, 18), QTime(14, 3, 7, 250));
  item->estimatedEndDateTime = QDateTime(QDate(2026, 12, 18), QTime(14, 6, 40));
  // 212.75 is exact in binary but 213.1 is not, so the second shows rounding when a float passes
  // through text or double.
  item->estimatedLength = 212.75f;
  item->scheduledLength = 213.1f;
  item->scheduledCategory = 3;
  item->scheduledType = -4;
  item->scheduledGender = 2;
  item->scheduledEra = 1990;
  item->scheduledYear = 1994;
  item->scheduledCharacteristic[0] = 5;
  item->scheduledCharacteristic[7] = 32767;
  item->scheduledCharacteristicEnd[0] = -32768;
  item->actualEndType = 2;
  item->scheduledEndType = 1;
  item->pictureFilename = QStringLiteral("night bus.jpg");
  item->olvSchedulerReference = QStringLiteral("OS-77");
  item->extSchedulerReference = QStringLiteral("EXT\t9");
  item->cartNumber = QStringLiteral("S1234");
  item->notes = QStringLiteral("a,b,c");
  // The 123 milliseconds are lost by any format that keeps whole seconds.
  item->timeStamp = QDateTime(QDate(2026, 12, 18), QTime(14, 3, 5, 123));
  return item;
}

}  // namespace kestrune::test
