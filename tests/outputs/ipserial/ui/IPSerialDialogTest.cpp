// The IP/serial output's properties dialog, offscreen, driven as a user drives it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <ostream>

#include "common/GeneralProcedures.h"
#include "common/RegistryTools.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ipserial/ui/frmIPSerialOutputProperties.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputKinds.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"
#include "widgets/frmListStrings.h"

// Drives the properties dialog of an IP/serial output through its controls and checks what it
// shows and what it writes back. A test first fills the shared output, then open() hands it to a
// new dialog, loads the form and shows it; fields changed after that are not on screen. OK checks
// the entries and writes them into that same object, while Cancel and the close box set the
// dialog's clsOutput to null and leave the object unchanged. Nested and modal dialogs are answered
// by scripts installed beforehand. The printer lets failed checks show a QString as readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The members are destroyed in reverse order, so the dialog goes first and the machine root, which
// holds the port files, goes last.
struct IPSerialDialog : ::testing::Test {
  ScopedMachineRoot root;
  std::shared_ptr<cIPSerialOutput> output = std::make_shared<cIPSerialOutput>();
  std::unique_ptr<frmIPSerialOutputProperties> dialog;

  void SetUp() override {
    // Two COM ports that exist: mapped to files of the test.
    for (int n : {3, 7}) {
      const QString device = root.path() + QStringLiteral("/tty%1").arg(n);
      // The temporary QFile creates an empty file and closes it at the end of the statement. Only
      // the file's existence is wanted.
      QFile(device).open(QIODevice::WriteOnly);
      // Maps a port name to its device, for example "COM3" to the file tty3 under the root. It
      // must be in place before a dialog loads its list of ports.
      RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                                 QStringLiteral("COM%1").arg(n), device);
    }
  }
  // Can be called repeatedly in one test: each call replaces the dialog but keeps the output,
  // which shows what an earlier OK has stored. clsOutput must be set before Form_Load, which fills
  // the controls from it.
  void open() {
    dialog = std::make_unique<frmIPSerialOutputProperties>();
    dialog->clsOutput = output;
    dialog->Form_Load();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  void choose(const QString& connection) {
    const int i = dialog->comboCOMMControl->findText(connection);
    // findText gives -1 for an unknown entry, and setting that index would silently clear the
    // selection. The ASSERT ends only this helper, not the calling test.
    ASSERT_GE(i, 0) << connection.toStdString();
    dialog->comboCOMMControl->setCurrentIndex(i);
  }
  // Sends the box a focus-out event directly, so its handling on leaving runs without any real
  // change of focus or another control to move to.
  void leaveSettings() {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dialog->txtSettings, &out);
  }
  // Sends one key at a time, so the box's key filter sees each character. setText would go past
  // that filter.
  void type(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
  }
  QStringList listTexts(const QListWidget* list) const {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
    return t;
  }
};

