// The Format Creator window driven as a user drives it: the field tree, inserting tags, Smart-Edit
// on clicks and keys, Backspace over a tag, the live preview, the bracket check on OK and the
// text handed back after OK, Cancel, Escape and the close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ostream>

#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "support/DialogKeyChecks.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"

// Has to stay in the global namespace: gtest finds PrintTo through the namespace of the argument's
// type, and QString lives in the global one. With it a failed comparison prints readable text in
// quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace kestrune;

namespace {

// Fills only the first artist slot, which is the one <KIV_NOW_ARTISTNAME_1> shows: the tag numbers
// count from 1, the array from 0.
PlayoutItemPtr makeItem(qint32 type, const QString& title, const QString& artist) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  item->artistName[0] = artist;
  return item;
}

// Gives each test its own dialog, shown and active, and helpers that act on it through real mouse
// and key events. Positions passed to the helpers count characters from 0 in the box's plain text,
// where a line break is a single "\n".
class FormatCreator : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<frmFormatCreator>();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    // Widgets report focus only in the active window, so the focus checks and the handlers run by
    // focus changes depend on this wait. If it fails, gtest skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // The preview service is set by a static call and not per dialog. A test hands over the address
  // of a local service, so the pointer has to be cleared before the next test opens a dialog, even
  // when the test left early on a failed ASSERT.
  void TearDown() override { FormatCreatorModel::setPreviewService(nullptr); }

  // Captions are not unique: "Extended Information" stands under both General and Cart, and this
  // returns just the first one found. Use it for captions that occur once, and expect null when
  // there is none.
  QTreeWidgetItem* node(const QString& caption) {
    const auto found = dialog->tvwFields->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  QPoint nodePoint(QTreeWidgetItem* item) {
    // Scrolling comes first because it also opens collapsed parents. A field under "Special",
    // which starts collapsed, has no rectangle to click until then.
    dialog->tvwFields->scrollToItem(item);
    return dialog->tvwFields->visualItemRect(item).center();
  }
  void clickNode(QTreeWidgetItem* item) {
    QTest::mouseClick(dialog->tvwFields->viewport(), Qt::LeftButton, {}, nodePoint(item));
  }
  QString boxText() const { return dialog->txtFormatString->toPlainText(); }
  QString selectedText() const { return dialog->txtFormatString->textCursor().selectedText(); }
  void setCaret(int pos) {
    // textCursor() returns a copy, so moving it does nothing to the box until setTextCursor puts
    // it back.
    QTextCursor c = dialog->txtFormatString->textCursor();
    c.setPosition(pos);
    dialog->txtFormatString->setTextCursor(c);
  }
  void setSelection(int start, int length) {
    QTextCursor c = dialog->txtFormatString->textCursor();
    c.setPosition(start);
    // Keeping the anchor at start makes this a selection, with the caret at its end.
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    dialog->txtFormatString->setTextCursor(c);
  }
  // A mouse click in the format box that puts the caret at `pos`.
  void clickBoxAt(int pos) {
    // A separate cursor on the same document gives the pixel position without moving the box's own
    // caret, so that the click alone is what moves it.
    QTextCursor c(dialog->txtFormatString->document());
    c.setPosition(pos);
    const QRect r = dialog->txtFormatString->cursorRect(c);
    QTest::mouseClick(dialog->txtFormatString->viewport(), Qt::LeftButton, {}, QPoint(r.left(), r.center().y()));
  }
  void focusBox() {
    dialog->txtFormatString->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }

  // Held by pointer so that a test can destroy the dialog in mid-test and watch what happens.
  std::unique_ptr<frmFormatCreator> dialog;
};

}  // namespace

