/*
 * Takes a text of entries joined by a separator, splits it for editing and joins it again, first
 * through the bare model and then through the dialog's own widgets. Entries are listed inside
 * double quotes, while the edit box and the returned text hold them without. LoadList comes first,
 * then adds and removes, and the result is read once OK has joined the entries. The last test goes
 * through editList, which opens the dialog itself and reports whether the opener's list was
 * changed.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "support/DialogTestSupport.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmListStrings.h"

using namespace kestrune;

TEST(ListStringsModel, SeparatorRoundTrip) {
  struct Case {
    const char* list;
    const char* separator;
    int entries;
    const char* back;
  };
  // An empty list text gives no entries at all, whereas a plain QString::split would give one
  // empty entry. "aXbxc" splits at the capital X alone, into "a" and "bxc".
  const Case cases[] = {
      {"one|two|three", "|", 3, "one|two|three"},
      {"a||b", "|", 3, "a||b"},  // an empty entry between two separators
      {" lead|trail ", "|", 2, " lead|trail "},
      {"", "|", 0, ""},                 // nothing to load
      {"a|b", "", 0, ""},               // no separator: nothing loaded
      {"x<>y<>z", "<>", 3, "x<>y<>z"},  // a separator of several characters
      {"aXbxc", "X", 2, "aXbxc"},       // split case-sensitively
  };
  for (const Case& c : cases) {
    ListStringsModel m;
    m.LoadList(QString::fromLatin1(c.list), QString::fromLatin1(c.separator));
    EXPECT_EQ(m.entries().size(), c.entries) << c.list;
    EXPECT_FALSE(m.Cancelled);
    m.ok();
    EXPECT_EQ(m.ReturnStringList, QString::fromLatin1(c.back)) << c.list;
    EXPECT_FALSE(m.Cancelled);
  }
  ListStringsModel m;
  m.LoadList(QStringLiteral("a||b"), QStringLiteral("|"));
  // The quotes are part of what entries() returns, but ok() drops them: the same "a||b" came back
  // unchanged in the table above.
  EXPECT_EQ(m.entries()[1], QStringLiteral("\"\""));  // shown as two double quotes
}

TEST(ListStringsModel, AddRefusesBlanksAndDuplicatesAndRemoveSelectsTheNext) {
  ListStringsModel m;
  m.LoadList(QStringLiteral("Alpha|beta"), QStringLiteral("|"));
  // Spaces alone count as blank, yet the text is not trimmed when added: " gamma " below keeps its
  // outer spaces.
  m.entryText = QStringLiteral("   ");
  EXPECT_FALSE(m.addEnabled());
  EXPECT_FALSE(m.add());
  m.entryText = QStringLiteral("ALPHA");  // differs only in case
  EXPECT_FALSE(m.add());
  EXPECT_EQ(m.entryText, QStringLiteral("ALPHA"));  // stays in the box
  m.entryText = QStringLiteral(" gamma ");
  EXPECT_TRUE(m.add());
  EXPECT_EQ(m.entryText, QString());
  EXPECT_EQ(m.entries().last(), QStringLiteral("\" gamma \""));

  // The entries are now Alpha, beta and " gamma ". Removing row 1 moves " gamma " into row 1;
  // removing that leaves Alpha as the last entry, row 0; removing Alpha leaves no selection, -1.
  m.select(1);
  EXPECT_EQ(m.entryText, QStringLiteral("beta"));  // taken back without its quotes
  m.remove();
  EXPECT_EQ(m.selected(), 1);  // the entry that moved into its place
  EXPECT_EQ(m.entryText, QStringLiteral(" gamma "));
  m.remove();
  EXPECT_EQ(m.selected(), 0);  // the new last entry
  m.remove();
  EXPECT_EQ(m.selected(), -1);
  EXPECT_FALSE(m.removeEnabled());
  m.ok();
  EXPECT_EQ(m.ReturnStringList, QString());  // OK on an empty list: the opener empties its list
  EXPECT_FALSE(m.Cancelled);
}

TEST(frmListStrings, TypingAddingRemovingAndOk) {
  frmListStrings d;
  d.LoadList(QStringLiteral("one|two"), QStringLiteral("|"));
  d.show();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter Text"));
  EXPECT_EQ(d.listStrings->count(), 2);
  EXPECT_EQ(d.listStrings->item(0)->text(), QStringLiteral("\"one\""));
  // The edit box is empty and loading selects no row, so there is nothing to add or remove yet.
  EXPECT_FALSE(d.cmdAdd->isEnabled());
  EXPECT_FALSE(d.cmdRemove->isEnabled());
  EXPECT_TRUE(d.cmdOK->isDefault());

  d.txtString->setFocus();
  QTest::keyClicks(d.txtString, QStringLiteral("say \"hi\""));  // the double quote cannot be typed
  EXPECT_EQ(d.txtString->text(), QStringLiteral("say hi"));
  EXPECT_TRUE(d.cmdAdd->isEnabled());
  EXPECT_TRUE(d.cmdAdd->isDefault());  // Enter adds
  // Return in the edit box presses the default button. With text in the box that is Add, so the
  // dialog stays open; the emptied box then hands the default back to OK.
  QTest::keyClick(d.txtString, Qt::Key_Return);
  EXPECT_EQ(d.listStrings->count(), 3);
  EXPECT_EQ(d.txtString->text(), QString());
  EXPECT_TRUE(d.cmdOK->isDefault());

  d.txtString->setText(QStringLiteral("TWO"));  // a duplicate (case ignored) is not added
  QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
  EXPECT_EQ(d.listStrings->count(), 3);
  EXPECT_EQ(d.txtString->text(), QStringLiteral("TWO"));

  // setText goes past the key handling that drops typed quotes, as a paste would.
  d.txtString->setText(QStringLiteral("pasted \"quote\""));  // pasted text may hold quotes
  QTest::mouseClick(d.cmdAdd, Qt::LeftButton);

  // The click goes to the viewport because an item view takes its mouse events there, and
  // visualItemRect is in viewport coordinates.
  QTest::mouseClick(d.listStrings->viewport(), Qt::LeftButton, {},
                    d.listStrings->visualItemRect(d.listStrings->item(0)).center());
  EXPECT_EQ(d.txtString->text(), QStringLiteral("one"));
  EXPECT_TRUE(d.cmdRemove->isEnabled());
  QTest::mouseClick(d.cmdRemove, Qt::LeftButton);
  // Four entries less "one" leave three, and the row that moved up to 0 is loaded into the edit
  // box.
  EXPECT_EQ(d.listStrings->count(), 3);
  EXPECT_EQ(d.listStrings->currentRow(), 0);
  EXPECT_EQ(d.txtString->text(), QStringLiteral("two"));

  QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.Cancelled());  // still readable on the closed dialog
  // The result is built from the list and not from the edit box, which still holds "two" at this
  // point.
  EXPECT_EQ(d.ReturnStringList(), QStringLiteral("two|say hi|pasted \"quote\""));
}

TEST(frmListStrings, CancelEscapeAndTheCloseBoxKeepTheOpenersList) {
  enum Way { Cancel, Escape, CloseBox };
  for (Way way : {Cancel, Escape, CloseBox}) {
    // The script has to be in place before editList is called, since it acts on the dialog while
    // that call is still running.
    ScopedModalScript script([&](QDialog& dialog) {
      // The cast is unchecked; it holds because editList opens a frmListStrings.
      auto& d = static_cast<frmListStrings&>(dialog);
      // An entry is added first so that there is a change to throw away: without it an unchanged
      // list would prove nothing.
      d.txtString->setText(QStringLiteral("new"));
      d.cmdAdd_Click();
      if (way == Cancel) QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
      if (way == Escape) QTest::keyClick(d.listStrings, Qt::Key_Escape);
      if (way == CloseBox) test::clickCloseBox(&d);
      EXPECT_FALSE(d.isVisible());
      EXPECT_TRUE(d.Cancelled());
      EXPECT_EQ(d.ReturnStringList(), QString());
    });
    QStringList mine{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(frmListStrings::editList(nullptr, mine));
    EXPECT_EQ(mine, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  }
  // After OK the opener takes the new list; an entry holding "|" comes back as two.
  ScopedModalScript script([&](QDialog& dialog) {
    auto& d = static_cast<frmListStrings&>(dialog);
    d.txtString->setText(QStringLiteral("c|d"));
    d.cmdAdd_Click();
    d.cmdOK_Click();
  });
  QStringList mine{QStringLiteral("a")};
  EXPECT_TRUE(frmListStrings::editList(nullptr, mine));
  // "a" and "c|d" are joined to "a|c|d", which splits into three.
  EXPECT_EQ(mine, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
}