TEST_F(IPSerialDialog, LoadsAComPortOutputIntoItsControls) {
  output->SerialMode = 0;
  output->SerialAddress = QStringLiteral("7");
  // The blanks at both ends are there to be trimmed: the box is expected to show "19200,e,7,1".
  output->Settings = QStringLiteral(" 19200,e,7,1 ");
  output->HandShaking = 2;
  output->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  output->AppendCharsFormat = QStringLiteral("{0D}{0A}");
  output->AlternateStrings = QStringLiteral("One|FILE:sched.txt|Three");
  output->AlternateStringsWhenEmpty = false;
  output->TravelActivateFormat = QStringLiteral("RT+ON");
  output->MaxNumberChars = 120;
  output->UseSlowSend = true;
  open();

  QStringList connections{QStringLiteral("TCP")};
  // The expected list is built from GetCOMPorts itself, so it holds whichever ports are reported.
  // The check for "Com Port 7" makes sure that a mapped port is really among them.
  for (int n : GetCOMPorts()) connections << QStringLiteral("Com Port %1").arg(n);
  QStringList shown;
  for (int i = 0; i < dialog->comboCOMMControl->count(); ++i) shown << dialog->comboCOMMControl->itemText(i);
  EXPECT_EQ(shown, connections);
  EXPECT_TRUE(shown.contains(QStringLiteral("Com Port 7")));
  // The TCP entry carries -1 as its data, which sets it apart from a port number.
  EXPECT_EQ(dialog->comboCOMMControl->itemData(0).toInt(), -1);
  // The index in this list is the stored handshaking value, so 2 shows "RTS-CTS" and 3 "RTS+XON".
  // Reordering the entries would change the meaning of saved outputs.
  EXPECT_EQ(dialog->comboHandshaking->count(), 4);
  EXPECT_EQ(dialog->comboHandshaking->itemText(3), QStringLiteral("RTS+XON"));

  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("IP or RS232 Output Properties"));
  EXPECT_EQ(dialog->lblOutputType->text(), QStringLiteral("Send to IP Address or RS232"));
  EXPECT_FALSE(dialog->imgOutputType->pixmap().isNull());
  EXPECT_EQ(dialog->comboCOMMControl->currentText(), QStringLiteral("Com Port 7"));
  EXPECT_EQ(dialog->lblSettingsDesc->text(), QStringLiteral("Settings:"));
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("19200,e,7,1"));
  EXPECT_EQ(dialog->comboHandshaking->currentText(), QStringLiteral("RTS-CTS"));
  EXPECT_TRUE(dialog->comboHandshaking->isEnabled());
  // The two options exclude each other: closing after a send belongs to TCP, slow sending to a COM
  // port.
  EXPECT_FALSE(dialog->chkCloseAfterSend->isEnabled());
  EXPECT_TRUE(dialog->chkUseSlowSend->isEnabled());
  EXPECT_TRUE(dialog->chkUseSlowSend->isChecked());
  // There is no separate flag for the limit. A length such as 120 ticks the box, and 0 stands for
  // no limit.
  EXPECT_TRUE(dialog->chkMaxLength->isChecked());
  EXPECT_TRUE(dialog->txtMaxLength->isEnabled());
  EXPECT_EQ(dialog->txtMaxLength->text(), QStringLiteral("120"));
  EXPECT_EQ(dialog->txtSimpleText->toPlainText(), QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  EXPECT_EQ(dialog->txtAppendChars->text(), QStringLiteral("{0D}{0A}"));
  EXPECT_EQ(dialog->txtTravelFlagActivate->text(), QStringLiteral("RT+ON"));
  // Not set above, so this is the default the output was created with.
  EXPECT_EQ(dialog->txtTravelFlagDeactivate->text(), QStringLiteral("TA=0{0D}{0A}"));
  // The stored string is split at each "|", and a FILE: entry stays in the list as it is written.
  EXPECT_EQ(listTexts(dialog->listAlternateStrings),
            (QStringList{QStringLiteral("One"), QStringLiteral("FILE:sched.txt"), QStringLiteral("Three")}));
  EXPECT_FALSE(dialog->chkAltStringsWhenNoScriptCommand->isChecked());
  EXPECT_EQ(dialog->tbsOptions->currentIndex(), 0);
  EXPECT_EQ(dialog->tbsOptions->tabText(0), QStringLiteral("Server Options"));
  EXPECT_EQ(dialog->tbsText->tabText(0), QStringLiteral("Serial Text"));
  EXPECT_EQ(dialog->tbsText->tabText(1), QStringLiteral("Other Strings"));
}

