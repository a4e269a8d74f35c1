// The social media message window and the main window's entry point that posts through it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "common/RegistryTools.h"
#include "outputs/social/PostingStub.h"
#include "outputs/social/ui/SocialPostCommand.h"
#include "outputs/social/ui/frmSocialMediaMessage.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"
#include "widgets/ModalDialog.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Drives the message window with real Qt clicks and keystrokes, either on an instance the test has
// loaded with Form_Load or modally, where a script acts on the open dialog while ShowSocial is
// still running. A script gets a plain QDialog, which is cast down without a check so that it can
// reach the widgets. Outcomes are read from ShowSocial's result and its two reference arguments,
// and from the messages and inputs that the scripted user interface records. The last test goes
// through the service entry point instead and looks at the registry and a posting stub. Tests that
// need template files share a fixture that makes a general interface current.
frmSocialMediaMessage& window(QDialog& d) { return static_cast<frmSocialMediaMessage&>(d); }

// The playout system's general interface with a template folder, for the tests that need one.
class WithTemplates : public ::testing::Test {
 protected:
  // The interface is made current and its template folder created before a test body runs, so a
  // window loaded there finds both.
  WithTemplates() {
    PlayoutGeneralInterface::setCurrent(&general);
    folder = general.fileLocation(PlayoutGeneralInterface::kTemplateFolder);
    ensureFolder(folder);
  }
  // The body of a destructor runs before the members go, so the current pointer is cleared while
  // general still exists. A test that has cleared it already loses nothing.
  ~WithTemplates() override { PlayoutGeneralInterface::setCurrent(nullptr); }
  void writeTemplate(const QString& name, const QByteArray& content) {
    // The file closes when the helper returns, so the content is on disk before the test reads it.
    // A failed open leaves just this helper, and the test goes on.
    QFile f(joinPath(folder, name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Declared first, so it is set up before general and the folder, and torn down after them.
  ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  QString folder;
};

TEST(SocialMessage, PresetDestinations) {
  // The preset word is matched without regard to case, and "TwitFace" stands for both buttons. A
  // word that is not known, like an empty one, leaves both released.
  struct Case {
    const char* preset;
    bool twitter, facebook;
  } cases[] = {{"twitter", true, false},  {"TwitFace", true, true},   {"Facebook", false, true},
               {"FACEBOOK", false, true}, {"mastodon", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    frmSocialMediaMessage w;
    w.Form_Load();
    w.preset(QString::fromLatin1(c.preset), QString());
    EXPECT_EQ(w.chkTwitter->isChecked(), c.twitter) << c.preset;
    EXPECT_EQ(w.chkFacebook->isChecked(), c.facebook) << c.preset;
    EXPECT_EQ(w.lblSocialCharCount->text(), "") << "no count before the message first changes";
  }
}

TEST(SocialMessage, ShowSocialHandsBackTheChoice) {
  // A click toggles what the preset has set. "twitter" plus a click on Facebook gives both, hence
  // "TwitFace"; "TwitFace" plus a click on Twitter releases it and leaves "Facebook"; from
  // nothing, one click gives "Twitter".
  struct Case {
    const char* preset;
    bool pressTwitter, pressFacebook;  // clicked in the window
    const char* word;
  } cases[] = {
      {"twitter", false, true, "TwitFace"},
      {"TwitFace", true, false, "Facebook"},
      {"", true, false, "Twitter"},
  };
  for (const Case& c : cases) {
    ScopedModalScript script([&](QDialog& d) {
      frmSocialMediaMessage& w = window(d);
      if (c.pressTwitter) w.chkTwitter->click();
      if (c.pressFacebook) w.chkFacebook->click();
      // Trimming takes the two leading blanks and the one after the tab, then stops at the tab, so
      // the blank in front of the tab survives too.
      w.txtSocialMessage->setPlainText(QStringLiteral("  On air now \t "));
      w.cmdOK->click();
    });
    // Both arguments work in two directions: they preset the window and, after OK, carry the
    // choice back.
    QString destinations = QString::fromLatin1(c.preset);
    QString message;
    EXPECT_TRUE(frmSocialMediaMessage::ShowSocial(destinations, message));
    EXPECT_EQ(destinations, c.word);
    EXPECT_EQ(message, "On air now \t") << "only blanks are trimmed";
  }
}

TEST(SocialMessage, OkChecksKeepTheWindowOpen) {
  ScopedScriptedUserInterface ui;
  bool stillOpen = false;
  // The names, not the widgets: those go with the window before the checks below.
  QString focusAfterMessage, focusAfterDestination;
  ScopedModalScript script([&](QDialog& d) {
    frmSocialMediaMessage& w = window(d);
    // Three blanks count as no message. Twitter is still pressed from the preset, so the message
    // check alone can refuse this first OK.
    w.txtSocialMessage->setPlainText(QStringLiteral("   "));
    w.cmdOK->click();
    // QWidget::focusWidget gives the child that last asked for the focus inside this window, so
    // the check doesn't depend on the window being the active one.
    focusAfterMessage = w.focusWidget() ? w.focusWidget()->objectName() : QString();
    w.txtSocialMessage->setPlainText(QStringLiteral("hello"));
    w.chkTwitter->click();  // released: no destination left
    w.cmdOK->click();
    focusAfterDestination = w.focusWidget() ? w.focusWidget()->objectName() : QString();
    stillOpen = w.isVisible();
    // With a message and one destination in place the third OK goes through, which is why exactly
    // two messages are expected below.
    w.chkFacebook->click();
    w.cmdOK->click();
  });
  QString destinations = QStringLiteral("twitter"), message;
  EXPECT_TRUE(frmSocialMediaMessage::ShowSocial(destinations, message));
  // An assertion rather than an expectation, because the lines below index both entries.
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].text, "You must enter a message to post");
  EXPECT_EQ(ui->messages[1].text, "You must select a destination to post to ");
  EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);
  EXPECT_EQ(ui->messages[0].caption, ProgramIdentity::current().title);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focusAfterMessage, "txtSocialMessage");
  EXPECT_EQ(focusAfterDestination, "chkTwitter");
  EXPECT_EQ(destinations, "Facebook");
  EXPECT_EQ(message, "hello");
}

