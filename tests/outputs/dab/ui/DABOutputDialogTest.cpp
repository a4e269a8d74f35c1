// The DAB output dialog, driven headless as the user drives it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "outputs/dab/cDABOutput.h"
#include "outputs/dab/ui/frmDABOutputProperties.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputKinds.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmListStrings.h"

using namespace kestrune;

namespace {

// Works the DAB properties dialog through its controls and checks the output that comes out.
// DisplayOutput fills the controls from an output, OK builds a new output from them, and GetOutput
// hands it over, while the output shown at first stays unchanged. Windows that run modally are
// driven by a script, which must be in place before the call that opens them, because that call
// returns only once the script has closed the window. The helper here supplies an output whose
// numbers and flag differ from the defaults, so that a setting the dialog drops is noticed.
std::shared_ptr<cDABOutput> configured() {
  auto o = std::make_shared<cDABOutput>();
  o->ServerName = QStringLiteral("dab.example");
  o->ServerPort = 4010;
  o->ServiceName = QStringLiteral("Kestrune FM");
  o->ServicePassword = QStringLiteral("secret");
  o->ListenServerPort = 4100;
  o->ListenServiceName = QStringLiteral("Relay In");
  o->ListenServicePassword = QStringLiteral("relay pw");
  o->PollSeconds = 30;
  o->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>{0D}"));
  o->AppendCharsFormat = QStringLiteral("{0A}");
  o->AlternateStrings = QStringLiteral("First|FILE:sched.txt|");
  o->AlternateStringsWhenEmpty = false;
  o->MaxNumberChars = 64;
  return o;
}

class DABOutputDialog : public ::testing::Test {
 protected:
  // Members are constructed in this order and destroyed in reverse, so the test root is there
  // before the dialog is and outlives it.
  test::ScopedMachineRoot root;
  frmDABOutputProperties dialog;
};

TEST_F(DABOutputDialog, EditAndOkHandsBackANewOutputWithTheListeningSettings) {
  auto shown = configured();
  dialog.DisplayOutput(shown);
  EXPECT_EQ(dialog.windowTitle(), "DAB Output Properties");
  EXPECT_EQ(dialog.tbsOptions->currentIndex(), 0);
  EXPECT_EQ(dialog.txtServerName->text(), "dab.example");
  EXPECT_EQ(dialog.txtServerPort->text(), "4010");
  EXPECT_EQ(dialog.txtServicePassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.txtPollSeconds->text(), "30");
  EXPECT_EQ(dialog.txtAppendChars->text(), "{0A}");
  EXPECT_FALSE(dialog.chkAltStringsWhenNoScriptCommand->isChecked());
  // "First|FILE:sched.txt|" splits at the bars into three entries, the last one empty. If the list
  // dropped that entry, OK would give the text back without its final bar.
  ASSERT_EQ(dialog.listAlternateStrings->count(), 3);  // the empty last entry too
  EXPECT_EQ(dialog.listAlternateStrings->item(2)->text(), "");
  EXPECT_TRUE(dialog.chkMaxLength->isChecked());
  EXPECT_TRUE(dialog.txtMaxLength->isEnabled());
  EXPECT_EQ(dialog.txtMaxLength->text(), "64");

  dialog.txtServiceName->setText(QStringLiteral("Kestrune Gold"));
  dialog.show();
  QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  auto result = dialog.GetOutput();
  ASSERT_TRUE(result);
  // OK must build another object: the caller still holds the shown one, and editing it in place
  // would change it behind the caller's back.
  EXPECT_NE(result, shown);
  EXPECT_EQ(result->ServiceName, "Kestrune Gold");
  EXPECT_EQ(shown->ServiceName, "Kestrune FM");  // the shown output is left as it was
  EXPECT_EQ(result->ServerName, "dab.example");
  EXPECT_EQ(result->ServerPort, 4010);
  EXPECT_EQ(result->ServicePassword, "secret");
  EXPECT_EQ(result->PollSeconds, 30);
  EXPECT_EQ(result->SimpleTextFormat(), "<KIV_NOW_ITEMTITLE>{0D}");  // the escape is no line break
  EXPECT_EQ(result->AppendCharsFormat, "{0A}");
  EXPECT_EQ(result->AlternateStrings, "First|FILE:sched.txt|");
  EXPECT_FALSE(result->AlternateStringsWhenEmpty);
  EXPECT_EQ(result->MaxNumberChars, 64);
  // The test touches no control for the listening settings, so these values show that OK carries
  // them over from the shown output. Without that, an edit of the service name would reset them.
  EXPECT_EQ(result->ListenServerPort, 4100);
  EXPECT_EQ(result->ListenServiceName, "Relay In");
  EXPECT_EQ(result->ListenServicePassword, "relay pw");
}

TEST_F(DABOutputDialog, TemplateOverTwoLinesIsRefusedWithTheMessage) {
  auto shown = configured();
  dialog.DisplayOutput(shown);
  dialog.show();
  // The second page is brought to the front so that the check after the refusal can tell that the
  // dialog stays on the page the user was working on.
  dialog.tbsOptions->setCurrentIndex(1);
  dialog.txtSimpleText->setFocus();
  dialog.txtSimpleText->setPlainText(QStringLiteral("First line"));
  // setPlainText leaves the cursor at the start of the text, where Return would put the break
  // before "First line" instead of after it.
  dialog.txtSimpleText->moveCursor(QTextCursor::End);
  QTest::keyClick(dialog.txtSimpleText, Qt::Key_Return);
  QTest::keyClicks(dialog.txtSimpleText, QStringLiteral("second line"));
  // Takes the place of the real user interface and records the messages, so it must exist before
  // OK is pressed, or the message would not be caught here.
  ScopedScriptedUserInterface ui;
  dialog.cmdOK_Click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            "The Eureka 147 DAB protocol that KIV uses does not allow Carriage Returns inside DLS messages");
  EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);
  EXPECT_TRUE(dialog.isVisible());
  // After a refusal GetOutput still gives the very object that was displayed, not a partly filled
  // new one.
  EXPECT_EQ(dialog.GetOutput(), shown);
  EXPECT_EQ(dialog.tbsOptions->currentIndex(), 1);
  EXPECT_EQ(dialog.txtSimpleText->toPlainText(), "First line\nsecond line");
}