TEST_F(IPSerialDialog, ACustomOutputsIconFileIsShownUnlessItHoldsNoPicture) {
  open();
  // The icon shown without an override is kept as the measure for the two files that give no
  // picture.
  const QImage standard = dialog->imgOutputType->pixmap().toImage();
  ASSERT_FALSE(standard.isNull());
  QPixmap red(16, 16);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(root.path() + QStringLiteral("/sign.png")));
  // This file exists but cannot be decoded, while gone.png is never created. Both have to fall
  // back to the standard icon.
  QFile broken(root.path() + QStringLiteral("/broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  const struct {
    const char* file;
    bool shown;
  } cases[] = {{"sign.png", true}, {"broken.png", false}, {"gone.png", false}};
  for (const auto& c : cases) {
    output->IconOverride = root.path() + QLatin1Char('/') + QLatin1String(c.file);
    // A new dialog is needed for each case, because the override is set on the output before the
    // form loads.
    open();
    // The test picture is 16 by 16 and plain red, so one pixel near its middle, at 8,8, is enough
    // to recognise it.
    const QImage image = dialog->imgOutputType->pixmap().toImage();
    if (c.shown)
      EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::red)) << c.file;
    else
      EXPECT_EQ(image, standard) << c.file;  // the standard icon, not an empty picture
  }
}

TEST_F(IPSerialDialog, SwitchingBetweenTcpAndAComPortRewritesTheBoxes) {
  output->SerialMode = 0;
  output->SerialAddress = QStringLiteral("3");
  output->Settings = QStringLiteral("19200,e,7,1");
  output->UseSlowSend = true;
  open();

  // Changing the connection gives the one text box another meaning, from serial settings to an
  // address, so its label and content change too.
  choose(QStringLiteral("TCP"));
  EXPECT_EQ(dialog->lblSettingsDesc->text(), QStringLiteral("Address:"));
  EXPECT_EQ(dialog->txtSettings->text(), QString());  // serial settings do not make an address
  EXPECT_TRUE(dialog->chkCloseAfterSend->isEnabled());
  EXPECT_FALSE(dialog->chkUseSlowSend->isEnabled());
  // The switch clears the tick as well as disabling the box, although the output was loaded with
  // slow sending on.
  EXPECT_FALSE(dialog->chkUseSlowSend->isChecked());
  EXPECT_FALSE(dialog->lblHandshakingDesc->isEnabled());
  EXPECT_FALSE(dialog->comboHandshaking->isEnabled());

  type(dialog->txtSettings, QStringLiteral("10.0.0.5"));
  leaveSettings();
  // Leaving the box adds the default port to an address that has none.
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("10.0.0.5:8000"));
  leaveSettings();  // an address with a port stays as it is
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("10.0.0.5:8000"));
  // Ticked so that the change back to a COM port has something to clear.
  dialog->chkCloseAfterSend->setChecked(true);

  choose(QStringLiteral("Com Port 7"));
  EXPECT_EQ(dialog->lblSettingsDesc->text(), QStringLiteral("Settings:"));
  // The box gets the standard settings. Neither the typed address nor the "19200,e,7,1" loaded at
  // the start comes back.
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("9600,n,8,1"));
  EXPECT_FALSE(dialog->chkCloseAfterSend->isEnabled());
  EXPECT_FALSE(dialog->chkCloseAfterSend->isChecked());
  EXPECT_TRUE(dialog->chkUseSlowSend->isEnabled());
  EXPECT_TRUE(dialog->comboHandshaking->isEnabled());
  leaveSettings();  // only a TCP address gets a port
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("9600,n,8,1"));

  // An empty address box becomes ":8000".
  choose(QStringLiteral("TCP"));
  // The address typed earlier is not remembered either, so each switch to TCP starts with an empty
  // box.
  EXPECT_EQ(dialog->txtSettings->text(), QString());
  leaveSettings();
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral(":8000"));
}

