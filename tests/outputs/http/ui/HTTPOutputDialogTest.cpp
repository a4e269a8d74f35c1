// The HTTP output dialog: its model's server-name clean-up and OK checks, and the window driven
// as a user drives it through the service window's dialog table (load, enabling, Format Creator,
// OK writing into the same output, Cancel and the close box handing back none).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "outputs/http/HTTPOutputPropertiesModel.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/http/ui/frmHTTPOutputProperties.h"
#include "outputs/shared/WebOutputTestSupport.h"
#include "outputs/shared/ui/DialogSteps.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputKinds.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/uListSettings.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Two levels are covered here: the first two tests call HTTPOutputPropertiesModel directly with
// typed text and combo indexes, while the fixture's tests open the real window through
// showOutputDialog. show() queues a step that runs against the window while that call is blocked,
// and each step ends the dialog with OK, Cancel or the close box, which decides what show()
// returns. Message boxes are answered from the queue of a ScopedScriptedUserInterface and recorded
// there for comparison. The texts below are compared character for character, so they have to
// match the dialog's wording exactly.
const QString kServerTypeMissing = QStringLiteral("You musy choose a Server Type");
const QString kRequestTypeMissing = QStringLiteral("You musy choose a Request Type");
// The two port questions mirror each other: this one comes up for server type 0 with port 443, the
// next for server type 1 with a port other than 443, such as 8443.
const QString kHttpOn443 =
    QStringLiteral("Port 443 is usually only used for HTTPS connections - are you sure you want to continue?");
const QString kHttpsOffPort =
    QStringLiteral("Normally servers require HTTPS connections on port 443 - are you sure you want to continue?");
const QString kNameOnly = QStringLiteral(
    "You must only enter the name of the server to send the HTTP request to, you don't need to add http:// or any / "
    "or \\");

TEST(HTTPOutputPropertiesModelTest, ServerNameKeepsOnlyTheName) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"www.example.org", "www.example.org"},   {"http://www.example.org/now/playing.php", "www.example.org"},
      {"HTTP://Example.org", "Example.org"},    {"example.org/http://x", "example.org"},
      {"https://secure.example.org", "https:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HTTPOutputPropertiesModel::cleanServerName(QLatin1String(c.typed)), QLatin1String(c.kept)) << c.typed;
}

