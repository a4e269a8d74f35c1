// Enter on a focused button presses that button in each shared dialog, as in Windows (the print
// preview's in tests/shell/PrintPreviewTest.cpp).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "support/DialogKeyChecks.h"
#include "support/DialogTestSupport.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmEditText.h"
#include "widgets/frmGoodInputBox.h"
#include "widgets/frmListStrings.h"

using namespace kestrune;

// The helper returns a list of strings, and an empty list is the pass. A failure prints that list
// beside the dialog's name.
TEST(DialogKeys, EnterPressesTheFocusedButtonInEverySharedDialog) {
  // Factories rather than finished windows, so each dialog is built when its turn comes and
  // destroyed before the next.
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<QWidget>()> make;
  } cases[] = {
      {"frmEditText", [] { return std::make_unique<frmEditText>(); }},
      {"frmGoodInputBox", [] { return std::make_unique<frmGoodInputBox>(); }},
      {"frmListStrings",
       [] {
         auto d = std::make_unique<frmListStrings>();
         d->txtString->setText(QStringLiteral("entry"));  // so that Add is enabled too
         return d;
       }},
  };
  for (const Case& c : cases) {
    auto window = c.make();
    EXPECT_EQ(test::enterOnEachFocusedButton(*window), QStringList()) << c.dialog;
  }
}

// The two that went wrong: the text editor's Cancel accepted, the input box's buttons did nothing.
TEST(DialogKeys, EnterOnCancelOrOkDoesWhatTheButtonDoes) {
  for (bool onOk : {false, true}) {
    // The script must be in place before editText is called, because that call does not return
    // until the dialog is closed. The script closes it from inside.
    ScopedModalScript script([&](QDialog& dialog) {
      auto& d = static_cast<frmEditText&>(dialog);
      // The cursor starts at the beginning of the text, so typing " edited" into "given" makes "
      // editedgiven".
      QTest::keyClicks(d.rtxtText, QStringLiteral(" edited"));
      QPushButton* button = onOk ? d.OKB : d.CancelB;
      // A button has the keyboard focus only in an active window, so activation is awaited before
      // setFocus and the key press.
      d.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      button->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(button->hasFocus());
      QTest::keyClick(button, Qt::Key_Return);
      EXPECT_FALSE(d.isVisible());
    });
    QString text = QStringLiteral("given");
    EXPECT_EQ(frmEditText::editText(nullptr, text), onOk);
    // The text is changed in place on OK. After Cancel it must still be "given" although the
    // editor was edited.
    EXPECT_EQ(text, onOk ? QStringLiteral(" editedgiven") : QStringLiteral("given")) << onOk;
  }

  // The input box is shown directly here, without a modal call, so its outcome is read from the
  // model after it closes.
  for (bool onOk : {false, true}) {
    frmGoodInputBox box;
    box.Text1->setText(QStringLiteral("typed"));
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QPushButton* button = onOk ? box.cmdOk : box.cmdCancel;
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible()) << onOk;
    EXPECT_EQ(box.model().cancelled(), !onOk);
  }
}
