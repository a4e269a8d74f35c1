// The option list of the settings dialogs: sections with check items, ticks read by key without
// regard to case, and a tick changed by the user.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "widgets/uListSettings.h"

using namespace kestrune;

TEST(ListSettings, SectionsItemsAndTicks) {
  uListSettings list;
  QTreeWidgetItem* section = list.AddSection(QStringLiteral("UPDATE"), QStringLiteral("Update Options:"));
  list.AddCheckItem(section, QStringLiteral("SendEmptyStrings"), QStringLiteral("Send strings even when empty"), true);
  list.AddCheckItem(section, QStringLiteral("OnlySendNewStrings"),
                    QStringLiteral("Only send strings when they have changed"), false);
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(section->childCount(), 2);
  EXPECT_EQ(section->text(0), QStringLiteral("Update Options:"));
  EXPECT_TRUE(list.ItemValue(QStringLiteral("sendemptystrings")));
  EXPECT_FALSE(list.ItemValue(QStringLiteral("OnlySendNewStrings")));
  EXPECT_FALSE(list.ItemValue(QStringLiteral("UPDATE")));  // a section has no tick
  EXPECT_FALSE(list.ItemValue(QStringLiteral("Missing")));

  list.resize(400, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy changes(&list, &uListSettings::itemValueChanged);
  QTreeWidgetItem* item = list.item(QStringLiteral("OnlySendNewStrings"));
  ASSERT_NE(item, nullptr);
  // The user ticks it with the space bar; the program can set it back.
  list.setCurrentItem(item);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_TRUE(list.ItemValue(QStringLiteral("OnlySendNewStrings")));
  list.setItemValue(QStringLiteral("ONLYSENDNEWSTRINGS"), false);
  EXPECT_FALSE(list.ItemValue(QStringLiteral("OnlySendNewStrings")));
  ASSERT_FALSE(changes.isEmpty());
  ASSERT_EQ(changes.size(), 2);
  EXPECT_EQ(changes[0].at(0).toString(), QStringLiteral("OnlySendNewStrings"));
  EXPECT_TRUE(changes[0].at(1).toBool());
  EXPECT_FALSE(changes[1].at(1).toBool());
}