TEST_F(FormatCreator, LoadsTheFieldTreeWithGeneralAndCartExpanded) {
  QTreeWidget* tree = dialog->tvwFields;
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  struct Group {
    const char* caption;
    const char* key;
    int fields;
    bool expanded;
  };
  const Group top[] = {{"General", "GENERAL", 5, true}, {"Cart", "CART", 4, true}, {"Special", "SPECIAL", 19, false}};
  const std::vector<std::vector<Group>> subs = {
      {{"Scheduling Information", "LOGSCHED", 7, false}, {"Extended Information", "LOGEXTENDED", 31, false}},
      {{"Timing", "CARTTIMING", 14, false},
       {"Timing (Alternate)", "CARTTIMINGOTHER", 18, false},
       {"Content Type", "CARTCONTENT", 4, false},
       {"Extended Information", "CARTEXTENDED", 19, false},
       {"Copyright", "CARTCOPYRIGHT", 11, false},
       {"Notes", "CARTNOTES", 3, false}},
      {}};
  int fields = 0;
  // Checks one group and adds its own fields to the running total. A failed ASSERT leaves only
  // this lambda, before the count is added, so the total checked at the end comes out short too.
  auto checkGroup = [&](QTreeWidgetItem* item, const Group& g, int subGroups) {
    EXPECT_EQ(item->text(0), QString::fromLatin1(g.caption));
    EXPECT_EQ(item->data(0, Qt::UserRole).toString(), QString::fromLatin1(g.key));
    EXPECT_EQ(item->isExpanded(), g.expanded) << g.caption;
    ASSERT_EQ(item->childCount(), g.fields + subGroups) << g.caption;
    // The group's own fields come first, each a leaf without a key.
    for (int i = 0; i < g.fields; ++i) {
      EXPECT_EQ(item->child(i)->childCount(), 0);
      EXPECT_FALSE(item->child(i)->data(0, Qt::UserRole).isValid());
    }
    fields += g.fields;
  };
  for (int t = 0; t < 3; ++t) {
    QTreeWidgetItem* group = tree->topLevelItem(t);
    checkGroup(group, top[t], int(subs[t].size()));
    // Sub-groups follow the group's own fields, so the first one under General, which has 5
    // fields, is child 5.
    for (size_t s = 0; s < subs[t].size(); ++s) checkGroup(group->child(top[t].fields + int(s)), subs[t][s], 0);
  }
  // 28 fields directly under the three top groups, 38 in the sub-groups of General and 69 in those
  // of Cart.
  EXPECT_EQ(fields, 135);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("ItemTitle"));
  EXPECT_EQ(tree->topLevelItem(2)->child(4)->text(0), QStringLiteral("Now_DDDD,DD MMM YYYY HH:NN"));

  // The rest of the load.
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Format Creator"));
  EXPECT_EQ(dialog->comboItemType->currentText(), QStringLiteral("Current Item"));
  EXPECT_EQ(dialog->comboItemType->count(), 4);
  EXPECT_TRUE(dialog->chkSmartEdit->isChecked());
  EXPECT_EQ(dialog->chkSmartEdit->text(), QStringLiteral("Use \"Smart-Edit\""));
  EXPECT_TRUE(dialog->cmdAddField->isEnabled());
  EXPECT_TRUE(dialog->cmdOK->isDefault());
  EXPECT_TRUE(dialog->txtPreview->isReadOnly());
  EXPECT_TRUE(dialog->txtPreview->toPlainText().isEmpty());
  EXPECT_TRUE(dialog->txtFormatString->property("charset").isValid());  // dialog charsets applied
  EXPECT_TRUE(dialog->lblDescription->text().startsWith(
      "The Format Creator helps you to create format strings by presenting you with all of the fields that are "
      "available. Double clicking"));
  EXPECT_TRUE(
      dialog->lblDescription->text().endsWith("ie [[\n\nYou can also use #### to give additional strings to be sent."));
}

