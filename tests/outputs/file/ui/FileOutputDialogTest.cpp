// The File/FTP output dialog: its model's grid texts, checks and new output, and the window
// driven as a user drives it through the service window's dialog table.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "outputs/file/FileOutputFixture.h"
#include "outputs/file/FileOutputPropertiesModel.h"
#include "outputs/file/ui/frmFileOutputProperties.h"
#include "outputs/file/ui/frmGetFileParameters.h"
#include "outputs/shared/ui/DialogSteps.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Held by shared pointer, as outputs and models hold their entries, so a test can later compare
// pointers to tell the same entry from an equal copy. The defaults give an entry without update
// rules, which the grid shows as "Always".
cFileParametersPtr makeEntry(const QString& source, const QString& destination, bool rules = false, qint32 flags = 0) {
  auto e = std::make_shared<cFileParameters>();
  e->setSourceFileName(source);
  e->setDestinationFileName(destination);
  e->UseUpdateRules = rules;
  e->UpdateRulesFlags = flags;
  return e;
}

// With the rules off the flags are ignored, so Song alone still reads "Always"; with the rules on,
// zero flags read "No item". Otherwise there is one letter per flag in a fixed order that does not
// depend on how the flags were combined: alphabetical, except that U comes last, so Unknown |
// Voice gives "VU".
TEST(FileOutputPropertiesModelTest, UpdateColumnTexts) {
  using namespace updaterule;
  struct Case {
    bool rules;
    qint32 flags;
    const char* text;
  } cases[] = {{false, Song, "Always"},
               {true, 0, "No item"},
               {true, Advert | Cart | Jingle | Song | Voice | Unknown | News, "ACJNSVU"},
               {true, Song | Advert, "AS"},
               {true, Unknown | Voice, "VU"}};
  for (const Case& c : cases)
    EXPECT_EQ(FileOutputPropertiesModel::updateText(*makeEntry({}, {}, c.rules, c.flags)), QString::fromLatin1(c.text))
        << c.flags;
}

// The rows vary one value at a time around an accepted set. The FTP fields count while FTP is on,
// but a ticked proxy needs a name and a port other than 0 in either mode: the row with FTP off and
// no proxy name is still refused. The icon tells the two refusals apart.
TEST(FileOutputPropertiesModelTest, OkChecks) {
  const QString ftpText = QStringLiteral("You must enter a valid FTP Server, Username and Password");
  const QString proxyText = QStringLiteral("You must give the details of the Proxy server to use");
  struct Case {
    bool ftp;
    const char* server;
    const char* port;
    const char* user;
    bool proxy;
    const char* proxyName;
    const char* proxyPort;
    // The word "invalid" is a marker and not the expected text: it stands for the longer message
    // about a malformed server address, of which the loop checks the shape alone.
    QString problem;  // empty: accepted
    // Compared in the refused rows; the 0 in an accepted row is a filler.
    int icon;
  } cases[] = {
      {true, "ftp.example.org", "21", "me", false, "", "21", {}, 0},  // an empty password is fine
      {true, "", "21", "me", false, "", "21", ftpText, mb::Exclamation},
      {true, "ftp.example.org", "0", "me", false, "", "21", ftpText, mb::Exclamation},
      {true, "ftp.example.org", "", "me", false, "", "21", ftpText, mb::Exclamation},
      {true, "ftp.example.org", "21", "", false, "", "21", ftpText, mb::Exclamation},
      {true, " ftp.example.org", "21", "me", false, "", "21", QStringLiteral("invalid"), mb::Exclamation},
      {true, "ftp://host", "21", "me", false, "", "21", QStringLiteral("invalid"), mb::Exclamation},
      {true, "host/upload", "21", "me", false, "", "21", QStringLiteral("invalid"), mb::Exclamation},
      {false, "", "", "", false, "", "21", {}, 0},
      {false, "", "", "", true, "", "21", proxyText, mb::Information},
      {true, "h", "21", "me", true, "proxy", "0", proxyText, mb::Information},
      {true, "h", "21", "me", true, "proxy", "8080", {}, 0},
  };
  for (const Case& c : cases) {
    FileOutputPropertiesModel m;
    // Without an entry every row would end in the message about missing files, which the empty
    // model below checks, and the server and proxy values would not be reached.
    m.add(makeEntry(QStringLiteral("/t/a.html"), QStringLiteral("/w/a.html")));
    m.useFtp = c.ftp;
    m.serverAddress = QString::fromLatin1(c.server);
    m.port = QString::fromLatin1(c.port);
    m.username = QString::fromLatin1(c.user);
    m.useProxy = c.proxy;
    m.proxyName = QString::fromLatin1(c.proxyName);
    m.proxyPort = QString::fromLatin1(c.proxyPort);
    const auto problem = m.problem();
    if (c.problem.isEmpty()) {
      // The streamed part is evaluated when the expectation fails, that is when there is a
      // problem, so reading its text here is no access to an empty result.
      EXPECT_FALSE(problem) << c.server << " " << problem->text.toStdString();
      continue;
    }
    // An assertion and not an expectation, since the lines after it read through the result; a
    // failure ends the whole test, not this row alone.
    ASSERT_TRUE(problem) << c.server;
    EXPECT_EQ(problem->icon, c.icon);
    // Two blank lines split the message into three paragraphs, hence the size of 3.
    if (c.problem == QLatin1String("invalid"))
      EXPECT_EQ(problem->text.split(QStringLiteral("\n\n")).size(), 3) << problem->text.toStdString();
    else
      EXPECT_EQ(problem->text, c.problem);
  }
  FileOutputPropertiesModel empty;
  empty.useFtp = true;  // not looked at while there are no files
  EXPECT_EQ(empty.problem()->text, QStringLiteral("You have not added any files."));
}

