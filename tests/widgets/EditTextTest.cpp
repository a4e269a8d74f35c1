/*
 * Drives the text editor dialog both through its blocking editText call and as a plain window. For
 * the modal tests a script is installed first, then editText shows the dialog, the script acts on
 * it and closes it, and the caller's string is checked afterwards. That string is both input and
 * output: OK replaces it with the editor's plain text, other ways out leave it alone.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include "support/DialogTestSupport.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmEditText.h"

using namespace kestrune;

TEST(frmEditText, OkReturnsThePlainTextAndEveryOtherWayKeepsTheGivenText) {
  enum Way { OkUnchanged, OkEdited, Cancel, Escape, CloseBox };
  for (Way way : {OkUnchanged, OkEdited, Cancel, Escape, CloseBox}) {
    ScopedModalScript script([&](QDialog& dialog) {
      auto& d = static_cast<frmEditText&>(dialog);
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Text Editor"));
      EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
      EXPECT_EQ(d.rtxtText->toPlainText(), QStringLiteral("line one\nline two"));
      // The cursor starts at the beginning, which is why the edit below first moves to the end.
      EXPECT_EQ(d.rtxtText->textCursor().position(), 0);
      // The cancelling ways edit the text too. Without that, keeping the given text would prove
      // nothing.
      if (way != OkUnchanged) {
        d.rtxtText->moveCursor(QTextCursor::End);
        QTest::keyClicks(d.rtxtText, QStringLiteral(" more"));
      }
      if (way == OkUnchanged || way == OkEdited) QTest::mouseClick(d.OKB, Qt::LeftButton);
      if (way == Cancel) QTest::mouseClick(d.CancelB, Qt::LeftButton);
      if (way == Escape) QTest::keyClick(d.rtxtText, Qt::Key_Escape);
      if (way == CloseBox) test::clickCloseBox(&d);
      EXPECT_FALSE(d.isVisible());
    });
    QString text = QStringLiteral("line one\nline two");
    const bool accepted = frmEditText::editText(nullptr, text);
    EXPECT_EQ(accepted, way == OkUnchanged || way == OkEdited) << way;
    EXPECT_EQ(text, way == OkEdited ? QStringLiteral("line one\nline two more") : QStringLiteral("line one\nline two"))
        << way;
  }
}

TEST(frmEditText, RichTextIsShownFormattedAndOkGivesItsPlainText) {
  ScopedModalScript script([&](QDialog& dialog) {
    auto& d = static_cast<frmEditText&>(dialog);
    const QTextBlock first = d.rtxtText->document()->begin();
    ASSERT_TRUE(first.isValid());
    bool sawBold = false;
    // Qt splits a block into fragments where the character format changes, so the bold word is a
    // fragment of its own.
    for (auto it = first.begin(); !it.atEnd(); ++it)
      if (it.fragment().text() == QStringLiteral("Bold") && it.fragment().charFormat().fontWeight() >= QFont::Bold)
        sawBold = true;
    EXPECT_TRUE(sawBold);
    d.OKB_Click();
  });
  // On OK the formatting is dropped and \par becomes a line break, so the result is "Bold and
  // plain\nnext".
  QString text = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Bold} and plain\\par next}");
  EXPECT_TRUE(frmEditText::editText(nullptr, text));
  EXPECT_EQ(text, QStringLiteral("Bold and plain\nnext"));
}

// The tag carries the text in before the window is shown and out again after OK.
TEST(frmEditText, SwitchingAwayAndBackKeepsTheEdits) {
  frmEditText d;
  d.setTag(QStringLiteral("given"));
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.rtxtText->moveCursor(QTextCursor::End);
  QTest::keyClicks(d.rtxtText, QStringLiteral(" edited"));
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  // The window must really have lost activation first, or activating it again would test nothing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isActiveWindow(); }, test::kPatienceMs));
  QApplication::setActiveWindow(&d);
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.isActiveWindow(); }, test::kPatienceMs));
  // Filling the editor from the tag again on activation would give "given" and lose the typing.
  EXPECT_EQ(d.rtxtText->toPlainText(), QStringLiteral("given edited"));
  d.OKB_Click();
  EXPECT_EQ(d.tag(), QStringLiteral("given edited"));
}