// The choice picks the word after KIV_: 0 gives NOW, 1 NEXT, 2 PREVIOUS and 3 COMING. Fields from
// the Special group get SPECIAL whatever the choice is. The caption goes into the tag in upper
// case, with its commas and spaces kept.
TEST_F(FormatCreator, InsertBuildsTheTagForTheItemChoice) {
  struct Case {
    const char* field;
    int choice;
    const char* tag;
  } cases[] = {
      {"ItemTitle", 0, "<KIV_NOW_ITEMTITLE>"},
      {"ItemTitle", 1, "<KIV_NEXT_ITEMTITLE>"},
      {"ItemTitle", 2, "<KIV_PREVIOUS_ITEMTITLE>"},
      {"ItemTitle", 3, "<KIV_COMING_ITEMTITLE>"},
      {"Cart_IntroStart", 1, "<KIV_NEXT_CART_INTROSTART>"},
      {"ArtistName_2", 2, "<KIV_PREVIOUS_ARTISTNAME_2>"},
      {"Cart_PictureFileName", 3, "<KIV_COMING_CART_PICTUREFILENAME>"},
      {"Now_DDDD,DD MMM YYYY HH:NN", 1, "<KIV_SPECIAL_NOW_DDDD,DD MMM YYYY HH:NN>"},
      {"LastSocialPost", 2, "<KIV_SPECIAL_LASTSOCIALPOST>"},
      {"ShowTitle", 3, "<KIV_SPECIAL_SHOWTITLE>"},
  };
  for (const auto& c : cases) {
    dialog->txtFormatString->setPlainText(QStringLiteral("a  b"));
    // Between the two spaces, so the expected text shows that the tag lands at the caret and takes
    // no character from either side.
    setCaret(2);
    dialog->comboItemType->setCurrentIndex(c.choice);
    QTreeWidgetItem* field = node(QString::fromUtf8(c.field));
    ASSERT_TRUE(field) << c.field;
    clickNode(field);
    EXPECT_TRUE(dialog->cmdAddField->isEnabled());
    QTest::mouseClick(dialog->cmdAddField, Qt::LeftButton);
    EXPECT_EQ(boxText(), "a " + QString::fromUtf8(c.tag) + " b") << c.field << " " << c.choice;
  }
  // The tag replaces a selection.
  dialog->comboItemType->setCurrentIndex(0);
  dialog->txtFormatString->setPlainText(QStringLiteral("by XX now"));
  setSelection(3, 2);
  // This click moves the focus to the tree; the selection in the box has to survive it, or the tag
  // would not replace "XX".
  clickNode(node("ArtistNames"));
  dialog->cmdAddField_Click();
  EXPECT_EQ(boxText(), QStringLiteral("by <KIV_NOW_ARTISTNAMES> now"));
  // After a click on the button the focus stays on it.
  QTest::mouseClick(dialog->cmdAddField, Qt::LeftButton);
  EXPECT_FALSE(dialog->txtFormatString->hasFocus());
}

TEST_F(FormatCreator, InsertWithAGroupOrNothingChosenChangesNothing) {
  dialog->txtFormatString->setPlainText(QStringLiteral("keep"));
  dialog->cmdAddField_Click();  // no node selected yet
  EXPECT_EQ(boxText(), QStringLiteral("keep"));
  for (const char* group : {"General", "Scheduling Information", "Timing (Alternate)", "Special"}) {
    clickNode(node(QString::fromUtf8(group)));
    EXPECT_FALSE(dialog->cmdAddField->isEnabled()) << group;
    // Called directly because a disabled button ignores clicks. The handler has to refuse a group
    // by itself as well.
    dialog->cmdAddField_Click();
    EXPECT_EQ(boxText(), QStringLiteral("keep")) << group;
  }
  clickNode(node("ItemTitle"));
  EXPECT_TRUE(dialog->cmdAddField->isEnabled());
  dialog->comboItemType->setCurrentIndex(-1);  // no item chosen: no tag
  dialog->cmdAddField_Click();
  EXPECT_EQ(boxText(), QStringLiteral("keep"));
}

TEST_F(FormatCreator, DoubleClickInsertsAndFocusesTheFormatBox) {
  dialog->comboItemType->setCurrentIndex(1);
  QTreeWidgetItem* field = node("Cart_Number");
  const QPoint p = nodePoint(field);
  QTest::mouseClick(dialog->tvwFields->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseDClick(dialog->tvwFields->viewport(), Qt::LeftButton, {}, p);
  // A double click arrives after a plain click on the same spot, and together they must insert the
  // tag exactly once. Unlike the button, which keeps the focus, this hands it to the format box so
  // that typing can go on.
  EXPECT_EQ(boxText(), QStringLiteral("<KIV_NEXT_CART_NUMBER>"));
  EXPECT_TRUE(dialog->txtFormatString->hasFocus());
}

// A click inside a tag selects it from "<" to ">". The first tag fills positions 3 to 21, so 4 is
// the first caret position inside it and 22 is already outside. The second starts at 27, but its
// doubled ">" keeps a click at 32 from selecting anything.
TEST_F(FormatCreator, SmartEditSelectsWholeTagsOnClicks) {
  const QString text = QStringLiteral("by <KIV_NOW_ITEMTITLE> and <KIV_NOW_ARTISTNAME_1>> x");
  dialog->txtFormatString->setPlainText(text);
  struct Case {
    int pos;
    const char* selected;
  } cases[] = {
      {4, "<KIV_NOW_ITEMTITLE>"},   // right after "<"
      {12, "<KIV_NOW_ITEMTITLE>"},  // inside
      {22, ""},                     // right after ">"
      {1, ""},                      // outside any tag
      {32, ""},                     // inside a tag whose ">" is followed by ">"
  };
  for (const auto& c : cases) {
    clickBoxAt(c.pos);
    EXPECT_EQ(selectedText(), QString::fromUtf8(c.selected)) << c.pos;
  }
  dialog->chkSmartEdit->setChecked(false);
  clickBoxAt(12);
  EXPECT_EQ(selectedText(), QString());
  EXPECT_EQ(dialog->txtFormatString->textCursor().position(), 12);
}

TEST_F(FormatCreator, SmartEditOnArrowKeys) {
  dialog->txtFormatString->setPlainText(QStringLiteral("ab <KIV_NOW_ITEMTITLE> c"));
  focusBox();
  setCaret(3);  // just before the tag
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Right);
  // The key moves the caret from 3 to 4, just inside the tag, and Smart-Edit widens that to the
  // whole tag. Left then drops the selection and returns to 3, which is outside, so nothing is
  // selected again.
  EXPECT_EQ(selectedText(), QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Left);
  EXPECT_EQ(selectedText(), QString());
  EXPECT_EQ(dialog->txtFormatString->textCursor().position(), 3);
  // Without Smart-Edit the arrows move one character.
  dialog->chkSmartEdit->setChecked(false);
  focusBox();
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Right);
  EXPECT_EQ(selectedText(), QString());
  EXPECT_EQ(dialog->txtFormatString->textCursor().position(), 4);
}