// Follows a list through load, removal and build. Model rows count from 1, and loading selects the
// first. The built output is a new object, but its list points to the entries of the original.
TEST(FileOutputPropertiesModelTest, OkBuildsANewOutputSharingTheEntries) {
  cFileOutput original;
  original.AddUpdateFile(makeEntry(QStringLiteral("/t/a.html"), QStringLiteral("/w/a.html")));
  original.AddUpdateFile(makeEntry(QStringLiteral("/t/b.html"), QStringLiteral("/w/b.html")));
  FileOutputPropertiesModel m;
  m.load(original);
  EXPECT_EQ(m.currentRow(), 1);
  m.setCurrentRow(2);
  // Row 2 of 2 goes, so the selection has no row below to take and falls back to row 1.
  m.removeCurrent();
  EXPECT_EQ(m.currentRow(), 1);
  m.useFtp = false;  // the FTP values are stored whatever the box says
  m.serverAddress = QStringLiteral("kept.example");
  // Stored as 2: the number is read from the start of the text and ends at the first character
  // that does not belong to it.
  m.port = QStringLiteral("2x1");
  m.useProxy = true;
  m.proxyName = QStringLiteral("p");
  // Stored as 81: the leading 80.6 is read with its fraction and rounded to the nearest whole
  // number, and the words after it are dropped.
  m.proxyPort = QStringLiteral("80.6 and more");
  const auto built = m.build();
  ASSERT_EQ(built->UpdateFileCount(), 1);
  // Compares pointers. Since entries are shared, code that edits one must put a new entry in its
  // place, or the change would show in the original output even after Cancel.
  EXPECT_EQ(built->UpdateFile(1), original.UpdateFile(1)) << "the same entry object";
  EXPECT_EQ(original.UpdateFileCount(), 2);
  EXPECT_EQ(built->FTPServerName, QStringLiteral("kept.example"));
  EXPECT_EQ(built->FTPServerPort, 2);
  EXPECT_EQ(built->FTPUseProxy, 1);
  EXPECT_EQ(built->FTPProxyPort, 81);
  // Too large for a 32-bit number, so it is held at the largest one, 2147483647, and does not wrap
  // round. Building a second time from the same model is allowed and picks up the changed port.
  m.port = QStringLiteral("99999999999999");
  EXPECT_EQ(m.build()->FTPServerPort, 2147483647);
}

