// The example of docs/item-text-form.md is a real item text: it reads and writes back unchanged.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "playout/PlayoutItem.h"
#include "support/TestSupport.h"

namespace kestrune {
namespace {

// Takes the first fenced block marked "item-text" and expects exactly one line in it. An
// unreadable file, an absent block or an example spread over two lines gives an empty string,
// which the test refuses before it reads anything.
QString documentExample() {
  QFile f(test::sourceDir() + QStringLiteral("/docs/item-text-form.md"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString doc = QString::fromUtf8(f.readAll());
  const auto m = QRegularExpression(QStringLiteral("```item-text\\n([^\\n]*)\\n```")).match(doc);
  return m.hasMatch() ? m.captured(1) : QString();
}

TEST(ItemTextFormDocument, ExampleReadsAndWritesBackUnchanged) {
  const QString line = documentExample();
  ASSERT_FALSE(line.isEmpty());
  PlayoutItem item;
  item.fromText(line);
  EXPECT_EQ(item.itemType, itemtype::kSong);
  EXPECT_EQ(item.reference, QStringLiteral("LOG-2026-12-18/0042"));
  EXPECT_EQ(item.itemTitle, QStringLiteral("Night Bus, \"Home\" {Live}"));
  EXPECT_EQ(item.artistNames(), QStringLiteral("Ana Ríos & The Quays"));
  EXPECT_EQ(item.notes, QStringLiteral("Request from Sam,\r\nline 2"));
  EXPECT_EQ(item.scheduledLength, 213.1f);
  EXPECT_EQ(item.timeStamp, QDateTime(QDate(2026, 12, 18), QTime(14, 3, 5, 123), Qt::UTC));
  // The array counts from 0, while the property and the key in the text count from 1.
  EXPECT_EQ(item.scheduledCharacteristicEnd[0], 9);
  EXPECT_EQ(item.cartNumber, QStringLiteral("S1234"));
  // Compares the whole line, so the example also has to follow the writer's order of keys, its
  // quotes and its escapes.
  EXPECT_EQ(item.toText(), line);
}

}  // namespace
}  // namespace kestrune
