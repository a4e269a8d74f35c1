// The streaming-server output dialog: the look of each server kind, the mount point and port
// boxes, the one check of OK, and the window driven through the service window's dialog table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/shared/ui/DialogSteps.h"
#include "outputs/streaming/EncoderOutputPropertiesModel.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "outputs/streaming/ui/frmEncoderOutputProperties.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputKinds.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/uListSettings.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Trimming has to come before the check for a leading slash: "  /live  " becomes "/live" and gains
// no second slash, while " radio " becomes "/radio". An empty mount point turns into "/", and a
// lone "/" stays as it is.
TEST(EncoderOutputPropertiesModelTest, MountPointGetsItsSlash) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {{"mystream", "/mystream"}, {"  /live  ", "/live"}, {" radio ", "/radio"}, {"", "/"}, {"/", "/"}};
  for (const auto& c : cases)
    EXPECT_EQ(EncoderOutputPropertiesModel::cleanMountPoint(QLatin1String(c.typed)), QLatin1String(c.kept)) << c.typed;
}

class EncoderOutputDialog : public ::testing::Test {
 protected:
  // Each test starts from a fresh Icecast 2 output with these values, which later checks compare
  // against. Registration comes first because show() opens the dialog by output kind.
  EncoderOutputDialog() {
    registerWebOutputs();
    output = std::make_shared<cEncoderOutput>();
    output->EncoderType = encodertype::Icecast2;
    output->CastServerName = QStringLiteral("stream.example.org");
    output->CastServerPort = 8001;
    output->CastMountPoint = QStringLiteral("/live");
    output->CastServerPassword = QStringLiteral("hackme");
  }
  // Queues the step before opening the dialog, since the call that opens it returns only after the
  // dialog has closed. The step therefore has to close the dialog itself. The result is the edited
  // output after OK and null after Cancel. The cast is unchecked and relies on the Encoder kind
  // opening this dialog.
  iKIVOutputPtr show(std::function<void(frmEncoderOutputProperties&)> step) {
    modal.steps.push_back([step](QDialog& d) {
      // Focus events reach a box only in an active window, and the mount point box is tidied when
      // focus leaves it.
      activate();
      step(static_cast<frmEncoderOutputProperties&>(d));
    });
    return outputdialogs::showOutputDialog(outputtype::Encoder, output);
  }
  std::shared_ptr<cEncoderOutput> output;
  ModalSteps modal;
};

TEST_F(EncoderOutputDialog, EachKindHasItsLook) {
  show([](frmEncoderOutputProperties& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Encoder Output Properties"));
    ASSERT_EQ(d.comboEncoderType->count(), 2);
    EXPECT_EQ(d.comboEncoderType->itemText(0), QStringLiteral("SHOUTcast v1"));
    // The item data holds the encoder type and differs from the row: row 0 carries 2 and row 1
    // carries 3. Code that reads the choice needs the data, not the index.
    EXPECT_EQ(d.comboEncoderType->itemData(0).toInt(), 2);
    EXPECT_EQ(d.comboEncoderType->itemText(1), QStringLiteral("Icecast 2"));
    EXPECT_EQ(d.comboEncoderType->itemData(1).toInt(), 3);
    EXPECT_EQ(d.comboEncoderType->currentIndex(), 1);
    EXPECT_EQ(d.lblOutputType->text(), QStringLiteral("Update Icecast2 Server"));
    EXPECT_TRUE(d.txtCastMountpoint->isEnabled());
    EXPECT_EQ(d.txtCastServer->text(), QStringLiteral("stream.example.org"));
    EXPECT_EQ(d.txtCastPort->text(), QStringLiteral("8001"));
    EXPECT_EQ(d.txtCastMountpoint->text(), QStringLiteral("/live"));
    EXPECT_EQ(d.txtCastPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.ctlOptions->ItemValue(QStringLiteral("SendEmptyStrings")));
    EXPECT_FALSE(d.ctlOptions->ItemValue(QStringLiteral("OnlySendNewStrings")));
    EXPECT_EQ(d.txtSimpleText->toPlainText(), cEncoderOutput::DefaultSimpleTextFormat());
    // Pictures are saved only when this variable names a folder; the checks run the same without
    // it.
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");
    if (!shots.isEmpty()) d.grab().save(QDir(shots).filePath(QStringLiteral("encoder-dialog-icecast.png")));

    d.comboEncoderType->setCurrentIndex(0);
    EXPECT_EQ(d.lblOutputType->text(), QStringLiteral("Update SHOUTcast Server"));
    EXPECT_FALSE(d.txtCastMountpoint->isEnabled());
    EXPECT_FALSE(d.lblCastMountpointDesc->isEnabled());
    EXPECT_TRUE(d.fraCastServer->isVisible());
    if (!shots.isEmpty()) {
      d.grab().save(QDir(shots).filePath(QStringLiteral("encoder-dialog-shoutcast.png")));
      // Changing the tab does not disturb the checks that follow, because isEnabled, unlike
      // isVisible, does not depend on the page being shown.
      d.tbsOptions->setCurrentIndex(1);
      d.grab().save(QDir(shots).filePath(QStringLiteral("encoder-dialog-options.png")));
    }
    d.comboEncoderType->setCurrentIndex(1);
    EXPECT_TRUE(d.txtCastMountpoint->isEnabled());
    EXPECT_TRUE(d.lblCastMountpointDesc->isEnabled());
    d.cmdCancel_Click();
  });
}