// GoogleTest makes a new fixture for each test, so recorded messages and queued steps start empty
// and a test can count from index 0.
class FileOutputDialog : public FileOutputFixture {
 protected:
  // The tests reach the window by its output type through showOutputDialog, so the web outputs are
  // registered before a test body runs.
  FileOutputDialog() { registerWebOutputs(); }
  // The update-file dialog's step: OK with these names.
  std::function<void(QDialog&)> addsEntry(const QString& source, const QString& destination) {
    // The names are captured by value because the step runs later, when the strings passed to
    // addsEntry may be gone. The cast is unchecked, so the step must be queued at the place where
    // the update-file dialog opens.
    return [source, destination](QDialog& d) {
      auto& p = static_cast<frmGetFileParameters&>(d);
      p.txtSourceFile->setText(source);
      p.txtDestination->setText(destination);
      p.cmdOK_Click();
    };
  }
  // Takes the row from 1, as the model counts, and the column from 0, as the table does: cell(d,
  // 2, 3) reads item(1, 3). A cell without an item reads as an empty text, so a missing row fails
  // a comparison instead of crashing.
  static QString cell(const frmFileOutputProperties& d, int row, int column) {
    const QTableWidgetItem* item = d.grdFiles->item(row - 1, column);
    return item ? item->text() : QString();
  }

  // Stands in for message boxes and file choosers: it records what was asked, and a chooser
  // without a prepared answer counts as cancelled.
  ScopedScriptedUserInterface ui;
  // One step per dialog, queued in the order in which the dialogs open; a nested dialog takes the
  // next step while the outer step is still running.
  ModalSteps modal;
};

TEST_F(FileOutputDialog, ANewOutputShowsItsDefaultsAndAsksForAFileAtOnce) {
  auto fresh = std::make_shared<cFileOutput>();
  // Capturing by reference works because showOutputDialog is modal: the step runs before that call
  // returns, while the locals of the test still exist.
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmFileOutputProperties&>(d);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File/FTP Output Properties"));
    EXPECT_EQ(dialog.txtFTPPortNumber->text(), QStringLiteral("21"));
    EXPECT_EQ(dialog.txtWebProxyPort->text(), QStringLiteral("21"));
    EXPECT_TRUE(dialog.chkFTPPassiveMode->isChecked());
    EXPECT_TRUE(dialog.chkCopyAdditionalFiles->isChecked());
    EXPECT_TRUE(dialog.chkAlwaysCopyFiles->isEnabled());
    // A new output starts with FTP off, which greys the server fields, though the port already
    // shows its default.
    EXPECT_FALSE(dialog.txtFTPServerAddress->isEnabled());
    activate();  // the update-file dialog opens, and is cancelled
    EXPECT_EQ(dialog.grdFiles->rowCount(), 0);
    EXPECT_FALSE(dialog.cmdRemoveFile->isEnabled());
    dialog.cmdOK_Click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("You have not added any files."));
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
    EXPECT_TRUE(dialog.isVisible());
    // The refused OK left the window open, so the step has to close it; the modal call would not
    // return otherwise.
    dialog.close();
  });
  // Runs inside the activate() of the first step, which continues once this dialog is cancelled.
  modal.steps.push_back([](QDialog& d) {
    activate();  // its own source chooser, cancelled
    static_cast<frmGetFileParameters&>(d).cmdCancel_Click();
  });
  EXPECT_EQ(outputdialogs::showOutputDialog(outputtype::FileFTP, fresh), nullptr);
  // The source chooser is missing from this list because it goes through the user interface object
  // and not through a dialog step.
  EXPECT_EQ(modal.shown,
            QStringList({QStringLiteral("frmFileOutputProperties"), QStringLiteral("frmGetFileParameters")}));
  EXPECT_EQ(fresh->UpdateFileCount(), 0);
}