TEST(SocialMessage, CancelEscapeAndCloseBoxLeaveTheArgumentsAlone) {
  const std::function<void(frmSocialMediaMessage&)> ways[] = {
      [](frmSocialMediaMessage& w) { w.cmdCancel->click(); },
      [](frmSocialMediaMessage& w) { QTest::keyClick(&w, Qt::Key_Escape); },
      [](frmSocialMediaMessage& w) { w.close(); },
      [](frmSocialMediaMessage&) {},  // hidden by someone else: no OK, so no post
  };
  for (const auto& way : ways) {
    ScopedModalScript script([&](QDialog& d) {
      window(d).txtSocialMessage->setPlainText(QStringLiteral("typed"));
      way(window(d));
    });
    // Both arguments start with values that differ from what the script types, so any write-back
    // would show.
    QString destinations = QStringLiteral("TwitFace"), message = QStringLiteral("preset");
    EXPECT_FALSE(frmSocialMediaMessage::ShowSocial(destinations, message));
    EXPECT_EQ(destinations, "TwitFace");
    EXPECT_EQ(message, "preset");
  }
}

TEST_F(WithTemplates, CountTakesTheFirstTemplateFileOnly) {
  writeTemplate("Now", "12345678");
  // A tag is replaced by the length of its file: "ab<Now>cd" is 2 + 8 + 2 = 12. Once one file has
  // been counted, a later tag counts as typed, so the second "<Now>" adds 5. A tag without a
  // usable file adds 0, and a "<" with no ">" after it is plain text. In "a<>b>" the name is ">b",
  // so the whole tag adds nothing to the "a".
  struct Case {
    const char* message;
    int count;
  } cases[] = {
      {"ab<Now>cd", 2 + 8 + 2},
      {"<Now><Now>", 8 + 5},
      {"<Missing>!", 1},
      {"<../templates/Now>!", 1},  // no plain name: nothing of a file elsewhere
      {"a < b", 5},
      {"a<>b>", 1 + 0 + 0},  // the name runs to the next ">" after leading ones
  };
  for (const Case& c : cases) {
    SocialMediaMessageModel model;
    model.message = QString::fromLatin1(c.message);
    EXPECT_EQ(model.characterCount(), c.count) << c.message;
  }

  frmSocialMediaMessage w;
  w.Form_Load();
  w.txtSocialMessage->setFocus();
  // One character for the "x" and eight for the template's content; the label follows each change
  // of the text.
  QTest::keyClicks(w.txtSocialMessage, QStringLiteral("x<Now>"));
  EXPECT_EQ(w.lblSocialCharCount->text(), "9");

  PlayoutGeneralInterface::setCurrent(nullptr);
  SocialMediaMessageModel model;
  model.message = QStringLiteral("ab<Now>cd");
  // The tag now counts as its five typed characters: 2 + 5 + 2 = 9, against 12 with the interface
  // present.
  EXPECT_EQ(model.characterCount(), 9) << "without the playout system the plain length";
}