TEST_F(EncoderOutputDialog, AnInvalidKindSelectsNoneAndOkAsksForOne) {
  // 0 matches neither item's data, 2 or 3, so the box opens with no row selected.
  output->EncoderType = 0;
  ScopedScriptedUserInterface ui;
  EXPECT_EQ(show([&](frmEncoderOutputProperties& d) {
              EXPECT_EQ(d.comboEncoderType->currentIndex(), -1);
              QTest::mouseClick(d.cmdOK, Qt::LeftButton);
              EXPECT_TRUE(d.isVisible());
              // The count is asserted before messages[0] is read, so a missing message fails the
              // test instead of indexing an empty list.
              ASSERT_EQ(ui->messages.size(), 1u);
              EXPECT_EQ(ui->messages[0].text, QStringLiteral("You must select an Encoder Type"));
              EXPECT_EQ(ui->messages[0].style, mb::Exclamation);
              d.comboEncoderType->setCurrentIndex(0);
              QTest::mouseClick(d.cmdOK, Qt::LeftButton);
              EXPECT_FALSE(d.isVisible());
            }),
            output);
  // Row 0 was chosen after the refusal, so the second OK stores that row's type in the same output
  // object.
  EXPECT_EQ(output->EncoderType, encodertype::SHOUTcast);
}

TEST_F(EncoderOutputDialog, BoxesAndOk) {
  const iKIVOutputPtr result = show([](frmEncoderOutputProperties& d) {
    d.txtCastPort->setFocus();
    // Selecting everything makes the typing replace 8001; otherwise the four digits already there
    // would leave room for only one more.
    d.txtCastPort->selectAll();
    // The digits typed are 8, 0, 0, 0, 0 and 9, so the box is full at 80000 and the 9 is refused.
    QTest::keyClicks(d.txtCastPort, QStringLiteral("8x0a0-0z09"));  // letters dropped, five digits at most
    EXPECT_EQ(d.txtCastPort->text(), QStringLiteral("80000"));
    d.txtCastMountpoint->setFocus();
    d.txtCastMountpoint->setText(QStringLiteral("  radio one "));
    // Moving the focus away is what cleans the mount point: the outer spaces go, the inner one
    // stays and the slash is added.
    d.txtCastServer->setFocus();
    EXPECT_EQ(d.txtCastMountpoint->text(), QStringLiteral("/radio one"));
    d.txtCastServer->setText(QStringLiteral(" cast.example.org"));  // taken as typed
    d.txtCastPassword->setText(QStringLiteral("pw "));
    d.ctlOptions->setItemValue(QStringLiteral("SendEmptyStrings"), false);
    d.ctlOptions->setItemValue(QStringLiteral("OnlySendNewStrings"), true);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  });
  EXPECT_EQ(result, output);
  // The field has to hold more than 16 bits, as 80000 is above 65535.
  EXPECT_EQ(output->CastServerPort, 80000);
  EXPECT_EQ(output->CastMountPoint, QStringLiteral("/radio one"));
  EXPECT_EQ(output->CastServerName, QStringLiteral(" cast.example.org"));
  EXPECT_EQ(output->CastServerPassword, QStringLiteral("pw "));
  EXPECT_FALSE(output->SendEmptyStrings);
  EXPECT_TRUE(output->OnlySendNewStrings);

  // An empty port box gives 0; the template comes from the Format Creator.
  show([&](frmEncoderOutputProperties& d) {
    d.txtCastPort->clear();
    // This step must be queued before the double click, because the Format Creator opens and
    // closes inside that click. It is then the next dialog to appear, which the unchecked cast
    // relies on.
    modal.steps.push_back([](QDialog& fc) {
      auto& creator = static_cast<frmFormatCreator&>(fc);
      creator.txtFormatString->setPlainText(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
      creator.cmdOK_Click();
    });
    // The click goes to the viewport, the child widget in which a QPlainTextEdit receives its
    // mouse events.
    QTest::mouseDClick(d.txtSimpleText->viewport(), Qt::LeftButton);
    d.cmdOK_Click();
  });
  EXPECT_EQ(output->CastServerPort, 0);
  EXPECT_EQ(output->SimpleTextFormat(), QStringLiteral("<KIV_NOW_ITEMTITLE>"));
}

TEST_F(EncoderOutputDialog, CancelAndTheCloseBoxChangeNothing) {
  // Both passes share one output, so the second also depends on the first having left it
  // untouched.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    EXPECT_EQ(show([closeBox](frmEncoderOutputProperties& d) {
                // These edits live only in the boxes until OK, so either way of closing drops them
                // and show() gives null.
                d.txtCastServer->setText(QStringLiteral("elsewhere"));
                d.comboEncoderType->setCurrentIndex(0);
                if (closeBox)
                  d.close();  // the close box
                else
                  QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                EXPECT_FALSE(d.isVisible());
              }),
              nullptr);
    EXPECT_EQ(output->CastServerName, QStringLiteral("stream.example.org"));
    EXPECT_EQ(output->EncoderType, encodertype::Icecast2);
  }
}

}  // namespace