// Add, edit and remove in the grid; OK hands back a new output, Cancel leaves the given one
// exactly as it was.
TEST_F(FileOutputDialog, TheGridFollowsAddEditAndRemove) {
  auto live = std::make_shared<cFileOutput>();
  live->AddUpdateFile(makeEntry(QStringLiteral("/t/now.html"), QStringLiteral("/w/now.html")));
  live->AddUpdateFile(makeEntry(QStringLiteral("/t/next.html"), QStringLiteral("/w/next.html"), true, 0));
  // Kept to show after Cancel that the list still holds this very object, not an equal one.
  const cFileParametersPtr first = live->UpdateFile(1);

  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmFileOutputProperties&>(d);
    activate();  // has files: no update-file dialog
    ASSERT_EQ(dialog.grdFiles->rowCount(), 2);
    EXPECT_EQ(cell(dialog, 1, 0), QStringLiteral("1"));
    // The name is shown without its folder: /t/now.html reads "now.html".
    EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("now.html"));
    EXPECT_EQ(cell(dialog, 1, 3), QStringLiteral("Always"));
    EXPECT_EQ(cell(dialog, 2, 3), QStringLiteral("No item"));
    EXPECT_TRUE(dialog.cmdRemoveFile->isEnabled());
    dialog.cmdAddFile_Click();
    // A new entry goes to the end, so it is row 3 after the two that were loaded.
    EXPECT_EQ(cell(dialog, 3, 2), QStringLiteral("added.txt"));
    // Edit row 2 with OK, then row 1 with Cancel.
    dialog.grdFiles->setCurrentCell(1, 1);
    // The table counts from 0, so the current cell (1, 1) is row 2. The double click opens the
    // update-file dialog and returns when its step is done, so the new texts can be read at once.
    dialog.grdFiles_DblClick();
    EXPECT_EQ(cell(dialog, 2, 1), QStringLiteral("edited.html"));
    EXPECT_EQ(cell(dialog, 2, 3), QStringLiteral("S"));
    dialog.grdFiles->setCurrentCell(0, 1);
    dialog.grdFiles_DblClick();
    EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("now.html"));
    // Row 1 is current and goes; the two rows left are numbered afresh, so the edited entry
    // becomes number 1.
    dialog.cmdRemoveFile_Click();
    ASSERT_EQ(dialog.grdFiles->rowCount(), 2);
    EXPECT_EQ(cell(dialog, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("edited.html"));
    dialog.cmdCancel_Click();
  });
  // These three steps match the order above: the added file, the edit ended with OK, the edit that
  // is closed.
  modal.steps.push_back(addsEntry(QStringLiteral("/t/added.txt"), QStringLiteral("/w/added.txt")));
  modal.steps.push_back([](QDialog& d) {
    auto& p = static_cast<frmGetFileParameters&>(d);
    EXPECT_TRUE(p.chkUseUpdateRules->isChecked());
    p.txtSourceFile->setText(QStringLiteral("/t/edited.html"));
    // The entry opens on the "no item" choice, where the type boxes are disabled and a click on
    // them does nothing, so this option has to be chosen before Song.
    p.optUseWhenTrue->click();
    p.chkItemIsSong->click();
    p.cmdOK_Click();
  });
  modal.steps.push_back([](QDialog& d) { static_cast<frmGetFileParameters&>(d).close(); });
  EXPECT_EQ(outputdialogs::showOutputDialog(outputtype::FileFTP, live), nullptr);
  ASSERT_EQ(live->UpdateFileCount(), 2);
  EXPECT_EQ(live->UpdateFile(1), first);
  // The edit put a new entry into the dialog's own list; the shared one keeps its old name and
  // flags.
  EXPECT_EQ(live->UpdateFile(2)->SourceFileName(), QStringLiteral("/t/next.html"));
  EXPECT_EQ(live->UpdateFile(2)->UpdateRulesFlags, 0);

  // The same again with OK: a new output with the edited list.
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmFileOutputProperties&>(d);
    activate();
    dialog.grdFiles->setCurrentCell(1, 1);
    // The first call removes row 2 and selects row 1, so the second call empties the grid without
    // another selection.
    dialog.cmdRemoveFile_Click();
    dialog.cmdRemoveFile_Click();
    EXPECT_EQ(dialog.grdFiles->rowCount(), 0);
    EXPECT_FALSE(dialog.cmdRemoveFile->isEnabled());
    dialog.cmdAddFile_Click();
    // Sends a mouse click to the button instead of calling its handler, so the connection between
    // the two is covered as well.
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  });
  modal.steps.push_back(addsEntry(QStringLiteral("/t/only.html"), QStringLiteral("/w/only.html")));
  const auto result =
      std::dynamic_pointer_cast<cFileOutput>(outputdialogs::showOutputDialog(outputtype::FileFTP, live));
  // Null if the dialog gave nothing back or gave an output of another kind; both end the test
  // here.
  ASSERT_TRUE(result);
  EXPECT_NE(result, live);
  ASSERT_EQ(result->UpdateFileCount(), 1);
  EXPECT_EQ(result->UpdateFile(1)->SourceFileName(), QStringLiteral("/t/only.html"));
  EXPECT_EQ(live->UpdateFileCount(), 2);
}