TEST_F(IPSerialDialog, OkWritesTheFieldsIntoTheSameOutput) {
  output->SerialMode = 1;
  output->SerialAddress = QStringLiteral("10.0.0.5:23");
  output->Settings.clear();
  output->UseSlowSend = true;  // stored for a TCP output: shown ticked though disabled, and kept
  output->CaptionOverride = QStringLiteral("Inspire RDS");
  output->RegBaseType = QStringLiteral("Custom");
  open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Inspire RDS Output Properties"));
  // The caption override replaces the standard wording in both the window title and the label.
  EXPECT_EQ(dialog->lblOutputType->text(), QStringLiteral("Send to Inspire RDS"));
  EXPECT_TRUE(dialog->chkUseSlowSend->isChecked());
  EXPECT_FALSE(dialog->chkUseSlowSend->isEnabled());
  // A new output has no limit, so the box is unticked and 64 only waits in the disabled field as a
  // suggestion.
  EXPECT_FALSE(dialog->chkMaxLength->isChecked());
  EXPECT_EQ(dialog->txtMaxLength->text(), QStringLiteral("64"));
  EXPECT_FALSE(dialog->txtMaxLength->isEnabled());

  type(dialog->txtSettings, QStringLiteral("rds.local:7000"));
  // This box drops typed blanks, so setText is used to get some in. OK then trims them from the
  // address.
  dialog->txtSettings->setText(QStringLiteral("  rds.local:7000 "));
  dialog->chkCloseAfterSend->setChecked(true);
  // Blanks are part of what is sent in the template, the appended characters and the travel texts,
  // so OK must not trim these as it does the address.
  dialog->txtSimpleText->setPlainText(QStringLiteral(" <KIV_NOW_ITEMTITLE> "));
  dialog->txtAppendChars->setText(QStringLiteral(" {0D}"));
  dialog->txtTravelFlagActivate->setText(QStringLiteral("TA on "));
  dialog->txtTravelFlagDeactivate->setText(QString());
  QTest::mouseClick(dialog->chkMaxLength, Qt::LeftButton);
  EXPECT_TRUE(dialog->txtMaxLength->isEnabled());
  // Five digits are as many as the box takes, yet 99999 is still above the largest length of
  // 32767.
  type(dialog->txtMaxLength, QStringLiteral("99999"));
  dialog->chkAltStringsWhenNoScriptCommand->setChecked(false);
  dialog->cmdOK_Click();

  EXPECT_FALSE(dialog->isVisible());
  // The dialog edits the object it was given. Handing back a copy would leave the caller's output
  // unchanged.
  ASSERT_EQ(dialog->clsOutput, output);
  EXPECT_EQ(output->SerialMode, 1);
  EXPECT_EQ(output->SerialAddress, QStringLiteral("rds.local:7000"));
  // For TCP the box's text goes into the address, and the serial settings stay empty.
  EXPECT_EQ(output->Settings, QString());
  EXPECT_TRUE(output->CloseAfterSend);
  // The slow-send tick was loaded and not cleared by a change of connection, so OK writes it back
  // although its box is disabled.
  EXPECT_TRUE(output->UseSlowSend);
  EXPECT_EQ(output->SimpleTextFormat(), QStringLiteral(" <KIV_NOW_ITEMTITLE> "));
  EXPECT_EQ(output->AppendCharsFormat, QStringLiteral(" {0D}"));
  EXPECT_EQ(output->TravelActivateFormat, QStringLiteral("TA on "));
  EXPECT_EQ(output->TravelDeactivateFormat, QString());
  EXPECT_EQ(output->MaxNumberChars, 32767);  // more than the setting holds: its largest value
  EXPECT_FALSE(output->AlternateStringsWhenEmpty);
  EXPECT_EQ(output->CaptionOverride, QStringLiteral("Inspire RDS"));
  EXPECT_EQ(output->RegBaseType, QStringLiteral("Custom"));
}