TEST_F(DABOutputDialog, LengthLimitBoxAndField) {
  // Each row follows one limit from the stored value to the result. A stored -3 counts as no
  // limit, so the box is clear and the field offers 128, and ticking the box without typing then
  // gives 128. Typing 99999 gives 32767, the most a qint16 holds.
  struct Case {
    qint16 stored;
    bool ticked;        // shown
    const char* shown;  // in txtMaxLength
    bool tickOnOk;      // what the user leaves
    const char* typed;  // into txtMaxLength (nullptr: left as shown)
    qint16 result;
  } cases[] = {
      {64, true, "64", false, nullptr, 0},                                    // box cleared: no limit
      {0, false, "128", false, nullptr, 0},                                   // no limit shows the clear box with 128
      {-3, false, "128", true, nullptr, 128}, {64, true, "64", true, "", 0},  // ticked and empty: 0, no limit
      {64, true, "64", true, "99999", 32767},
  };
  {
    // The limit counts bytes of the code page, and the box says so.
    frmDABOutputProperties d;
    EXPECT_EQ(d.chkMaxLength->text(), QStringLiteral("Maximum number of Bytes to send:"));
    EXPECT_TRUE(d.txtMaxLength->toolTip().contains(QStringLiteral("bytes of the text in the code page")));
  }
  for (const auto& c : cases) {
    frmDABOutputProperties d;
    auto o = std::make_shared<cDABOutput>();
    o->MaxNumberChars = c.stored;
    d.DisplayOutput(o);
    EXPECT_EQ(d.chkMaxLength->isChecked(), c.ticked) << c.stored;
    EXPECT_EQ(d.txtMaxLength->isEnabled(), c.ticked) << c.stored;
    EXPECT_EQ(d.txtMaxLength->text(), c.shown) << c.stored;
    d.show();
    // A click toggles the box, so it is made only when the box does not already stand as the row
    // wants it.
    if (d.chkMaxLength->isChecked() != c.tickOnOk) {
      d.tbsOptions->setCurrentIndex(0);
      // The click goes 4 pixels in from the left edge, onto the tick square. A check box does not
      // react to clicks in the blank space beyond its label, which is where the middle of a wide
      // one may lie.
      QTest::mouseClick(d.chkMaxLength, Qt::LeftButton, {}, QPoint(4, d.chkMaxLength->height() / 2));
    }
    // The field must follow the box at once, not only when an output is displayed.
    EXPECT_EQ(d.txtMaxLength->isEnabled(), c.tickOnOk);
    // A null pointer leaves the field as shown, while an empty string clears it. The fourth row
    // depends on this difference.
    if (c.typed) d.txtMaxLength->setText(c.typed);
    d.cmdOK_Click();
    ASSERT_TRUE(d.GetOutput());
    EXPECT_EQ(d.GetOutput()->MaxNumberChars, c.result) << c.stored;
    // Reopened, no limit shows as the clear box again.
    frmDABOutputProperties again;
    again.DisplayOutput(d.GetOutput());
    EXPECT_EQ(again.chkMaxLength->isChecked(), c.result > 0);
  }
}