TEST_F(FileOutputDialog, EnablingRulesAndTheFtpValues) {
  auto live = std::make_shared<cFileOutput>();
  live->AddUpdateFile(makeEntry(QStringLiteral("/t/now.html"), QStringLiteral("now.html")));
  // Starts with the box off, the opposite of a new output, to show the dependent box being enabled
  // later.
  live->CopyAdditionalFiles = false;
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmFileOutputProperties&>(d);
    activate();
    EXPECT_FALSE(dialog.chkAlwaysCopyFiles->isEnabled());
    dialog.chkCopyAdditionalFiles->click();
    EXPECT_TRUE(dialog.chkAlwaysCopyFiles->isEnabled());
    EXPECT_FALSE(dialog.chkAlwaysCopyFiles->isChecked());

    dialog.chkUseFTPServer->click();
    EXPECT_TRUE(dialog.txtFTPServerAddress->isEnabled() && dialog.chkWEBUseProxy->isEnabled());
    // The proxy fields need both ticks, FTP and proxy; with FTP alone they stay grey.
    EXPECT_FALSE(dialog.txtWebProxyName->isEnabled());
    dialog.chkWEBUseProxy->click();
    EXPECT_TRUE(dialog.txtWebProxyName->isEnabled() && dialog.lblWebProxyPort->isEnabled());
    dialog.chkUseFTPServer->click();  // off again: the proxy box keeps its tick
    EXPECT_TRUE(dialog.chkWEBUseProxy->isChecked());
    EXPECT_FALSE(dialog.chkWEBUseProxy->isEnabled() || dialog.txtWebProxyName->isEnabled());
    // A ticked proxy without a name refuses OK even with FTP off.
    dialog.cmdOK_Click();
    ASSERT_EQ(ui->messages.size(), 1u);
    // The Information icon marks the proxy refusal; a refused FTP value would show Exclamation.
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);

    dialog.chkUseFTPServer->click();
    dialog.txtFTPServerAddress->setText(QStringLiteral("127.0.0.1"));
    // The field holds the default 21, which would otherwise stay in front of the typed digits.
    dialog.txtFTPPortNumber->clear();
    dialog.txtFTPPortNumber->setFocus();
    // Typed key by key, since the field filters input as it arrives: the letters a and x are
    // dropped and 212 remains.
    QTest::keyClicks(dialog.txtFTPPortNumber, QStringLiteral("2a1x2"));
    EXPECT_EQ(dialog.txtFTPPortNumber->text(), QStringLiteral("212"));
    dialog.txtUsername->setText(QStringLiteral("station"));
    dialog.txtPassword->setText(QStringLiteral("secret"));
    EXPECT_EQ(dialog.txtPassword->echoMode(), QLineEdit::Password);
    dialog.txtWebProxyName->setText(QStringLiteral("proxy"));
    // Passive mode is ticked by default, so one click turns it off.
    dialog.chkFTPPassiveMode->click();
    dialog.cmdOK_Click();
  });
  const auto result =
      std::dynamic_pointer_cast<cFileOutput>(outputdialogs::showOutputDialog(outputtype::FileFTP, live));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->UseFTPServer);
  EXPECT_EQ(result->FTPServerName, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(result->FTPServerPort, 212);
  EXPECT_EQ(result->FTPUsername, QStringLiteral("station"));
  EXPECT_EQ(result->FTPPassword, QStringLiteral("secret"));
  EXPECT_EQ(result->FTPUseProxy, 1);
  EXPECT_EQ(result->FTPProxyName, QStringLiteral("proxy"));
  // The proxy port was not touched, so its default of 21 is stored.
  EXPECT_EQ(result->FTPProxyPort, 21);
  EXPECT_FALSE(result->FTPPassiveMode);
  EXPECT_TRUE(result->CopyAdditionalFiles);
  EXPECT_FALSE(live->UseFTPServer);
}

}  // namespace