TEST_F(IPSerialDialog, OkWritesAComPortAndTheLengthOnlyWhenTicked) {
  output->SerialMode = 1;
  output->SerialAddress = QStringLiteral("host:1");
  output->HandShaking = 9;  // no entry for it: nothing selected, and OK keeps it
  output->MaxNumberChars = 30;
  open();
  EXPECT_EQ(dialog->comboHandshaking->currentIndex(), -1);
  // Turns a TCP output into a COM port one. On OK the mode becomes 0 and the address only the port
  // number, "3".
  choose(QStringLiteral("Com Port 3"));
  dialog->txtSettings->setText(QStringLiteral(" 4800,n,8,2 "));
  QTest::mouseClick(dialog->chkMaxLength, Qt::LeftButton);  // unticked: the box's number is ignored
  dialog->cmdOK_Click();
  ASSERT_EQ(dialog->clsOutput, output);
  EXPECT_EQ(output->SerialMode, 0);
  EXPECT_EQ(output->SerialAddress, QStringLiteral("3"));
  EXPECT_EQ(output->Settings, QStringLiteral("4800,n,8,2"));
  // With nothing selected the index is -1. Writing that would destroy the stored 9, so the field
  // is left alone.
  EXPECT_EQ(output->HandShaking, 9);
  // Unticked means 0, whatever number the disabled box still shows.
  EXPECT_EQ(output->MaxNumberChars, 0);

  // Reopens the same output, now to show that a real choice does replace the 9.
  open();
  dialog->comboHandshaking->setCurrentIndex(3);
  dialog->cmdOK_Click();
  EXPECT_EQ(output->HandShaking, 3);
}

TEST_F(IPSerialDialog, OkChecksShowOneMessageAndLeaveTheOutputAlone) {
  struct Case {
    qint32 mode;
    const char* address;
    const char* settings;  // typed into the box without leaving it
    QString message;
    int icon;
  };
  // The connection is checked before the text: the mode 2 case has a complete address with a port
  // and still gets the Com Port message. In the last case the settings are only blanks, which
  // count as empty.
  const Case cases[] = {
      // A COM port that no longer exists selects nothing.
      {0, "42", "9600,n,8,1", QStringLiteral("You must select a valid Com Port "), mb::Information},
      // Mode 2 is offered nowhere.
      {2, "10.0.0.5:23", "10.0.0.5:23", QStringLiteral("You must select a valid Com Port "), mb::Information},
      {1, "10.0.0.5:23", "10.0.0.5",
       QStringLiteral("You must add a 'Port' to the end of your Address - for example '10.0.0.5:8000'"),
       mb::Exclamation},
      {0, "3", "   ", QStringLiteral("You must enter a set of Serial Settings such as '9600,n,8,1'"), mb::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Each case needs an output of its own, so that no field set for one carries over to the next.
    output = std::make_shared<cIPSerialOutput>();
    output->SerialMode = c.mode;
    output->SerialAddress = QString::fromLatin1(c.address);
    open();
    dialog->tbsText->setCurrentIndex(1);
    dialog->txtSettings->setText(QString::fromLatin1(c.settings));
    // This edit is valid by itself. It must still not reach the output, since OK writes nothing
    // until its checks have passed.
    dialog->txtTravelFlagActivate->setText(QStringLiteral("changed"));
    // Has to exist before OK is clicked, so that the message is recorded here instead of waiting
    // for a user.
    ScopedScriptedUserInterface ui;
    dialog->cmdOK_Click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, c.message);
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | c.icon);
    EXPECT_EQ(ui->messages[0].caption, ProgramIdentity::current().title);
    EXPECT_TRUE(dialog->isVisible());
    // A refused OK leaves the window open on the page the user was on.
    EXPECT_EQ(dialog->tbsText->currentIndex(), 1);
    EXPECT_EQ(output->TravelActivateFormat, QStringLiteral("TA=1{0D}{0A}"));
    EXPECT_EQ(output->SerialAddress, QString::fromLatin1(c.address));
  }
}