TEST_F(DABOutputDialog, NumericBoxesAndSelectionOnFocus) {
  dialog.DisplayOutput(std::make_shared<cDABOutput>());
  dialog.show();
  // Focus only takes effect in the active window, and the keys and the selection below depend on
  // the focus.
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(dialog.txtMaxLength->isEnabled());  // a new output's limit of 128
  dialog.txtMaxLength->clear();
  dialog.txtMaxLength->setFocus();
  // The limit field drops what is not a digit key by key, so "1a2-3 " leaves 123. Backspace must
  // still get through, which the next key checks.
  QTest::keyClicks(dialog.txtMaxLength, QStringLiteral("1a2-3 "));
  EXPECT_EQ(dialog.txtMaxLength->text(), "123");
  QTest::keyClick(dialog.txtMaxLength, Qt::Key_Backspace);
  EXPECT_EQ(dialog.txtMaxLength->text(), "12");
  // The port box takes any key; letters give 0. Its length stays within 5 characters.
  dialog.txtServerPort->setFocus();
  ASSERT_TRUE(test::queuedCallsRan());  // the selection follows the focus by a queued call
  // With the old port selected, the first key typed replaces it. "abc123456" therefore starts from
  // an empty box and stops after five characters, at "abc12".
  EXPECT_EQ(dialog.txtServerPort->selectedText(), "4000");
  QTest::keyClicks(dialog.txtServerPort, QStringLiteral("abc123456"));
  EXPECT_EQ(dialog.txtServerPort->text(), "abc12");
  // setText goes round the key handling, as a stored or pasted text might. The number is read past
  // the leading blank and up to the first character that is no digit, which gives 45.
  dialog.txtPollSeconds->setText(QStringLiteral(" 45 seconds"));
  dialog.cmdOK_Click();
  ASSERT_TRUE(dialog.GetOutput());
  EXPECT_EQ(dialog.GetOutput()->ServerPort, 0);
  EXPECT_EQ(dialog.GetOutput()->PollSeconds, 45);
  EXPECT_EQ(dialog.GetOutput()->MaxNumberChars, 12);
}

TEST_F(DABOutputDialog, AlternateStringsThroughTheListEditor) {
  auto shown = configured();
  dialog.DisplayOutput(shown);
  // Cancel goes first because it must change nothing, so the OK pass starts from the same list.
  for (bool cancel : {true, false}) {
    QString loaded;
    ScopedModalScript script([&](QDialog& d) {
      auto& editor = dynamic_cast<frmListStrings&>(d);
      QStringList entries;
      // The editor's model holds its entries in quoted form, so the quotes are taken off before
      // comparing with the plain strings.
      for (const QString& entry : editor.model().entries()) entries << ListStringsModel::unquoted(entry);
      loaded = entries.join('|');
      editor.txtString->setText(QStringLiteral("Added"));
      editor.cmdAdd_Click();
      cancel ? editor.cmdCancel_Click() : editor.cmdOK_Click();
    });
    // The click returns only after the script has closed the editor, so loaded is filled in by the
    // next line.
    dialog.cmdEditAlternateStrings->click();
    EXPECT_EQ(loaded, "First|FILE:sched.txt|");
    // The new string goes in after the empty last entry, which is kept: "First", "FILE:sched.txt",
    // "" and "Added" join with two bars in a row.
    EXPECT_EQ(dialog.fields().AlternateStrings.join('|'),
              cancel ? "First|FILE:sched.txt|" : "First|FILE:sched.txt||Added");
  }
}

TEST_F(DABOutputDialog, FormatCreatorEditsTheTemplate) {
  dialog.DisplayOutput(configured());
  dialog.show();
  // Cancel is tried first and must leave the template alone, so both passes start from the same
  // text. Each pass also opens the creator in its own way, by the button and by a double click.
  for (bool ok : {false, true}) {
    QString given;
    ScopedModalScript script([&](QDialog& d) {
      auto& creator = dynamic_cast<frmFormatCreator&>(d);
      given = creator.FormatText();
      creator.txtFormatString->setPlainText(QStringLiteral("<KIV_NOW_ARTISTNAMES>"));
      ok ? creator.cmdOK_Click() : creator.cmdCancel_Click();
    });
    // The double click is sent to the viewport, the child widget that receives the mouse in a text
    // edit's scroll area.
    if (ok)
      QTest::mouseDClick(dialog.txtSimpleText->viewport(), Qt::LeftButton);
    else
      dialog.cmdUseFormatCreator->click();
    EXPECT_EQ(given, ok ? "<KIV_NOW_ITEMTITLE>{0D}" : "<KIV_NOW_ITEMTITLE>{0D}");
    EXPECT_EQ(dialog.txtSimpleText->toPlainText(), ok ? "<KIV_NOW_ARTISTNAMES>" : "<KIV_NOW_ITEMTITLE>{0D}");
  }
}