TEST_F(FormatCreator, BackspaceDeletesAWholeTag) {
  focusBox();
  dialog->chkSmartEdit->setChecked(false);  // works without Smart-Edit too
  focusBox();
  dialog->txtFormatString->setPlainText(QStringLiteral("ab <KIV_NOW_ITEMTITLE> c"));
  // The tag starts at 3 and has 19 characters, so 22 is right after its ">". Both spaces around it
  // remain.
  setCaret(22);
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Backspace);
  EXPECT_EQ(boxText(), QStringLiteral("ab  c"));
  // A ">" with another ">" before any "<" is an ordinary character.
  dialog->txtFormatString->setPlainText(QStringLiteral("<b > a>"));
  // Searching back from the last ">" meets the one at 3 before the "<" at 0, so this is no tag and
  // only one character goes.
  setCaret(7);
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Backspace);
  EXPECT_EQ(boxText(), QStringLiteral("<b > a"));
  // Not right after a ">": one character.
  dialog->txtFormatString->setPlainText(QStringLiteral("<a>x"));
  setCaret(4);
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Backspace);
  EXPECT_EQ(boxText(), QStringLiteral("<a>"));
}

TEST_F(FormatCreator, EnterMakesANewLineWhileTheBoxHasTheFocus) {
  focusBox();
  // OK gives up being the default button while the box has the focus, so that Enter can make a new
  // line, and takes the role back once the focus moves elsewhere.
  EXPECT_FALSE(dialog->cmdOK->isDefault());
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("one"));
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Return);
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("two"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(boxText(), QStringLiteral("one\ntwo"));
  dialog->tvwFields->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(dialog->cmdOK->isDefault());
  // The box keeps its caret when it takes the focus again.
  setCaret(2);
  dialog->cmdCancel->setFocus(Qt::OtherFocusReason);
  focusBox();
  EXPECT_EQ(dialog->txtFormatString->textCursor().position(), 2);
  EXPECT_FALSE(dialog->txtFormatString->textCursor().hasSelection());
  dialog->cmdOK_Click();
  EXPECT_EQ(dialog->FormatText(), QStringLiteral("one\r\ntwo"));  // stored with Windows line ends
}