// A refusal or a No ends the checks, while a Yes moves on to the next one. So "https elsewhere,
// yes, no request type" collects two messages, the port question first and the missing request
// type second.
TEST(HTTPOutputPropertiesModelTest, OkChecksInTheirOrder) {
  struct Case {
    const char* name;
    // These are combo box indexes: 0 is HTTP, 1 is HTTPS and -1 means that nothing is selected.
    // The request type below follows the same scheme with GET and POST.
    int serverType;
    // The port stays text because the check has to cope with what was typed: "443abc" counts as
    // 443 and raises the HTTP question, "0" passes, and "70000" is refused as beyond 65535.
    const char* port;
    int requestType;
    const char* server;
    // One answer for each question the row expects. Plain error messages take none, so their rows
    // leave this empty.
    std::deque<int> answers;
    QStringList messages;
    bool passes;
  } cases[] = {
      {"plain", 0, "80", 0, "example.org", {}, {}, true},
      {"https on 443", 1, "443", 1, "example.org", {}, {}, true},
      {"empty name, path and port 0 pass", 0, "0", 0, "", {}, {}, true},
      {"no server type", -1, "80", 0, "example.org", {}, {kServerTypeMissing}, false},
      {"http on 443, no", 0, "443", 0, "example.org", {mb::No}, {kHttpOn443}, false},
      {"http on 443, yes", 0, "443abc", 0, "example.org", {mb::Yes}, {kHttpOn443}, true},
      {"https elsewhere, no", 1, "8443", 0, "example.org", {mb::No}, {kHttpsOffPort}, false},
      {"https elsewhere, yes, no request type",
       1,
       "8443",
       -1,
       "example.org",
       {mb::Yes},
       {kHttpsOffPort, kRequestTypeMissing},
       false},
      {"scheme left in the name", 0, "80", 0, "https:", {}, {kNameOnly}, false},
      {"backslash in the name", 0, "80", 0, "host\\x", {}, {kNameOnly}, false},
      {"port beyond 16 bits",
       0,
       "70000",
       0,
       "example.org",
       {},
       {QStringLiteral("The port must be a number from 0 to 65535")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh interface for each row keeps the messages of one row out of the comparison of the
    // next.
    ScopedScriptedUserInterface ui;
    ui->messageAnswers = c.answers;
    HTTPOutputPropertiesModel m;
    m.serverType = c.serverType;
    m.port = QLatin1String(c.port);
    m.requestType = c.requestType;
    m.serverName = QLatin1String(c.server);
    // The model needs no parent window, which lets the checks run without the dialog.
    EXPECT_EQ(m.check(nullptr), c.passes);
    QStringList shown;
    for (const auto& message : ui->messages) {
      shown << message.text;
      // Only the two port texts are questions. Their default is the second button, No, so pressing
      // Enter without reading does not let an unusual port through; the other messages are plain
      // exclamations.
      const bool question = message.text == kHttpOn443 || message.text == kHttpsOffPort;
      EXPECT_EQ(message.style, question ? mb::YesNo | mb::Question | mb::DefaultButton2 : mb::Exclamation);
    }
    // Comparing the whole list catches a message that is missing, extra or out of order.
    EXPECT_EQ(shown, c.messages);
  }
}

// Holds an output whose values mostly differ from a blank dialog's, so that loading them is
// visible. It has a user name and password but leaves UseAuthentication alone, which is how
// ShowsTheOutput can find the login filled in and its boxes still disabled.
class HTTPOutputDialog : public ::testing::Test {
 protected:
  HTTPOutputDialog() {
    // showOutputDialog finds the window by output type, so the types must be registered before the
    // first show(). gtest builds a new fixture for each test, which repeats this call when several
    // tests run in one process.
    registerWebOutputs();
    output = std::make_shared<cHTTPOutput>();
    output->ServerName = QStringLiteral("hooks.example.org");
    output->ServerPort = 8080;
    output->HTTPRequestType = 1;
    output->URL = QStringLiteral("/np.php");
    output->setSimpleTextFormat(QStringLiteral("t=<KIV_NOW_ITEMTITLE>"));
    output->AppendCharsFormat = QStringLiteral("{0D}");
    output->UserName = QStringLiteral("studio");
    output->Password = QStringLiteral("secret");
    output->OnlySendNewStrings = true;
  }
  // Runs the registered dialog with one step for it.
  iKIVOutputPtr show(std::function<void(frmHTTPOutputProperties&)> step) {
    // The cast is unchecked: the step queued here must be the one that meets the HTTP dialog. A
    // step for a window opened from inside it is therefore queued later, from within this step.
    modal.steps.push_back([step](QDialog& d) {
      // Qt sends focus events only in an active window, and the server name's clean-up depends on
      // the focus leaving its box.
      activate();
      step(static_cast<frmHTTPOutputProperties&>(d));
    });
    // Blocks until the dialog is closed, then gives the edited output after OK or null after
    // Cancel and the close box.
    return outputdialogs::showOutputDialog(outputtype::HTTP, output);
  }
  std::shared_ptr<cHTTPOutput> output;
  ModalSteps modal;
};

// Shows the same output twice, first as an ordinary HTTP output, then with a caption of its own
// and a request type outside the list. Both dialogs end in Cancel.
TEST_F(HTTPOutputDialog, ShowsTheOutput) {
  show([&](frmHTTPOutputProperties& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("HTTP Output Properties"));
    EXPECT_EQ(d.lblOutputType->text(), QStringLiteral("Send an HTTP Get/Post"));
    EXPECT_EQ(d.comboServerType->currentText(), QStringLiteral("HTTP"));
    EXPECT_EQ(d.comboRequestType->currentText(), QStringLiteral("POST"));
    EXPECT_EQ(d.txtServerName->text(), QStringLiteral("hooks.example.org"));
    EXPECT_EQ(d.txtServerPort->text(), QStringLiteral("8080"));
    EXPECT_EQ(d.txtURL->text(), QStringLiteral("/np.php"));
    EXPECT_EQ(d.txtSimpleText->toPlainText(), QStringLiteral("t=<KIV_NOW_ITEMTITLE>"));
    EXPECT_TRUE(d.txtSimpleText->isReadOnly());
    EXPECT_EQ(d.txtAppendChars->text(), QStringLiteral("{0D}"));
    EXPECT_EQ(d.txtUsername->text(), QStringLiteral("studio"));
    // Checks that the password is masked; its text is covered by the OK test.
    EXPECT_EQ(d.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d.ctlOptions->ItemValue(QStringLiteral("SendEmptyStrings")));
    EXPECT_TRUE(d.ctlOptions->ItemValue(QStringLiteral("OnlySendNewStrings")));
    EXPECT_FALSE(d.ctlOptions->ItemValue(QStringLiteral("SendDataAsURLForPost")));
    EXPECT_EQ(d.tbsOptions->currentIndex(), 0);
    EXPECT_EQ(d.tbsText->currentIndex(), 0);
    // Unticked: the login boxes are off until the box is ticked.
    EXPECT_FALSE(d.txtUsername->isEnabled());
    EXPECT_FALSE(d.txtPassword->isEnabled());
    EXPECT_FALSE(d.lblPassword->isEnabled());
    QTest::mouseClick(d.chkAuthentication, Qt::LeftButton);
    EXPECT_TRUE(d.txtUsername->isEnabled());
    EXPECT_TRUE(d.txtPassword->isEnabled());
    EXPECT_TRUE(d.lblPassword->isEnabled());

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");  // screenshots for a person to look at
    // Nothing is written unless the variable names a folder. The tabs are switched only after the
    // checks above, which expect the first page of both tab controls.
    if (!shots.isEmpty()) {
      d.grab().save(QDir(shots).filePath(QStringLiteral("http-dialog-server.png")));
      d.tbsOptions->setCurrentIndex(1);
      d.tbsText->setCurrentIndex(1);
      d.grab().save(QDir(shots).filePath(QStringLiteral("http-dialog-other.png")));
    }
    d.cmdCancel_Click();
  });

  // A custom output's base, and a request type that no entry has.
  output->CaptionOverride = QStringLiteral("Station Website");
  // No entry stands for 7, so the combo must show no selection instead of falling back to GET or
  // POST.
  output->HTTPRequestType = 7;
  output->ServerType = 1;
  // Declared outside the step because its messages are read after the dialog has gone.
  ScopedScriptedUserInterface ui;
  EXPECT_EQ(show([&](frmHTTPOutputProperties& d) {
              EXPECT_EQ(d.windowTitle(), QStringLiteral("Station Website Output Properties"));
              EXPECT_EQ(d.lblOutputType->text(), QStringLiteral("Send to Station Website"));
              EXPECT_EQ(d.comboServerType->currentText(), QStringLiteral("HTTPS"));
              EXPECT_EQ(d.comboRequestType->currentIndex(), -1);
              ui->messageAnswers = {mb::Yes};  // HTTPS on 8080
              d.cmdOK_Click();
              // A failed check leaves the window open for a correction, so the step still has to
              // close it with Cancel.
              EXPECT_TRUE(d.isVisible());
              d.cmdCancel_Click();
            }),
            nullptr);
  ASSERT_EQ(ui->messages.size(), 2u);
  // Message 0 is the port question, asked because HTTPS is combined with the fixture's port 8080.
  EXPECT_EQ(ui->messages[1].text, kRequestTypeMissing);
  // Neither the refused OK nor Cancel writes the empty selection back as -1.
  EXPECT_EQ(output->HTTPRequestType, 7);
}

// Each value checked at the end differs from the one the dialog was opened with, so a field that
// OK left out would show up.
TEST_F(HTTPOutputDialog, OkWritesIntoTheSameOutput) {
  const iKIVOutputPtr result = show([](frmHTTPOutputProperties& d) {
    d.comboServerType->setCurrentIndex(1);
    d.comboRequestType->setCurrentIndex(0);
    // The name box needs the focus first, since it is losing the focus that cleans the name;
    // setText alone does not move it.
    d.txtServerName->setFocus();
    d.txtServerName->setText(QStringLiteral("http://www.example.org/ignored/path"));
    d.txtServerPort->setFocus();  // leaving the name box keeps only the name
    EXPECT_EQ(d.txtServerName->text(), QStringLiteral("www.example.org"));
    // HTTPS on 443 raises no question, so this test needs no scripted answers.
    d.txtServerPort->setText(QStringLiteral("443"));
    d.txtURL->setText(QStringLiteral("nowplaying"));
    d.txtAppendChars->setText(QStringLiteral("{21}"));
    QTest::mouseClick(d.chkAuthentication, Qt::LeftButton);
    d.txtUsername->setText(QStringLiteral("web"));
    d.txtPassword->setText(QStringLiteral("pw2"));
    d.ctlOptions->setItemValue(QStringLiteral("SendEmptyStrings"), true);
    d.ctlOptions->setItemValue(QStringLiteral("OnlySendNewStrings"), false);
    d.ctlOptions->setItemValue(QStringLiteral("SendDataAsURLForPost"), true);
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  });
  // Compares the pointers: OK hands back the very object it was given, not a copy.
  EXPECT_EQ(result, output);
  EXPECT_EQ(output->ServerType, 1);
  EXPECT_EQ(output->HTTPRequestType, 0);
  EXPECT_EQ(output->ServerName, QStringLiteral("www.example.org"));
  EXPECT_EQ(output->ServerPort, 443);
  EXPECT_EQ(output->URL, QStringLiteral("nowplaying"));
  EXPECT_EQ(output->AppendCharsFormat, QStringLiteral("{21}"));
  EXPECT_TRUE(output->UseAuthentication);
  EXPECT_EQ(output->UserName, QStringLiteral("web"));
  EXPECT_EQ(output->Password, QStringLiteral("pw2"));
  EXPECT_TRUE(output->SendEmptyStrings);
  EXPECT_FALSE(output->OnlySendNewStrings);
  EXPECT_TRUE(output->SendDataAsURLForPost);
}

// Both rounds use the same output, so anything the Cancel round wrote would still be there for the
// close box round to find.
TEST_F(HTTPOutputDialog, CancelAndTheCloseBoxChangeNothing) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    EXPECT_EQ(show([closeBox](frmHTTPOutputProperties& d) {
                d.txtServerName->setText(QStringLiteral("changed.example.org"));
                d.txtServerPort->setText(QStringLiteral("81"));
                // close() goes through the window's close event and not the Cancel button, yet
                // must end with the same null result.
                if (closeBox)
                  d.close();  // the close box
                else
                  QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                EXPECT_FALSE(d.isVisible());
              }),
              nullptr);
    EXPECT_EQ(output->ServerName, QStringLiteral("hooks.example.org"));
    EXPECT_EQ(output->ServerPort, 8080);
  }
}

