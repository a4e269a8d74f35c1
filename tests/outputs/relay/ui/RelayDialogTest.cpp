// The relay output's properties dialog, driven as the user drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "outputs/relay/RelayOutputPropertiesModel.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/relay/ui/frmKIVRelayOutputProperties.h"
#include "platform/UserInterface.h"
#include "widgets/ModalDialog.h"

using namespace kestrune;

namespace {

// Drives the real form without a modal loop: a test loads an output, acts on the widgets or calls
// a handler, then looks at clsOutput. After OK it holds the same output, edited in place; after
// Cancel or the close box it is empty.
class RelayDialog : public ::testing::Test {
 protected:
  void open(std::shared_ptr<cKIVRelayOutput> output) {
    // Must come before Form_Load, which fills the fields from this output. Tests keep their own
    // shared pointer, so they can still check the output once the dialog has let go of it.
    dialog.clsOutput = std::move(output);
    dialog.Form_Load();
    dialog.show();
  }
  frmKIVRelayOutputProperties dialog;
};

TEST_F(RelayDialog, ANewOutputShowsItsDefaultsAndTwentyPorts) {
  auto relay = std::make_shared<cKIVRelayOutput>();
  open(relay);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Olvane KIV Relay Output Properties"));
  EXPECT_EQ(dialog.lblOutputType->text(), QStringLiteral("Relay to another Olvane KIV"));
  EXPECT_FALSE(dialog.imgOutputType->pixmap().isNull());
  EXPECT_EQ(dialog.tbsOptions->tabText(0), QStringLiteral("Server Options"));
  EXPECT_EQ(dialog.txtKIVServer->text(), QStringLiteral("127.0.0.1"));
  ASSERT_EQ(dialog.comboBouncePort->count(), 20);
  EXPECT_EQ(dialog.comboBouncePort->itemText(0), QStringLiteral("Port 1"));
  EXPECT_EQ(dialog.comboBouncePort->itemText(19), QStringLiteral("Port 20"));
  // The entry's data is the port itself, one more than its index: index 19 holds 20.
  EXPECT_EQ(dialog.comboBouncePort->itemData(19).toInt(), 20);
  EXPECT_EQ(dialog.comboBouncePort->currentText(), QStringLiteral("Port 2"));

  // Opened again (the window reuses nothing, but a second load must not add entries).
  dialog.Form_Load();
  EXPECT_EQ(dialog.comboBouncePort->count(), 20);
}

TEST_F(RelayDialog, TheComputerNameIsCleanedWhenItLosesTheFocus) {
  const struct {
    const char* typed;
    const char* after;
  } cases[] = {
      {"studio-b", "studio-b"},
      {"http://studio-b/status/page", "studio-b"},
      {"HTTP://Studio-B", "Studio-B"},
      {"hTtP://studio-b:6902/x", "studio-b:6902"},
      {"ftp://studio-b/x", "ftp:"},  // another scheme keeps its colon, so OK refuses it
      {"a/http://b", "a"},
  };
  open(std::make_shared<cKIVRelayOutput>());
  for (const auto& c : cases) {
    dialog.txtKIVServer->setText(QString::fromUtf8(c.typed));
    // Sent straight to the field, so the handler has run when sendEvent returns and the test does
    // not depend on the window really having the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog.txtKIVServer, &out);
    EXPECT_EQ(dialog.txtKIVServer->text(), QString::fromUtf8(c.after)) << c.typed;
  }
}

TEST_F(RelayDialog, OkRefusesAPathOrAPortAndOtherwiseEditsInPlace) {
  auto relay = std::make_shared<cKIVRelayOutput>();
  open(relay);
  for (const char* refused : {"studio-b:6902", "\\\\studio-b", "studio-b/x"}) {
    // A new one for each name, so the single message counted below belongs to this name alone.
    ScopedScriptedUserInterface ui;
    dialog.txtKIVServer->setText(QString::fromUtf8(refused));
    dialog.cmdOK_Click();
    ASSERT_EQ(ui->messages.size(), 1u) << refused;
    EXPECT_EQ(ui->messages[0].text, relaydialog::kComputerNameMessage);
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
    EXPECT_TRUE(dialog.isVisible());
    // The refusal comes before anything is written to the output, and the open window lets the
    // next name be tried.
    EXPECT_EQ(relay->KIVAddress, QStringLiteral("127.0.0.1"));
  }
  dialog.txtKIVServer->setText(QStringLiteral(" backup pc "));  // kept as typed
  // Index 11 is port 12, as the list starts at port 1.
  dialog.comboBouncePort->setCurrentIndex(11);
  dialog.cmdOK_Click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.clsOutput, relay);
  EXPECT_EQ(relay->KIVAddress, QStringLiteral(" backup pc "));
  EXPECT_EQ(relay->KIVPort, 12);
}