TEST_F(WithTemplates, InsertFile) {
  ScopedScriptedUserInterface ui;
  frmSocialMediaMessage w;
  w.Form_Load();
  EXPECT_FALSE(w.cmdSocialInsertFile->isHidden());

  // An empty template folder.
  w.cmdSocialInsertFile_Click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, "There were no files found in '" + folder + "'");
  EXPECT_TRUE(ui->inputs.empty());

  writeTemplate("Footer", "x");
  // This entry and the next two must not be offered: a name with a leading dot, a name with two
  // dots in a row, and a folder.
  writeTemplate(".hidden", "x");
  writeTemplate("odd..name", "x");
  ensureFolder(joinPath(folder, "Sub"));
  w.txtSocialMessage->setPlainText(QStringLiteral("Hello  there"));
  QTextCursor caret = w.txtSocialMessage->textCursor();
  // Position 6 lies between the two blanks of "Hello  there", so the inserted tag ends up with one
  // blank on each side.
  caret.setPosition(6);
  w.txtSocialMessage->setTextCursor(caret);
  InputAnswer chosen;
  chosen.cancelled = false;
  chosen.index = 0;
  // One answer is queued, for the first click. The second click finds none left and counts as
  // cancelled.
  ui->inputAnswers.push_back(chosen);
  w.cmdSocialInsertFile_Click();
  ASSERT_EQ(ui->inputs.size(), 1u);
  EXPECT_EQ(ui->inputs[0].prompt, "Select file to include");
  EXPECT_EQ(ui->inputs[0].choices, QStringList({"Footer"}));
  EXPECT_EQ(ui->inputs[0].owner, &w);
  EXPECT_EQ(w.txtSocialMessage->toPlainText(), "Hello <Footer> there");

  // Cancelled: nothing inserted.
  w.cmdSocialInsertFile_Click();
  EXPECT_EQ(w.txtSocialMessage->toPlainText(), "Hello <Footer> there");

  // Without the playout system there is no button, and the info button moves into its place.
  PlayoutGeneralInterface::setCurrent(nullptr);
  frmSocialMediaMessage bare;
  bare.Form_Load();
  // Both windows are shown so that Qt has laid out their widgets before the geometries are
  // compared. The first window was loaded while the interface was current, so it still has the
  // button that marks the place.
  bare.show();
  w.show();
  EXPECT_TRUE(bare.cmdSocialInsertFile->isHidden());
  EXPECT_EQ(bare.cmdTwitterInfo->geometry().right(), w.cmdSocialInsertFile->geometry().right());
}

TEST(SocialMessage, TagHelpAndLengthLimit) {
  ScopedScriptedUserInterface ui;
  frmSocialMediaMessage w;
  w.Form_Load();
  w.cmdTwitterInfo->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);
  EXPECT_EQ(ui->messages[0].text,
            "The following tags can be used here to automatically insert information when the Post is being created\n"
            "\t\n<KIV_SPECIAL_NOW_H> - Inserts the Current Hour using the 12 hour clock"
            "\t\n<KIV_SPECIAL_NOW_HH> - Inserts the Current Hour using the 24 hour clock"
            "\t\n<KIV_SPECIAL_NEXT_H> - Inserts the Next Hour using the 12 hour clock"
            "\t\n<KIV_SPECIAL_NEXT_HH> - Inserts the Next Hour using the 24 hour clock");
  EXPECT_EQ(w.cmdTwitterInfo->toolTip(), "Display more information about Tweeting");

  w.txtSocialMessage->setFocus();
  QTest::keyClicks(w.txtSocialMessage, QString(240, QLatin1Char('a')));
  QTextCursor caret = w.txtSocialMessage->textCursor();
  caret.setPosition(10);
  w.txtSocialMessage->setTextCursor(caret);
  // The text holds 240 characters, so 10 of the 20 fit. The first ten go in at the caret and the
  // 230 behind it stay, rather than being pushed off the end.
  w.txtSocialMessage->insertPlainText(QString(20, QLatin1Char('b')));
  EXPECT_EQ(w.txtSocialMessage->toPlainText(), QString(10, 'a') + QString(10, 'b') + QString(230, 'a'))
      << "what goes over 250 characters at the caret is dropped";
  EXPECT_EQ(w.lblSocialCharCount->text(), "250");
}

TEST(SocialMessage, MenuEntryPostsThroughTheService) {
  ScopedMachineRoot root;
  // Declared before the service, so the stub outlives it.
  PostingStub bulletin(posting::Program::Bulletin);
  cKIVService service;
  EXPECT_FALSE(ShowSocial(nullptr)) << "no service: nothing shown";

  QString preset;
  ScopedModalScript post([&](QDialog& d) {
    frmSocialMediaMessage& w = window(d);
    preset = w.chkTwitter->isChecked() ? "twitter" : "other";
    // Twitter is pressed by default, so this click releases it and the next one leaves Facebook as
    // the sole destination. That word is what the registry must hold afterwards.
    w.chkTwitter->click();
    w.chkFacebook->click();
    w.txtSocialMessage->setPlainText(QStringLiteral("Breakfast show from 6"));
    w.cmdOK->click();
  });
  EXPECT_TRUE(ShowSocial(&service));
  EXPECT_EQ(preset, "twitter") << "the default destinations";
  using namespace RegistryTools;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, ServicesKey(), "SocialPostReferences"), "Facebook");
  EXPECT_EQ(service.LastSocialPost, "Breakfast show from 6");
  EXPECT_EQ(bulletin.messages(1), QStringList({"Breakfast show from 6"}));

  ScopedModalScript cancel([&](QDialog& d) {
    // The second window takes its preset from the value that the first post stored. Cancelling
    // must leave that value as it is.
    preset = window(d).chkFacebook->isChecked() ? "facebook" : "other";
    window(d).cmdCancel->click();
  });
  EXPECT_FALSE(ShowSocial(&service));
  EXPECT_EQ(preset, "facebook") << "the last post's destinations";
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, ServicesKey(), "SocialPostReferences"), "Facebook");
}

}  // namespace