// Follows the template from the Format Creator to the read-only box, and into the output only when
// the outer dialog gets its OK.
TEST_F(HTTPOutputDialog, TheTemplateChangesOnlyThroughTheFormatCreator) {
  show([&](frmHTTPOutputProperties& d) {
    // The button: the Format Creator gets the box's text; its OK replaces it, its Cancel does not.
    modal.steps.push_back([](QDialog& fc) {
      // This step is queued before the click below because the click does not return until the
      // nested window has closed.
      auto& creator = static_cast<frmFormatCreator&>(fc);
      EXPECT_EQ(creator.FormatText(), QStringLiteral("t=<KIV_NOW_ITEMTITLE>"));
      creator.txtFormatString->setPlainText(QStringLiteral("a=<KIV_NOW_ARTISTNAMES>"));
      creator.cmdOK_Click();
    });
    QTest::mouseClick(d.cmdUseFormatCreator, Qt::LeftButton);
    EXPECT_EQ(d.txtSimpleText->toPlainText(), QStringLiteral("a=<KIV_NOW_ARTISTNAMES>"));
    // A double click on the box opens it too.
    modal.steps.push_back([](QDialog& fc) {
      auto& creator = static_cast<frmFormatCreator&>(fc);
      // The text goes into the creator but Cancel follows, so the box must keep the artist
      // template from the first visit.
      creator.txtFormatString->setPlainText(QStringLiteral("dropped"));
      creator.cmdCancel_Click();
    });
    // A text edit takes its mouse events on the viewport, so the double click is sent there and
    // not to the widget itself.
    QTest::mouseDClick(d.txtSimpleText->viewport(), Qt::LeftButton);
    EXPECT_EQ(d.txtSimpleText->toPlainText(), QStringLiteral("a=<KIV_NOW_ARTISTNAMES>"));
    // HTTP on port 8080 with POST passes the checks without a message, so OK closes the window at
    // once.
    d.cmdOK_Click();
  });
  EXPECT_EQ(output->SimpleTextFormat(), QStringLiteral("a=<KIV_NOW_ARTISTNAMES>"));
  // The second frmFormatCreator entry proves that the double click opened the window; the
  // unchanged text alone would look the same if it had not.
  EXPECT_EQ(modal.shown, QStringList({"frmHTTPOutputProperties", "frmFormatCreator", "frmFormatCreator"}));
}

}  // namespace
