/*
 * Tests the input box at three levels: the calling procedures with scripted answers, the model's
 * rules alone, and the real dialog driven by key presses and clicks. A procedure turns its
 * arguments into an InputRequest, hands it to the current user interface and maps the InputAnswer
 * back to the caller's values. Tests of the whole path first install the dialog interface, then a
 * script or a timed step, and then make the call, which blocks until the box is answered. The
 * return value is true for a cancelled box.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "platform/ProgramIdentity.h"
#include "support/DialogTestSupport.h"
#include "support/Patience.h"
#include "widgets/DialogUserInterface.h"
#include "widgets/GoodInputBox.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmGoodInputBox.h"

using namespace kestrune;

namespace {

// The real input box as the program's interface, for the lifetime of the object.
struct ScopedDialogUi {
  // install takes ownership of the new interface and hands back the one before it, which the
  // destructor puts back. Objects of this type must therefore end in the reverse order of their
  // creation.
  ScopedDialogUi() : previous(UserInterface::install(std::make_unique<DialogUserInterface>())) {}
  ~ScopedDialogUi() { UserInterface::install(std::move(previous)); }
  std::unique_ptr<UserInterface> previous;
};

frmGoodInputBox& box(QDialog& d) {
  auto* b = qobject_cast<frmGoodInputBox*>(&d);
  EXPECT_NE(b, nullptr);
  return *b;
}

// The input box that is out, wherever it hangs.
frmGoodInputBox* boxOut() {
  // All widgets are searched, not just top-level ones, so the parent makes no difference. Hidden
  // boxes are passed over.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<frmGoodInputBox*>(w); b && b->isVisible()) return b;
  return nullptr;
}

}  // namespace

// --- the procedures, through scripted answers ---------------------------------------------------

TEST(GoodInputBox, AsksThroughTheUserInterfaceAndMapsTheAnswer) {
  ScopedScriptedUserInterface ui;
  QWidget owner;
  ui->inputAnswers.push_back(InputAnswer{false, QStringLiteral("  typed  "), -1, {}});
  QString result = QStringLiteral("old");
  // The prompt and the title are trimmed, while the suggested text keeps its blanks. Of the
  // password string "*x" only the first character is passed on.
  EXPECT_FALSE(GoodInputBox(QStringLiteral("  Cart number?  "), QStringLiteral(" Add Cart "), QStringLiteral(" 12 "), 6,
                            result, &owner, QStringLiteral("*x"), true));
  EXPECT_EQ(result, QStringLiteral("  typed  "));  // the answer keeps its blanks
  ASSERT_EQ(ui->inputs.size(), 1u);
  const InputRequest& r = ui->inputs[0];
  EXPECT_EQ(r.prompt, QStringLiteral("Cart number?"));
  EXPECT_EQ(r.title, QStringLiteral("Add Cart"));
  EXPECT_EQ(r.suggested, QStringLiteral(" 12 "));
  EXPECT_EQ(r.maxLength, 6);
  EXPECT_EQ(r.passwordChar, QLatin1Char('*'));
  EXPECT_EQ(r.mode, inputmode::Text);
  EXPECT_TRUE(r.modal);
  EXPECT_EQ(r.owner, &owner);

  // Cancelled (Cancel or the close box): true and "". An empty title stays empty.
  result = QStringLiteral("old");
  // The one queued answer has been used up, so the scripted interface now cancels. The old result
  // must be overwritten with an empty string, not left standing.
  EXPECT_TRUE(GoodInputBox(QStringLiteral("p"), QString(), QString(), 0, result, nullptr, QString(), false));
  EXPECT_EQ(result, QString());
  EXPECT_EQ(ui->inputs[1].title, QString());
  EXPECT_FALSE(ui->inputs[1].modal);
  EXPECT_TRUE(ui->inputs[1].passwordChar.isNull());
}

// The caller counts from the array's lower bound, the request and the answer from 0. With lower
// bound 1, default 3 preselects entry 2, and answer 2 comes back as 3. With lower bound 0 the
// numbers pass through unchanged, and a default outside the array becomes -1.
TEST(GoodListBox, PreselectionAndChosenIndexFollowTheCallersNumbering) {
  struct Case {
    int lowerBound;
    short defaultIndex;
    int expectSelected;  // the request's 0-based preselection
    int answerIndex;     // the 0-based entry the user chose, -1 none
    short expectChosen;
  };
  const Case cases[] = {
      {1, 0, -1, 1, 2},   // 1-based: 0 selects nothing; entry 2 chosen
      {1, 1, 0, -1, 0},   // OK with nothing chosen: 0 for a 1-based array
      {1, 3, 2, 2, 3},    //
      {1, 4, -1, 0, 1},   // outside the array: nothing selected
      {0, 0, 0, -1, -1},  // OK with nothing chosen: -1 for a 0-based array
      {0, 2, 2, 2, 2},    //
      {0, 3, -1, 0, 0},   //
      {5, 5, -1, 1, 2},   // another lower bound: no preselection, 1-based position back
  };
  for (const Case& c : cases) {
    ScopedScriptedUserInterface ui;
    ui->inputAnswers.push_back(InputAnswer{false, QString(), c.answerIndex, {}});
    // 99 is not an expected result in the table, so a value that was never written shows up.
    short chosen = 99;
    const ChoiceArray choices{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, c.lowerBound};
    EXPECT_FALSE(GoodListBox(QStringLiteral(" Select file to include "), choices, chosen, QString(), nullptr, true,
                             c.defaultIndex));
    ASSERT_EQ(ui->inputs.size(), 1u);
    EXPECT_EQ(ui->inputs[0].selected, c.expectSelected) << c.lowerBound << "/" << c.defaultIndex;
    EXPECT_EQ(chosen, c.expectChosen) << c.lowerBound << "/" << c.answerIndex;
    EXPECT_EQ(ui->inputs[0].mode, inputmode::SingleChoiceList);
    EXPECT_EQ(ui->inputs[0].prompt, QStringLiteral("Select file to include"));
    EXPECT_EQ(ui->inputs[0].title, ProgramIdentity::current().title);  // an empty title: the program's
  }
  // No answer is queued, so the call is cancelled and 7 is overwritten with 0. For a 0-based array
  // 0 is also the first entry, so a caller must look at the return value before using the number.
  ScopedScriptedUserInterface ui;  // cancelled: true and 0
  short chosen = 7;
  EXPECT_TRUE(GoodListBox(QStringLiteral("p"), ChoiceArray{{QStringLiteral("a")}, 0}, chosen, QStringLiteral("T")));
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(ui->inputs[0].title, QStringLiteral("T"));
}

// --- the model --------------------------------------------------------------------------------

TEST(GoodInputBoxModel, FlagsSelectTheModeInTheirOrder) {
  // The flags are switched on from the weakest to the strongest and none is cleared, so each new
  // mode shows that its flag wins over those already set. Combo beats List, then SortedList, then
  // SortedMultiList.
  GoodInputBoxModel m;
  EXPECT_EQ(m.mode(), inputmode::Text);
  m.ReturnText = false;
  EXPECT_EQ(m.mode(), inputmode::Text);  // ReturnText itself is not looked at
  m.ReturnMultiListNonSel = true;
  m.ReturnSortedMultiList = true;
  EXPECT_EQ(m.mode(), inputmode::SortedMultiList);
  m.ReturnSortedList = true;
  EXPECT_EQ(m.mode(), inputmode::SortedList);
  m.ReturnList = true;
  EXPECT_EQ(m.mode(), inputmode::List);
  m.ReturnCombo = true;
  EXPECT_EQ(m.mode(), inputmode::Combo);
  // MultiList could not win while the stronger flags stood, so setMode has to clear them.
  m.setMode(inputmode::MultiList);
  EXPECT_EQ(m.mode(), inputmode::MultiList);
  EXPECT_FALSE(m.ReturnCombo || m.ReturnList || m.ReturnText);
}

// An edit is judged by its text before and after. A result within the limit passes, and a longer
// one passes only if it came from pure removal. With limit 4, "abcdefgh" to "abcdfgh" has 7
// characters but only drops the e. "abcdXgh" also has 7, but puts in an X and is refused.
TEST(GoodInputBoxModel, LimitLetsALongerDefaultStandButOnlyShrink) {
  struct Case {
    const char* before;
    const char* after;
    int max;
    bool allowed;
  };
  const Case cases[] = {
      {"", "anything long", 0, true},  // no limit
      {"abc", "abcd", 4, true},        // up to the limit
      {"abcd", "abcde", 4, false},     // beyond it
      {"abcdefgh", "abcdefghi", 4, false},
      {"abcdefgh", "abcdfgh", 4, true},   // removing from an over-long default
      {"abcdefgh", "abcdXgh", 4, false},  // replacing two by one still inserts
      {"abcdefgh", "abcd", 4, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GoodInputBoxModel::editAllowed(QString::fromLatin1(c.before), QString::fromLatin1(c.after), c.max),
              c.allowed)
        << c.before << " -> " << c.after;
}

// --- the dialog, driven headless ------------------------------------------------------------------

TEST(frmGoodInputBox, TextModeTypingOkCancelAndTheCloseBox) {
  // Installed before the scripts, so that GoodInputBox reaches the real dialog and not another
  // interface.
  ScopedDialogUi dui;
  enum Action { Ok, Cancel, CloseBox };
  for (Action action : {Ok, Cancel, CloseBox}) {
    ScopedModalScript script([&](QDialog& d) {
      frmGoodInputBox& b = box(d);
      EXPECT_TRUE(b.windowFlags() & Qt::WindowStaysOnTopHint);
      EXPECT_EQ(b.windowTitle(), QStringLiteral("Title"));
      EXPECT_EQ(b.lblCaption->text(), QStringLiteral("Prompt"));
      EXPECT_TRUE(b.Text1->isVisible());
      EXPECT_FALSE(b.listMultiNonSel->isVisible());
      EXPECT_EQ(b.Text1->text(), QStringLiteral("def"));
      b.Text1->setFocus();
      // With everything selected, the typed text replaces "def" instead of adding to it.
      b.Text1->selectAll();
      QTest::keyClicks(b.Text1, QStringLiteral(" new "));
      // Enter and Escape neither accept nor cancel.
      QTest::keyClick(b.Text1, Qt::Key_Return);
      // The box must stay open after both keys; were it closed here, the three actions below would
      // have nothing left to act on.
      QTest::keyClick(b.Text1, Qt::Key_Escape);
      EXPECT_TRUE(b.isVisible());
      if (action == Ok) QTest::mouseClick(b.cmdOk, Qt::LeftButton);
      if (action == Cancel) QTest::mouseClick(b.cmdCancel, Qt::LeftButton);
      if (action == CloseBox) test::clickCloseBox(&b);
      EXPECT_FALSE(b.isVisible());
    });
    QString result;
    const bool cancelled = GoodInputBox(QStringLiteral("Prompt"), QStringLiteral("Title"), QStringLiteral("def"), 0,
                                        result, nullptr, QString(), true);
    EXPECT_EQ(cancelled, action != Ok);
    // Cancelling gives an empty result, neither the suggested "def" nor the typed text. OK keeps
    // the blanks around "new".
    EXPECT_EQ(result, action == Ok ? QStringLiteral(" new ") : QString());
  }
}

// The limit is 4 and the default has 6 characters. Typing 7 is refused, three backspaces leave
// "123", then x fills the fourth place and y and z are refused.
TEST(frmGoodInputBox, LongDefaultIsShownWholeAndTypingWaitsUntilItIsShorter) {
  ScopedDialogUi dui;
  ScopedModalScript script([&](QDialog& d) {
    frmGoodInputBox& b = box(d);
    EXPECT_EQ(b.Text1->text(), QStringLiteral("123456"));
    b.Text1->setFocus();
    b.Text1->end(false);
    QTest::keyClicks(b.Text1, QStringLiteral("7"));
    EXPECT_EQ(b.Text1->text(), QStringLiteral("123456"));
    QTest::keyClick(b.Text1, Qt::Key_Backspace);
    QTest::keyClick(b.Text1, Qt::Key_Backspace);
    QTest::keyClick(b.Text1, Qt::Key_Backspace);
    QTest::keyClicks(b.Text1, QStringLiteral("xyz"));
    EXPECT_EQ(b.Text1->text(), QStringLiteral("123x"));  // up to the limit again
    b.cmdOk_Click();
  });
  QString result;
  EXPECT_FALSE(GoodInputBox(QStringLiteral("p"), QString(), QStringLiteral("123456"), 4, result));
  EXPECT_EQ(result, QStringLiteral("123x"));
}

TEST(frmGoodInputBox, PasswordMaskAndAPromptOfSeveralLinesMakesTheBoxTaller) {
  ScopedDialogUi dui;
  int oneLine = 0, manyLines = 0;
  // Runs the same script for a short and a long prompt, storing each height through the pointer.
  // The pointer also tells which prompt to use.
  for (int* height : {&oneLine, &manyLines}) {
    ScopedModalScript script([&](QDialog& d) {
      frmGoodInputBox& b = box(d);
      EXPECT_EQ(b.Text1->echoMode(), QLineEdit::Password);
      *height = b.height();
      // The rows must not overlap: caption above the edit, edit above the button, whatever the
      // caption's height.
      EXPECT_GT(b.cmdOk->geometry().top(), b.Text1->geometry().bottom());
      EXPECT_GT(b.Text1->geometry().top(), b.lblCaption->geometry().bottom());
      b.cmdCancel_Click();
    });
    QString result;
    const QString prompt = height == &oneLine ? QStringLiteral("One line")
                                              : QStringLiteral(
                                                    "Line one\nLine two\nLine three and a rather long line "
                                                    "that must wrap at the fixed width of the prompt");
    GoodInputBox(prompt, QString(), QString(), 0, result, nullptr, QStringLiteral("*"));
  }
  // The margin of 30 pixels asks for real growth by several lines, not a small difference in
  // layout.
  EXPECT_GT(manyLines, oneLine + 30);
}

TEST(frmGoodInputBox, SingleChoiceListDoubleClickOkAndNothingChosen) {
  ScopedDialogUi dui;
  // With lower bound 1, a default of 0 lies outside the array and selects nothing.
  const ChoiceArray oneBased{{QStringLiteral("first.txt"), QStringLiteral("second.txt"), QStringLiteral("third.txt")},
                             1};
  {  // a double-click accepts the entry at once
    ScopedModalScript script([&](QDialog& d) {
      frmGoodInputBox& b = box(d);
      ASSERT_TRUE(b.listMultiNonSel->isVisible());
      EXPECT_FALSE(b.Text1->isVisible());
      EXPECT_EQ(b.listMultiNonSel->count(), 3);
      EXPECT_TRUE(b.listMultiNonSel->selectedItems().isEmpty());  // DefaultIndex 0 of a 1-based array
      // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to the
      // list itself. Item 1 is the second entry, which the caller gets as 2.
      const QRect r = b.listMultiNonSel->visualItemRect(b.listMultiNonSel->item(1));
      // A double-click: press, release, then the second press that the system reports as a double-click.
      QTest::mouseClick(b.listMultiNonSel->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(b.listMultiNonSel->viewport(), Qt::LeftButton, {}, r.center());
      EXPECT_FALSE(b.isVisible());
    });
    short chosen = 0;
    EXPECT_FALSE(GoodListBox(QString(), oneBased, chosen, QString(), nullptr, true, 0));
    EXPECT_EQ(chosen, 2);
  }
  // The default -1 is outside the array for both lower bounds. A default of 0 would preselect the
  // first entry of the 0-based one.
  for (int lowerBound : {0, 1}) {  // OK with nothing chosen
    ScopedModalScript script([&](QDialog& d) { QTest::mouseClick(box(d).cmdOk, Qt::LeftButton); });
    short chosen = 42;
    EXPECT_FALSE(GoodListBox(QString(), ChoiceArray{oneBased.items, lowerBound}, chosen, QString(), nullptr, true, -1));
    EXPECT_EQ(chosen, lowerBound == 0 ? -1 : 0);
  }
  {  // the preselected entry is the answer of a plain OK; the close box cancels
    ScopedModalScript script([&](QDialog& d) {
      frmGoodInputBox& b = box(d);
      // Default 3 of the 1-based array is row 2, and a plain OK turns it back into 3.
      EXPECT_EQ(b.listMultiNonSel->currentRow(), 2);
      b.cmdOk_Click();
    });
    short chosen = 0;
    EXPECT_FALSE(GoodListBox(QString(), oneBased, chosen, QString(), nullptr, true, 3));
    EXPECT_EQ(chosen, 3);
    // chosen still holds 3 from the OK before, so the 0 below shows that cancelling writes it.
    ScopedModalScript closeBox([&](QDialog& d) { test::clickCloseBox(&d); });
    EXPECT_TRUE(GoodListBox(QString(), oneBased, chosen, QString(), nullptr, true, 3));
    EXPECT_EQ(chosen, 0);
  }
}

// One table drives the modes through the same three choices. index and indexes always refer to the
// caller's order from 0, even where the control shows the entries sorted. What text holds depends
// on the mode: the entry itself, 1-based positions or the caller's data numbers.
TEST(frmGoodInputBox, EveryModeGivesItsAnswer) {
  ScopedDialogUi dui;
  const QStringList choices{QStringLiteral("pear"), QStringLiteral("Apple"), QStringLiteral("banana")};
  struct Case {
    int mode;
    std::function<void(frmGoodInputBox&)> act;
    QString text;
    int index;
    std::vector<int> indexes;
  };
  auto clickRow = [](QListWidget* l, int row) {
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
  };
  // The first case types a word that is not among the choices: the text is returned as typed and
  // the index is -1. Picking entry 2 instead gives both its text and its index.
  const Case cases[] = {
      {inputmode::Combo,
       [](frmGoodInputBox& b) {
         ASSERT_TRUE(b.comboCombo->isVisible());
         b.comboCombo->lineEdit()->selectAll();
         QTest::keyClicks(b.comboCombo->lineEdit(), QStringLiteral("kiwi"));
       },
       QStringLiteral("kiwi"),
       -1,
       {}},
      {inputmode::Combo, [](frmGoodInputBox& b) { b.comboCombo->setCurrentIndex(2); }, QStringLiteral("banana"), 2, {}},
      {inputmode::List,
       [](frmGoodInputBox& b) {
         ASSERT_TRUE(b.comboList->isVisible());
         EXPECT_EQ(b.comboList->itemText(0), QStringLiteral("pear"));  // the caller's order
         b.comboList->setCurrentIndex(1);
       },
       QStringLiteral("Apple"),
       1,
       {}},
      {inputmode::SortedList,
       [](frmGoodInputBox& b) {
         ASSERT_TRUE(b.comboSortedList->isVisible());
         EXPECT_EQ(b.comboSortedList->itemText(0), QStringLiteral("Apple"));  // sorted, case ignored
         EXPECT_EQ(b.comboSortedList->itemText(2), QStringLiteral("pear"));
         // Row 2 of the sorted list is "pear", which the caller gave first, so the index is 0 and
         // not 2.
         b.comboSortedList->setCurrentIndex(2);
       },
       QStringLiteral("pear"),
       0,
       {}},
      {inputmode::MultiList,
       [&](frmGoodInputBox& b) {
         ASSERT_TRUE(b.listMulti->isVisible());
         // Plain clicks add to the selection here. The rows are clicked as 2, then 0, but the
         // answer follows the list's order: positions "1,3" in the text, 0 and 2 in the indexes.
         clickRow(b.listMulti, 2);
         clickRow(b.listMulti, 0);
       },
       QStringLiteral("1,3"),
       -1,
       {0, 2}},
      {inputmode::MultiList, [](frmGoodInputBox&) {}, QString(), -1, {}},
      {inputmode::SortedMultiList,
       [&](frmGoodInputBox& b) {
         ASSERT_TRUE(b.listMultiSorted->isVisible());
         // The sorted rows are Apple, banana, pear. The answer goes down them whatever the click
         // order: Apple has data 10 and caller's index 1, pear has 30 and 0, giving "10,30" and
         // {1, 0}.
         clickRow(b.listMultiSorted, 2);  // pear
         clickRow(b.listMultiSorted, 0);  // Apple
       },
       QStringLiteral("10,30"),
       -1,
       {1, 0}},
      {inputmode::SingleChoiceList,
       [&](frmGoodInputBox& b) { clickRow(b.listMultiNonSel, 1); },
       QStringLiteral("2"),
       1,
       {1}},
  };
  for (const Case& c : cases) {
    ScopedModalScript script([&](QDialog& d) {
      c.act(box(d));
      QTest::mouseClick(box(d).cmdOk, Qt::LeftButton);
    });
    InputRequest r;
    r.mode = c.mode;
    r.choices = choices;
    // One number per choice in the caller's order, so pear has 30, Apple 10 and banana 20. They
    // must stay with their entries when a list is sorted.
    r.choiceData = {30, 10, 20};
    const InputAnswer a = UserInterface::current().input(r);
    EXPECT_FALSE(a.cancelled) << c.mode;
    EXPECT_EQ(a.text, c.text) << c.mode;
    EXPECT_EQ(a.index, c.index) << c.mode;
    EXPECT_EQ(a.indexes, c.indexes) << c.mode;
  }
}

// Without modal, GoodInputBox still does not return before the box is answered, but the program's
// events go on meanwhile.
TEST(frmGoodInputBox, ModelessWaitKeepsEventsRunningAndAnswers) {
  ScopedDialogUi dui;
  QWidget owner;
  owner.show();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  // Answered only once the box is out and the timer has gone on ticking meanwhile.
  QPointer<frmGoodInputBox> b;
  // -1 means the box has not been seen yet. The first sighting records the tick count, and three
  // more ticks are then needed, so ticks from before the box do not count.
  int ticksWhenOut = -1;
  test::StepWhenReady answer(
      "the box out and the timer ticking while it waits",
      [&] {
        if (!(b = boxOut())) return false;
        if (ticksWhenOut < 0) ticksWhenOut = ticks;
        return ticks >= ticksWhenOut + 3;
      },
      [&] {
        QTest::keyClicks(b->Text1, QStringLiteral("!"));
        b->cmdOk_Click();
      });
  QString result;
  EXPECT_FALSE(
      GoodInputBox(QStringLiteral("Question"), QString(), QStringLiteral("ask"), 0, result, &owner, QString(), false));
  EXPECT_TRUE(answer.stepped());
  // Only the end is checked, which holds whether the typed character follows "ask" or replaces it.
  EXPECT_TRUE(result.endsWith(QLatin1Char('!')));
}

TEST(frmGoodInputBox, ModelessBoxWhoseOwnerIsDestroyedReturnsCancelled) {
  ScopedDialogUi dui;
  // On the heap, because deleteLater will destroy it while the call below is still waiting.
  auto* owner = new QWidget;
  owner->show();
  QPointer<frmGoodInputBox> seen;
  QString result = QStringLiteral("x");
  {
    // Set up before the blocking call. It waits until the box hangs under the owner, since
    // destroying the owner earlier would not test a waiting box. The block ends this step before
    // the next one is set up.
    test::StepWhenReady closeOwner(
        "the box out with its owner", [&] { return (seen = boxOut()) && seen->parentWidget() == owner; },
        [&] { owner->deleteLater(); });  // the program closes the owner while the box waits
    EXPECT_TRUE(
        GoodInputBox(QStringLiteral("Question"), QString(), QStringLiteral("ask"), 0, result, owner, QString(), false));
    EXPECT_TRUE(closeOwner.stepped());
  }
  // The initial "x" is gone: losing the owner gives the same empty result as Cancel.
  EXPECT_EQ(result, QString());
  EXPECT_TRUE(seen.isNull());  // the box went with its owner

  // Without an owner, the program closing its windows also ends the wait as cancelled.
  test::StepWhenReady closeAll(
      "the box out without an owner", [] { return boxOut() != nullptr; }, [] { QApplication::closeAllWindows(); });
  // The box has no parent to go down with, so here closing the windows has to end the wait.
  EXPECT_TRUE(GoodInputBox(QStringLiteral("Question"), QString(), QString(), 0, result, nullptr, QString(), false));
  EXPECT_TRUE(closeAll.stepped());
  EXPECT_TRUE(qApp->findChildren<frmGoodInputBox*>().isEmpty());
}

TEST(frmGoodInputBox, ActivationPutsTheFocusBackAndSelectsTheText) {
  frmGoodInputBox b;
  InputRequest r;
  r.suggested = QStringLiteral("selected");
  // The request must be set before the box is shown, as the suggested text is what activation
  // selects.
  b.setup(r);
  QApplication::setOverrideCursor(Qt::WaitCursor);  // the asking code was busy
  b.show();
  QApplication::setActiveWindow(&b);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the box shows the normal pointer
  // Focus and selection may arrive through later events, so they are waited for rather than
  // checked at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.Text1->hasFocus() && b.Text1->selectedText() == r.suggested; },
                              test::kPatienceMs));
  // With the selection removed, finding it again at the end can only come from the second
  // activation.
  b.Text1->deselect();
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  // The box has to lose activation first, otherwise making it active again would be no change.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !b.isActiveWindow(); }, test::kPatienceMs));
  QApplication::setActiveWindow(&b);
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.Text1->selectedText() == r.suggested; }, test::kPatienceMs));
}