TEST_F(IPSerialDialog, CancelAndTheCloseBoxHandBackNothing) {
  // Both ways out must behave alike, though one goes through a button and the other through the
  // window's close event.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    open();
    dialog->txtTravelFlagActivate->setText(QStringLiteral("changed"));
    choose(QStringLiteral("TCP"));
    if (closeBox)
      dialog->close();
    else
      QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Null tells the caller that the edit was given up. The fixture's own pointer keeps the output
    // alive for the checks below.
    EXPECT_EQ(dialog->clsOutput, nullptr);
    EXPECT_EQ(output->TravelActivateFormat, QStringLiteral("TA=1{0D}{0A}"));
    EXPECT_EQ(output->SerialMode, 0);
  }
}

TEST_F(IPSerialDialog, BoxesDropTheKeysTheyDoNotTake) {
  open();
  choose(QStringLiteral("TCP"));
  type(dialog->txtSettings, QStringLiteral("my host:80"));
  EXPECT_EQ(dialog->txtSettings->text(), QStringLiteral("myhost:80"));
  // The length field is disabled until the box is ticked, so the click has to come before the
  // typing.
  QTest::mouseClick(dialog->chkMaxLength, Qt::LeftButton);
  // The filter works before the length limit: the digits 1234567 are left and cut to 12345.
  // Cutting first would have left only 123.
  type(dialog->txtMaxLength, QStringLiteral("1a2-3 4567"));
  EXPECT_EQ(dialog->txtMaxLength->text(), QStringLiteral("12345"));  // five characters at most
  // Other boxes take blanks.
  type(dialog->txtAppendChars, QStringLiteral("a b"));
  EXPECT_EQ(dialog->txtAppendChars->text(), QStringLiteral("a b"));

  // The settings, length and append boxes select their whole text on focus; the travel boxes not.
  dialog->txtTravelFlagActivate->setText(QStringLiteral("TA=1"));
  // Focus events arrive only in an active window, so the test waits for that before it moves the
  // focus.
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  for (QLineEdit* box :
       {dialog->txtSettings, dialog->txtMaxLength, dialog->txtAppendChars, dialog->txtTravelFlagActivate}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Clears any selection left from before, so a selected text can only come from the new focus.
    box->deselect();
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(queuedCallsRan());  // the selection follows the focus by a queued call
    // The travel boxes are the exception: focus selects nothing there, although the box holds
    // "TA=1".
    EXPECT_EQ(box->selectedText(), box == dialog->txtTravelFlagActivate ? QString() : box->text());
  }
}

