// The Facebook and Twitter output dialogs, driven as the user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "outputs/social/cFacebookOutput.h"
#include "outputs/social/cTwitterOutput.h"
#include "outputs/social/ui/frmFacebookOutputProperties.h"
#include "outputs/social/ui/frmTwitterOutputProperties.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputKinds.h"
#include "support/TestSupport.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"

using namespace kestrune;

namespace {

// Puts the Facebook and Twitter property dialogs through loading, editing, OK and the ways of
// cancelling. The output object goes into clsOutput first, then Form_Load copies its values into
// the widgets, and an accepted OK writes them back into that same object. Most checks work through
// the common base dialog and base output, so one table of cases can serve both kinds. Modal runs,
// through showOutputDialog or the format creator, are steered by a script that must be in place
// before the call that opens the dialog.
std::shared_ptr<cFacebookOutput> facebookOutput(const QString& page) {
  auto output = std::make_shared<cFacebookOutput>();
  output->UserName = QStringLiteral("kestrune.fm");
  output->PageID = page;
  output->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  return output;
}

// The page identifier decides which option is loaded: "1234567" selects the page option and
// enables its box, while an empty one selects the wall and disables the box.
TEST(SocialDialogs, LoadShowsTheOutput) {
  {
    frmFacebookOutputProperties dialog;
    dialog.clsOutput = facebookOutput(QStringLiteral("1234567"));
    dialog.Form_Load();
    EXPECT_EQ(dialog.windowTitle(), "Facebook Output Properties");
    EXPECT_EQ(dialog.lblOutputType->text(), "Post to Facebook");
    EXPECT_EQ(dialog.lblUsernameDesc->text(), "Facebook Username:");
    EXPECT_EQ(dialog.tbsText->tabText(0), "Post Format:");
    EXPECT_EQ(dialog.fraSimpleText->title(), "Format to use when creating the Post that will be sent:");
    EXPECT_EQ(dialog.txtUsername->text(), "kestrune.fm");
    EXPECT_EQ(dialog.txtSimpleText->toPlainText(), "<KIV_NOW_ITEMTITLE>");
    EXPECT_TRUE(dialog.optPostPage->isChecked());
    EXPECT_TRUE(dialog.txtPageID->isEnabled());
    EXPECT_EQ(dialog.txtPageID->text(), "1234567");
    // The page rule follows the option buttons.
    dialog.optPostToWall->click();
    EXPECT_FALSE(dialog.txtPageID->isEnabled());
    dialog.optPostPage->click();
    EXPECT_TRUE(dialog.txtPageID->isEnabled());
  }
  {
    frmFacebookOutputProperties dialog;
    auto output = facebookOutput(QString());
    // An overriding caption takes the place of the kind's own name in the title, and it also turns
    // the "Post to" label into "Send to".
    output->CaptionOverride = QStringLiteral("Station Page");
    dialog.clsOutput = output;
    dialog.Form_Load();
    EXPECT_TRUE(dialog.optPostToWall->isChecked());
    EXPECT_FALSE(dialog.txtPageID->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Station Page Output Properties");
    EXPECT_EQ(dialog.lblOutputType->text(), "Send to Station Page");
  }
  {
    frmTwitterOutputProperties dialog;
    auto output = std::make_shared<cTwitterOutput>();
    dialog.clsOutput = output;
    dialog.Form_Load();
    EXPECT_EQ(dialog.windowTitle(), "Twitter Output Properties");
    EXPECT_EQ(dialog.lblOutputType->text(), "Post to Twitter");
    EXPECT_EQ(dialog.tbsText->tabText(0), "Tweet Format:");
    EXPECT_EQ(dialog.txtSimpleText->toPlainText(), cTwitterOutput::kDefaultTemplate);
    // The pointer is null here, so code that works through the base dialog must know the kind
    // before it touches the page widgets.
    EXPECT_EQ(dialog.optPostPage, nullptr) << "no page choice for Twitter";
    EXPECT_EQ(dialog.tbsOptions->currentIndex(), 0);
  }
}

TEST(SocialDialogs, OkChecksAndWriteBack) {
  // Blank text counts as missing for both checks, yet what passes is stored untrimmed: " me " and
  // "55 " come back with their blanks. In the wall case "999" stands in the page box and the
  // stored page is still empty.
  struct Case {
    bool facebook;
    const char* user;
    bool toPage;
    const char* page;
    const char* refusal;  // "" when OK goes through
    const char* storedPage;
  } cases[] = {
      {false, "   ", false, "", "You must enter your Twitter Username", ""},
      {true, "  ", true, "123", "You must enter your Facebook Username", ""},
      {true, "me", true, "  ", "You must enter a valid Facebook Page ID number", ""},
      {true, " me ", false, "999", "", ""},  // the wall: the page box is ignored
      {true, "me", true, "55 ", "", "55 "},  // as typed
      {false, "station", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + std::string("/") + c.page);
    // Made anew for each case, so the message count starts at zero.
    ScopedScriptedUserInterface ui;
    std::unique_ptr<frmSocialOutputProperties> dialog;
    std::shared_ptr<cSocialOutput> output;
    if (c.facebook) {
      dialog = std::make_unique<frmFacebookOutputProperties>();
      // The stored page starts as "old", so the empty page expected for the wall proves that OK
      // cleared it rather than leaving it alone.
      output = facebookOutput(QStringLiteral("old"));
    } else {
      dialog = std::make_unique<frmTwitterOutputProperties>();
      output = std::make_shared<cTwitterOutput>();
    }
    dialog->clsOutput = output;
    dialog->Form_Load();
    // The dialog has to be on screen first, or the visibility checks after OK would say nothing.
    dialog->show();
    dialog->txtUsername->setText(QString::fromLatin1(c.user));
    dialog->txtSimpleText->setPlainText(QStringLiteral("new template"));
    // Twitter has no page option, so these widgets may be used for Facebook alone.
    if (c.facebook) {
      (c.toPage ? dialog->optPostPage : dialog->optPostToWall)->click();
      dialog->txtPageID->setText(QString::fromLatin1(c.page));
    }
    dialog->cmdOK->click();
    EXPECT_EQ(dialog->clsOutput, output);
    // An empty refusal text starts with its terminating zero, so this branch is taken for the
    // refused cases.
    if (*c.refusal) {
      ASSERT_EQ(ui->messages.size(), 1u);
      EXPECT_EQ(ui->messages[0].text, c.refusal);
      EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
      EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
      EXPECT_NE(output->SimpleTextFormat(), "new template") << "nothing written back";
    } else {
      EXPECT_TRUE(ui->messages.empty());
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(output->SimpleTextFormat(), "new template");
      EXPECT_EQ(output->UserName, c.user);
      if (c.facebook) {
        // The cast holds because the Facebook cases build their output with facebookOutput.
        EXPECT_EQ(std::static_pointer_cast<cFacebookOutput>(output)->PageID, c.storedPage);
      }
    }
  }
}

TEST(SocialDialogs, CancelEscapeAndCloseBoxHandBackNothing) {
  // Comes before showOutputDialog, which is asked for a dialog by type number alone.
  registerWebOutputs();
  struct Case {
    const char* how;
    std::function<void(QDialog&)> script;
    bool handedBack;
  } cases[] = {
      {"OK", [](QDialog& d) { static_cast<frmSocialOutputProperties&>(d).cmdOK->click(); }, true},
      {"Cancel", [](QDialog& d) { static_cast<frmSocialOutputProperties&>(d).cmdCancel->click(); }, false},
      {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {"close box", [](QDialog& d) { d.close(); }, false},
  };
  for (const Case& c : cases) {
    for (int type : {outputtype::Twitter, outputtype::Facebook}) {
      SCOPED_TRACE(std::string(c.how) + " " + std::to_string(type));
      // Both arms are turned into the interface pointer because the conditional operator needs one
      // common type.
      iKIVOutputPtr output = type == outputtype::Twitter ? iKIVOutputPtr(std::make_shared<cTwitterOutput>())
                                                         : iKIVOutputPtr(facebookOutput(QString()));
      static_cast<cSocialOutput&>(*output).UserName = QStringLiteral("station");
      ScopedModalScript script([&](QDialog& d) {
        // Each way of closing starts from a changed box, so a write-back on anything but OK would
        // show in the output.
        static_cast<frmSocialOutputProperties&>(d).txtUsername->setText(QStringLiteral("changed"));
        c.script(d);
        // Checked inside the script, so the dialog must be hidden before showOutputDialog returns.
        EXPECT_FALSE(d.isVisible());
      });
      const iKIVOutputPtr result = outputdialogs::showOutputDialog(type, output);
      // OK hands back the very object that was passed in, not a copy; the other ways give null.
      EXPECT_EQ(result, c.handedBack ? output : nullptr);
      EXPECT_EQ(static_cast<cSocialOutput&>(*output).UserName, c.handedBack ? "changed" : "station");
    }
  }
}

TEST(SocialDialogs, BoxLimitsAndKeys) {
  frmTwitterOutputProperties twitter;
  auto output = std::make_shared<cTwitterOutput>();
  output->UserName = QStringLiteral("a_stored_name_of_twenty");  // longer than the box takes
  twitter.clsOutput = output;
  twitter.Form_Load();
  // The name has 23 characters. A plain QLineEdit maximum length of 15 would cut it in setText, so
  // the limit has to hold for typing without shortening a value that is loaded.
  EXPECT_EQ(twitter.txtUsername->text(), "a_stored_name_of_twenty") << "a stored value is shown whole";
  twitter.txtUsername->clear();
  QTest::keyClicks(twitter.txtUsername, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(twitter.txtUsername->text(), "abcdefghijklmno") << "15 characters at most";

  frmFacebookOutputProperties facebook;
  // A page identifier that isn't empty selects the page option, which leaves the page box enabled
  // for the keystrokes below.
  facebook.clsOutput = facebookOutput(QStringLiteral("x"));
  facebook.Form_Load();
  facebook.txtPageID->clear();
  // The blank, the slash, the exclamation mark and the question mark are dropped one by one; the
  // characters around them still go in.
  QTest::keyClicks(facebook.txtPageID, QStringLiteral("12 a/b-c.d_e!?3"));
  EXPECT_EQ(facebook.txtPageID->text(), "12ab-c.d_e3") << "page-identifier characters only";
  facebook.txtUsername->clear();
  // Sixty typed characters stop at fifty, a limit of its own beside Twitter's fifteen.
  QTest::keyClicks(facebook.txtUsername, QString(60, QLatin1Char('u')));
  EXPECT_EQ(facebook.txtUsername->text().size(), 50);
}

TEST(SocialDialogs, DeleteKeyEditsThePageBox) {
  // On X11 the Delete key types DEL; the page box's character filter must let it do its work.
  frmFacebookOutputProperties facebook;
  facebook.clsOutput = facebookOutput(QStringLiteral("12345"));
  facebook.Form_Load();
  facebook.txtPageID->setCursorPosition(0);
  // Built by hand so that the event carries character 127 as its text. With the cursor at 0,
  // Delete must take the "1", and the filter must neither swallow the key nor insert the
  // character.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
  QApplication::sendEvent(facebook.txtPageID, &press);
  EXPECT_EQ(facebook.txtPageID->text(), "2345");
}

TEST(SocialDialogs, FormatCreatorEditsTheTemplate) {
  frmFacebookOutputProperties dialog;
  dialog.clsOutput = facebookOutput(QString());
  dialog.Form_Load();
  QString shown;
  bool accept = true;
  // One script serves both openings. It holds accept and shown by reference, so changing accept
  // later changes how the next run ends.
  ScopedModalScript script([&](QDialog& d) {
    // A cast to a reference throws when another kind of dialog has opened, so the script can't
    // work on the wrong window.
    auto& creator = dynamic_cast<frmFormatCreator&>(d);
    shown = creator.FormatText();
    // Set on Cancel as well, so the second half proves that the creator's text is thrown away.
    creator.txtFormatString->setPlainText(QStringLiteral("Now: <KIV_NOW_ITEMTITLE>"));
    accept ? creator.cmdOK_Click() : creator.cmdCancel_Click();
  });
  dialog.cmdUseFormatCreator->click();
  EXPECT_EQ(shown, "<KIV_NOW_ITEMTITLE>");
  EXPECT_EQ(dialog.txtSimpleText->toPlainText(), "Now: <KIV_NOW_ITEMTITLE>");

  // A double click on the template does the same; Cancel keeps the text.
  accept = false;
  dialog.txtSimpleText->setPlainText(QStringLiteral("kept"));
  // The event goes to the viewport because that is the child widget which receives the mouse in a
  // Qt scroll area.
  QTest::mouseDClick(dialog.txtSimpleText->viewport(), Qt::LeftButton);
  EXPECT_EQ(shown, "kept");
  EXPECT_EQ(dialog.txtSimpleText->toPlainText(), "kept");
}

}  // namespace