TEST_F(DABOutputDialog, OpenedByTheServiceWindowForAddAndEdit) {
  // Registering the outputs is what makes a dialog known for this kind; the check below stops the
  // test early if none is.
  registerBroadcastOutputs();
  ASSERT_TRUE(outputdialogs::hasOutputDialog(outputtype::DAB));
  enum Action { Ok, Cancel, CloseBox, Escape };
  // Of the four ways to leave the dialog only OK may give a result. The other three must return a
  // null pointer, so the caller can tell that nothing is to be added or changed.
  for (Action action : {Ok, Cancel, CloseBox, Escape}) {
    auto added = std::make_shared<cDABOutput>();
    ScopedModalScript script([&](QDialog& d) {
      auto& props = dynamic_cast<frmDABOutputProperties&>(d);
      EXPECT_TRUE(props.isVisible());
      EXPECT_EQ(props.txtServerPort->text(), "4000");
      EXPECT_TRUE(props.chkAltStringsWhenNoScriptCommand->isChecked());
      EXPECT_TRUE(props.chkMaxLength->isChecked());  // the new output's limit of 128
      props.txtServerName->setText(QStringLiteral("mux.example"));
      if (action == Ok) QTest::mouseClick(props.cmdOK, Qt::LeftButton);
      if (action == Cancel) QTest::mouseClick(props.cmdCancel, Qt::LeftButton);
      if (action == CloseBox) props.close();
      if (action == Escape) QTest::keyClick(&props, Qt::Key_Escape);
      // Checked inside the script, so the dialog must already have closed itself in response to
      // the action.
      EXPECT_FALSE(props.isVisible());
    });
    iKIVOutputPtr result = outputdialogs::showOutputDialog(outputtype::DAB, added);
    if (action == Ok) {
      auto dab = std::dynamic_pointer_cast<cDABOutput>(result);
      ASSERT_TRUE(dab);
      EXPECT_NE(dab, added);
      EXPECT_EQ(dab->ServerName, "mux.example");
      EXPECT_EQ(dab->SimpleTextFormat(), cDABOutput::kDefaultTemplate);
    } else {
      EXPECT_FALSE(result) << action;
    }
    // Holds after OK too: the typed server name goes into the returned output, and the one passed
    // in keeps its empty name.
    EXPECT_EQ(added->ServerName, "");
  }
}

TEST_F(DABOutputDialog, EveryControlOnItsPage) {
  dialog.DisplayOutput(configured());
  dialog.show();
  // Sizes are only final once the window is on screen, so the measuring below has to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QList<QWidget*> controls = {dialog.imgOutputType,
                                    dialog.lblOutputType,
                                    dialog.txtSimpleText,
                                    dialog.cmdUseFormatCreator,
                                    dialog.listAlternateStrings,
                                    dialog.cmdEditAlternateStrings,
                                    dialog.chkAltStringsWhenNoScriptCommand,
                                    dialog.txtServerName,
                                    dialog.txtServerPort,
                                    dialog.txtServiceName,
                                    dialog.txtServicePassword,
                                    dialog.chkMaxLength,
                                    dialog.txtMaxLength,
                                    dialog.cmdOK,
                                    dialog.cmdCancel};
  // isVisible is true only if the parents are visible too, so a control on a page behind the front
  // one would fail here. The listed controls must show as the dialog opens, without turning a
  // page. The 8 pixel limit catches a control that the layout has squeezed to almost nothing.
  for (QWidget* w : controls)
    EXPECT_TRUE(w->isVisible() && w->width() > 8 && w->height() > 8) << w->metaObject()->className();
  EXPECT_EQ(dialog.tbsText->tabText(0), "DAB Text:");
  EXPECT_EQ(dialog.tbsOptions->tabText(0), "Server Options");
  EXPECT_EQ(dialog.tbsOptions->tabText(1), "Information Options");
  // The default button is the one that Enter presses.
  EXPECT_TRUE(dialog.cmdOK->isDefault());
  // Without this variable no files are written. The folder it names must already exist, as save
  // does not create one.
  const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");  // screenshots for a person to look at
  if (!shots.isEmpty()) {
    dialog.grab().save(QDir(shots).filePath("dab-dialog-server.png"));
    dialog.tbsOptions->setCurrentIndex(1);
    dialog.grab().save(QDir(shots).filePath("dab-dialog-information.png"));
  }
}

}  // namespace