TEST_F(IPSerialDialog, ListEditorAndFormatCreatorEditTheirFields) {
  output->AlternateStrings = QStringLiteral("One|Two");
  open();
  // The script reads this variable by reference each time a dialog opens, so changing it between
  // two calls changes the answer given.
  enum { AddAndOk, AddAndCancel } step = AddAndCancel;
  QString formatCreatorSaw;
  // One script serves both nested dialogs and tells them apart by their type. It must be installed
  // before either opens, since a modal dialog blocks the test until it is closed.
  ScopedModalScript script([&](QDialog& shown) {
    if (auto* list = qobject_cast<frmListStrings*>(&shown)) {
      list->txtString->setText(QStringLiteral("Three"));
      list->cmdAdd_Click();
      if (step == AddAndOk)
        list->cmdOK_Click();
      else
        list->cmdCancel_Click();
    } else if (auto* creator = qobject_cast<frmFormatCreator*>(&shown)) {
      formatCreatorSaw = creator->txtFormatString->toPlainText();
      creator->txtFormatString->setPlainText(QStringLiteral("<KIV_NOW_ARTISTNAMES>"));
      creator->cmdOK_Click();
    }
  });
  // "Three" is added and then cancelled, so the list must still hold two entries. The next round
  // uses the same steps with OK, and a mouse click to test the button's connection too.
  dialog->cmdEditAlternateStrings_Click();
  EXPECT_EQ(listTexts(dialog->listAlternateStrings), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
  step = AddAndOk;
  QTest::mouseClick(dialog->cmdEditAlternateStrings, Qt::LeftButton);
  EXPECT_EQ(listTexts(dialog->listAlternateStrings),
            (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));

  dialog->txtSimpleText->setPlainText(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  // The double click goes to the viewport, because that is the widget of a text edit that receives
  // mouse events.
  QTest::mouseDClick(dialog->txtSimpleText->viewport(), Qt::LeftButton);
  // The creator starts from the text now in the box, not from the one stored in the output, and
  // its result replaces the box's text.
  EXPECT_EQ(formatCreatorSaw, QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  EXPECT_EQ(dialog->txtSimpleText->toPlainText(), QStringLiteral("<KIV_NOW_ARTISTNAMES>"));

  // Up to here both edits exist only in the dialog's controls. OK joins the list with "|" again
  // and writes it with the template.
  dialog->cmdOK_Click();
  EXPECT_EQ(output->AlternateStrings, QStringLiteral("One|Two|Three"));
  EXPECT_EQ(output->SimpleTextFormat(), QStringLiteral("<KIV_NOW_ARTISTNAMES>"));
}

TEST_F(IPSerialDialog, TheServiceWindowReachesItThroughTheDialogTable) {
  // Without the registration the dialog table has no entry for this kind to open.
  registerBroadcastOutputs();
  // The order matters: the accepted edit must come first, as the last check expects its text to be
  // there after the second, closed dialog too.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    ScopedModalScript script([&](QDialog& shown) {
      auto* d = qobject_cast<frmIPSerialOutputProperties*>(&shown);
      // Inside the script an ASSERT leaves only the lambda, which is enough to keep a null pointer
      // from being used.
      ASSERT_NE(d, nullptr);
      d->txtTravelFlagActivate->setText(QStringLiteral("RT on"));
      if (ok)
        d->cmdOK_Click();
      else
        d->close();
    });
    const iKIVOutputPtr back = outputdialogs::showOutputDialog(outputtype::Serial, output);
    // The caller gets the same output back after OK and a null pointer after a close, so the
    // result alone tells whether to keep the edit.
    EXPECT_EQ(back, ok ? iKIVOutputPtr(output) : iKIVOutputPtr());
    EXPECT_EQ(output->TravelActivateFormat, QStringLiteral("RT on"));  // from the first, accepted edit
  }
}

TEST_F(IPSerialDialog, EveryControlLiesInsideTheWindow) {
  output->SerialAddress = QStringLiteral("3");
  output->AlternateStrings = QStringLiteral("Breakfast with <KIV_SPECIAL_PRESENTER>|FILE:schedule.txt");
  open();
  // Pictures are saved only when this variable names a folder. Otherwise the string is empty and
  // just the checks run.
  const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
  for (int page = 0; page < dialog->tbsText->count(); ++page) {
    dialog->tbsText->setCurrentIndex(page);
    // Lets the new page be shown and laid out before its controls are measured.
    QApplication::processEvents();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      // Controls on the other tab are not visible and get their turn when their page is shown.
      // Unnamed widgets and Qt's own "qt_" ones are not part of the form.
      if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
      // A control's position is relative to its parent, so it is translated into the dialog's
      // coordinates before it is compared with the dialog's rectangle.
      const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(dialog->rect().contains(r)) << w->objectName().toStdString();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // A button narrower than its size hint would have its caption cut off, even if it lies
        // inside the window.
        EXPECT_GE(b->width(), b->sizeHint().width()) << w->objectName().toStdString();
      }
    }
    if (!shots.isEmpty()) dialog->grab().save(QDir(shots).filePath(QStringLiteral("ipserial-dialog-%1.png").arg(page)));
  }
  // One more picture with the TCP labels and an address, since the pages above were taken with a
  // COM port.
  if (!shots.isEmpty()) {
    dialog->tbsText->setCurrentIndex(0);
    choose(QStringLiteral("TCP"));
    dialog->txtSettings->setText(QStringLiteral("10.0.0.5:23"));
    QApplication::processEvents();
    dialog->grab().save(QDir(shots).filePath(QStringLiteral("ipserial-dialog-tcp.png")));
  }
}

}  // namespace