// The preview is redrawn on each change of the text, whether it comes from setFormatText, typing,
// an inserted field or Backspace. One dialog goes through three states in order: no service yet, a
// service with current, next and previous items, and the service taken away again.
TEST_F(FormatCreator, PreviewRendersAgainstThePreviewServiceAndFollowsEdits) {
  // No service activated yet: typing leaves the preview empty.
  focusBox();
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QString());

  cKIVService service;
  service.ServiceName = QStringLiteral("Kestrune FM");
  service.SetCurrentItem(makeItem(7, QStringLiteral("Night Bus"), QStringLiteral("The Drivers")));
  service.setNextItem(1, makeItem(4, QStringLiteral("Advert Break"), QString()));
  service.setPreviousItem(1, makeItem(7, QStringLiteral("Morning"), QStringLiteral("Early Risers")));
  frmFormatCreator::setPreviewService(&service);

  dialog->setFormatText(QStringLiteral("<KIV_NOW_ITEMTITLE/>"));
  // The slash before ">" asks for upper case; the same tag without it gives the title as stored.
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QStringLiteral("NIGHT BUS"));
  dialog->txtFormatString->setPlainText(QString());
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAME_1>"));
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QStringLiteral("Night Bus by The Drivers"));
  // An inserted field shows at once, sections are rendered too.
  dialog->comboItemType->setCurrentIndex(1);
  clickNode(node("ItemTitle"));
  setCaret(int(boxText().size()));
  // A section shows its text only when the condition in round brackets holds. The current item was
  // made with type 7, which reads as Song here, so " then " appears.
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("[(<KIV_NOW_ITEMTYPE>=Song) then ]"));
  // One before the end is just inside the closing "]", so the next title becomes part of the
  // section.
  setCaret(int(boxText().size()) - 1);
  dialog->cmdAddField_Click();
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QStringLiteral("Night Bus by The Drivers then Advert Break"));
  // Backspace over the tag shows the change too.
  focusBox();
  // After the insertion this same spot is right behind the tag's ">", which makes Backspace remove
  // the whole tag and leave the section's other text.
  setCaret(int(boxText().size()) - 1);
  QTest::keyClick(dialog->txtFormatString, Qt::Key_Backspace);
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QStringLiteral("Night Bus by The Drivers then "));
  // Once the service is gone the preview keeps its last text.
  frmFormatCreator::setPreviewService(nullptr);
  QTest::keyClicks(dialog->txtFormatString, QStringLiteral("x"));
  EXPECT_EQ(dialog->txtPreview->toPlainText(), QStringLiteral("Night Bus by The Drivers then "));
}

// A doubled bracket stands for the character itself, so in "[a]]" the opening bracket has no
// partner and the selection runs from it to the end. A stray "]" is selected together with the
// text since the last complete section: "b]" in "[a]b]c". For a nested "[" the selection stops
// just before it, giving "[a".
TEST_F(FormatCreator, OkRefusesUnpairedBracketsWithTheirMessageAndSelection) {
  const QString b = QStringLiteral("You cannot have a '[' (condition start) without a matching ']' (condition end)");
  struct Case {
    const char* text;
    QString message;
    const char* selected;
  } cases[] = {
      {"[a]]", b, "[a]]"},
      {"[a]b]c", QStringLiteral("You cannot have a ']' (condition end) without a matching '[' (condition start)"),
       "b]"},
      {"x]", QStringLiteral("You cannot have a ']' (condition end) without a matching '[' (condition start)"), "x]"},
      {"[a[b]", b + "\nYou cannot nest condition statements.", "[a"},
  };
  for (const auto& c : cases) {
    // A new scripted interface for each case starts with no messages, so the count of one belongs
    // to this click alone.
    ScopedScriptedUserInterface ui;
    // Sets the stored text first and then changes only the box; a refused OK must leave the stored
    // text as it was.
    dialog->setFormatText(QStringLiteral("as written"));
    dialog->txtFormatString->setPlainText(QString::fromUtf8(c.text));
    // The focus starts away from the box, so the check below shows that the refusal itself brings
    // it back to the place to be corrected.
    dialog->cmdAddField->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 1u) << c.text;
    EXPECT_EQ(ui->messages[0].text, c.message);
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
    EXPECT_EQ(ui->messages[0].caption, ProgramIdentity::current().title);
    EXPECT_EQ(selectedText(), QString::fromUtf8(c.selected)) << c.text;
    EXPECT_TRUE(dialog->txtFormatString->hasFocus());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->FormatText(), QStringLiteral("as written"));
  }
}

TEST_F(FormatCreator, OkAcceptsPairedTextAndHidesTheDialog) {
  for (const char* text : {"", "<KIV_NOW_ITEMTITLE>", "a [[b]] c", "[(a)b] and [(c)d]"}) {
    ScopedScriptedUserInterface ui;
    // OK hid the dialog in the previous round, and the button has to be visible again to be
    // clicked.
    dialog->show();
    // Differs from each text tried, so the result can only come from OK, the empty text included.
    dialog->setFormatText(QStringLiteral("old"));
    dialog->txtFormatString->setPlainText(QString::fromUtf8(text));
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(ui->messages.empty()) << text;
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->FormatText(), QString::fromUtf8(text));
  }
}