TEST_F(RelayDialog, CancelAndTheCloseBoxHandBackNothing) {
  // Both ways out use the same window, so the second pass also shows that it can be loaded again
  // after a cancel.
  for (bool closeBox : {false, true}) {
    auto relay = std::make_shared<cKIVRelayOutput>();
    open(relay);
    dialog.txtKIVServer->setText(QStringLiteral("elsewhere"));
    if (closeBox)
      dialog.close();
    else
      dialog.cmdCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.clsOutput);
    EXPECT_EQ(relay->KIVAddress, QStringLiteral("127.0.0.1"));
  }
}

TEST_F(RelayDialog, AStoredPortOutsideTheListIsKeptByOk) {
  auto relay = std::make_shared<cKIVRelayOutput>();
  relay->KIVPort = 25;
  open(relay);
  // Port 25 matches none of the twenty entries, so nothing is selected. OK must then leave the
  // port alone: index plus one would store 0.
  EXPECT_EQ(dialog.comboBouncePort->currentIndex(), -1);
  dialog.cmdOK_Click();
  EXPECT_EQ(relay->KIVPort, 25);
}

TEST_F(RelayDialog, AWrappingOutputsNameAndIconAreShown) {
  auto relay = std::make_shared<cKIVRelayOutput>();
  relay->CaptionOverride = QStringLiteral("Studio B");
  // Removes the picture when the test ends, so it has to outlive the load below.
  QTemporaryDir pictures;
  QPixmap red(16, 16);
  red.fill(Qt::red);
  const QString picture = pictures.filePath(QStringLiteral("red.png"));
  ASSERT_TRUE(red.save(picture));
  relay->IconOverride = picture;
  open(relay);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Studio B Output Properties"));
  EXPECT_EQ(dialog.lblOutputType->text(), QStringLiteral("Send to Studio B"));
  EXPECT_EQ(dialog.imgOutputType->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST(RelayDialogOpener, EditOutputReturnsTheSameOutputAfterOkAndNoneAfterCancel) {
  auto relay = std::make_shared<cKIVRelayOutput>();
  {
    // The script acts as the user while EditOutput shows its dialog. The cast is unchecked and
    // relies on that dialog being this form.
    ScopedModalScript script([](QDialog& d) {
      auto& form = static_cast<frmKIVRelayOutputProperties&>(d);
      form.txtKIVServer->setText(QStringLiteral("studio-b"));
      form.comboBouncePort->setCurrentIndex(4);
      form.cmdOK->click();
    });
    EXPECT_EQ(frmKIVRelayOutputProperties::EditOutput(relay, nullptr), relay);
  }
  EXPECT_EQ(relay->KIVAddress, QStringLiteral("studio-b"));
  EXPECT_EQ(relay->KIVPort, 5);
  {
    ScopedModalScript script([](QDialog& d) { static_cast<frmKIVRelayOutputProperties&>(d).cmdCancel->click(); });
    EXPECT_FALSE(frmKIVRelayOutputProperties::EditOutput(relay, nullptr));
  }
  // With no output to edit the result is empty, and no script is in place to close a dialog.
  EXPECT_FALSE(frmKIVRelayOutputProperties::EditOutput(nullptr, nullptr));
}

}  // namespace
