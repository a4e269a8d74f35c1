/*
 * Checks the small helpers for standard controls on real Qt widgets: selecting text, enabling with
 * matching colours, finding an entry by its data and picking a grid row by height. Each test
 * builds its own widgets, so no state passes between them. Null controls are passed in where the
 * helpers have to accept them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>

#include "widgets/ControlTools.h"

using namespace kestrune;

namespace {

TEST(ControlTools, SelectEnableAndFind) {
  QLineEdit edit(QStringLiteral("hello"));
  ControlTools::SelectAllText(&edit);
  EXPECT_EQ(edit.selectedText(), QStringLiteral("hello"));
  ControlTools::SelectAllText(nullptr);

  ControlTools::SetControlEnabled(&edit, false);
  EXPECT_FALSE(edit.isEnabled());
  EXPECT_EQ(edit.palette().color(QPalette::Base), edit.style()->standardPalette().color(QPalette::Button));
  ControlTools::SetControlEnabled(&edit, true);
  EXPECT_TRUE(edit.isEnabled());
  EXPECT_EQ(edit.palette().color(QPalette::Base), edit.style()->standardPalette().color(QPalette::Base));

  QComboBox combo;
  combo.addItem(QStringLiteral("COM1"), 1);
  combo.addItem(QStringLiteral("TCP"), -1);
  // The search is by data and the result is a position: data -1 sits at index 1. A result of -1
  // means not found, as for -2.
  EXPECT_EQ(ControlTools::FindItemData(&combo, -1), 1);
  EXPECT_EQ(ControlTools::FindItemData(&combo, -2), -1);
  QListWidget list;
  auto* item = new QListWidgetItem(QStringLiteral("Song"), &list);
  item->setData(Qt::UserRole, 7);
  EXPECT_EQ(ControlTools::FindItemData(&list, 7), 0);
  EXPECT_EQ(ControlTools::FindItemData(&list, 4), -1);
}

TEST(ControlTools, SelectGridRowAtMakesTheRowCurrent) {
  QStandardItemModel model(5, 3);
  QTableView grid;
  grid.setModel(&model);
  grid.resize(300, 300);
  grid.show();
  // Two pixels below the top of row 3, so the point lies inside the row.
  const int y = grid.rowViewportPosition(3) + 2;
  EXPECT_EQ(ControlTools::SelectGridRowAt(&grid, y, true), 3);
  EXPECT_EQ(grid.currentIndex().row(), 3);
  EXPECT_TRUE(grid.selectionModel()->isRowSelected(3, {}));
  // Far below the last of the five rows: no row is found and row 3 stays current.
  EXPECT_EQ(ControlTools::SelectGridRowAt(&grid, 10000, true), -1);
  EXPECT_EQ(grid.currentIndex().row(), 3);
}

TEST(SetComboEnabled, EnablesAndIgnoresNoCombo) {
  SetComboEnabled(nullptr, true);
  QComboBox combo;
  SetComboEnabled(&combo, false);
  EXPECT_FALSE(combo.isEnabled());
  SetComboEnabled(&combo, true);
  EXPECT_TRUE(combo.isEnabled());
}

}  // namespace