// The format box outlives the dialog's own part: QWidget's destructor takes the focus from it
// (and it still sees keys and clicks until it goes). Its handlers reach into the dialog, so no
// handler of the box may run once the dialog is being destroyed. Each is wrapped here to tell.
TEST_F(FormatCreator, NoHandlerOfTheFormatBoxRunsWhileTheDialogIsDestroyed) {
  // The box belongs to the dialog, so this pointer is good only until the reset below.
  FormatStringBox* box = dialog->txtFormatString;
  box->setFocus();
  // The box must really hold the focus here. Without it the destructor would have no focus to take
  // away, and the test would pass without trying the case.
  ASSERT_TRUE(test::eventually("the format box has the focus", [&] { return box->hasFocus(); }));
  QStringList ranDuringDestruction;
  bool destroying = false;
  auto note = [&](const char* name) {
    if (destroying) ranDuringDestruction << QString::fromLatin1(name);
  };
  auto wrapKey = [&](std::function<void(QKeyEvent*)>& handler, const char* name) {
    // The old handler is copied into the wrapper before the assignment replaces it, so the box
    // goes on working. The note lambda is held by reference, which is fine as long as the dialog
    // is destroyed inside this test.
    handler = [&note, name, inner = handler](QKeyEvent* e) {
      note(name);
      if (inner) inner(e);
    };
  };
  auto wrap = [&](std::function<void()>& handler, const char* name) {
    handler = [&note, name, inner = handler] {
      note(name);
      if (inner) inner();
    };
  };
  wrapKey(box->keyPressed, "keyPressed");
  wrapKey(box->keyReleased, "keyReleased");
  wrap(box->clicked, "clicked");
  wrap(box->focusGained, "focusGained");
  wrap(box->focusLost, "focusLost");
  // Still working while the dialog lives.
  QTest::keyClick(box, Qt::Key_A);
  EXPECT_EQ(boxText(), QStringLiteral("a"));
  // Set only now, so calls made by the key press above are not recorded and anything in the list
  // comes from the destruction.
  destroying = true;
  dialog.reset();
  EXPECT_EQ(ranDuringDestruction, QStringList()) << "a handler ran on a dialog being destroyed";
}

// Does without the fixture because the dialog must be shown by the modal call, and a new one is
// needed for each way out. The text is typed into before leaving, so that handing back the old
// text shows the edit was dropped and not that nothing had changed.
TEST(FormatCreatorOpener, CancelEscapeAndTheCloseBoxHandBackTheTextAsWritten) {
  const QString written = QStringLiteral("<KIV_NOW_ITEMTITLE>\r\n[(<KIV_NOW_ITEMTYPE>=Song)by <KIV_NOW_ARTISTNAMES>]");
  enum How { CancelButton, Escape, CloseBox, Ok };
  for (How how : {CancelButton, Escape, CloseBox, Ok}) {
    // The opener's sequence: a new dialog, FormatText written, a modal show, FormatText read.
    frmFormatCreator dialog;
    dialog.setFormatText(written);
    EXPECT_EQ(dialog.txtFormatString->toPlainText(), QStringLiteral("<KIV_NOW_ITEMTITLE>\n[(<KIV_NOW_ITEMTYPE>=Song)by "
                                                                    "<KIV_NOW_ARTISTNAMES>]"));
    bool leftOpen = false;
    // Runs while the modal loop is open, since execModal does not return until the dialog has
    // closed.
    ScopedModalScript script([&](QDialog&) {
      dialog.txtFormatString->setFocus(Qt::OtherFocusReason);
      // Nothing has moved the caret since the text was set, so this goes in front of it; the OK
      // case expects "edited " followed by the original, with its "\r\n" restored.
      QTest::keyClicks(dialog.txtFormatString, QStringLiteral("edited "));
      switch (how) {
        case CancelButton:
          QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
          break;
        case Escape:
          // Sent to the box and not to the dialog, so the box must let the key through for the
          // dialog to close.
          QTest::keyClick(dialog.txtFormatString, Qt::Key_Escape);
          break;
        case CloseBox:
          dialog.close();
          break;
        case Ok:
          QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
          break;
      }
      // Read straight after the action, inside the script, so it shows that the action itself hid
      // the dialog.
      leftOpen = dialog.isVisible();
    });
    execModal(dialog);
    EXPECT_FALSE(leftOpen) << how;
    if (how == Ok)
      EXPECT_EQ(dialog.FormatText(), "edited " + written);
    else
      EXPECT_EQ(dialog.FormatText(), written) << how;
  }
}

TEST_F(FormatCreator, EnterOnAFocusedButtonPressesThatButton) {
  // The helper answers with a list of strings, and an empty list means that it had nothing to
  // report.
  EXPECT_EQ(test::enterOnEachFocusedButton(*dialog), QStringList());
}
