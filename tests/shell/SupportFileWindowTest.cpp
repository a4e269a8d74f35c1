// The support-file window against a seeded machine: settings with secrets, play logs, the
// playout system's INI file and data files, and carts with audio.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>

#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "playout/CartStore.h"
#include "playout/PlayoutGeneralInterface.h"
#include "shell/ShellWindows.h"
#include "shell/SupportFileModel.h"
#include "shell/frmMain.h"
#include "shell/frmSupportFile.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"
#include "supportfile/ContactPerson.h"
#include "supportfile/RegistryExport.h"
#include "supportfile/SupportFileEvents.h"
#include "supportfile/SupportSettings.h"
#include "supportfile/ui/frmContactDetails.h"
#include "widgets/DialogUserInterface.h"
#include "widgets/ModalDialog.h"

namespace kestrune {
namespace {

using test::readFile;
using test::writeFile;

constexpr RegRoot HKLM = RegRoot::LocalMachine;

// Follows the messages for uploads that could not be made and lead on to the save dialog. The
// message about an invalid e-mail address comes without it, because the contact dialog follows
// that one first.
const QString kTail = QStringLiteral(
    "\n\nFor more information, please contact Kestrune Technical Support\n\nYou will now be able to save the file to "
    "your local system");
const QString kUploadQuestion = QStringLiteral(
    "Do you want to automatically upload this Support File to Kestrune?\n\nNote that you must be connected to the "
    "internet before clicking 'Yes'");

// The real generator, which also keeps what the test wants to look at afterwards, and can be told
// to answer uploads with given results instead of uploading.
class KeepingGenerator : public SupportFileGenerator {
 public:
  KeepingGenerator(QString keepAs) : keepAs_(std::move(keepAs)) {}
  int generateCalls = 0;
  QStringList givenFiles;  // what Generate was given
  QList<int> folderModes;  // of the folders of the cart archives, while they exist
  std::deque<int> uploadResults;
  int uploadCalls = 0;
  // When set, an upload is this: it gets the events to raise and gives the result.
  std::function<int(SupportFileEvents&)> onUpload;

  // The files and the modes of their folders are noted before the base call, while the cart
  // archives still exist: their private folders are gone once the run is over, so a test could not
  // look at them afterwards.
  int Generate(bool requireContactDetails) override {
    ++generateCalls;
    givenFiles = files();
    for (const QString& f : givenFiles)
      if (f.endsWith(QLatin1String(".zip"))) folderModes << test::fileMode(QFileInfo(f).absolutePath());
    const int result = SupportFileGenerator::Generate(requireContactDetails);
    if (result == kGenerated) {
      // QFile::copy refuses to overwrite, so an earlier copy has to go first. As the copy is made
      // for kGenerated alone, the existence of the kept file also tells a test whether a run got
      // to its end.
      QFile::remove(keepAs_);
      QFile::copy(GeneratedFile(), keepAs_);
    }
    return result;
  }
  // Three ways to answer, tried in this order: onUpload if set, then the real upload if no results
  // are queued, else the next queued result. A queue of 9 and 0 thus answers two calls, and a
  // third call would be a real upload. A queued result raises no events, so messages that depend
  // on events do not appear with it.
  int Upload(const QString& source, const QString& id, const QString& name, QString& reply) override {
    ++uploadCalls;
    if (onUpload) return onUpload(*events());
    if (uploadResults.empty()) return SupportFileGenerator::Upload(source, id, name, reply);
    const int result = uploadResults.front();
    uploadResults.pop_front();
    return result;
  }

 private:
  QString keepAs_;
};

// Seeds the registry, the playout folders and the cart store, then opens the window over them with
// a KeepingGenerator. Tests script the answers to message, input and file boxes beforehand,
// because clicking Make File returns only when the whole run is over. Most then call expectIdle to
// see that the run left nothing behind.
class SupportFileWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the window is made, as its default dates are taken from the clock: with
    // 14 March fixed, the range is 13 to 14 March.
    Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    Registry& r = Registry::instance();
    r.setDword(HKLM, QStringLiteral("SOFTWARE\\Kestrune"), QStringLiteral("CodePage"), 1252);
    r.setString(HKLM, QStringLiteral("SOFTWARE\\Kestrune"), QStringLiteral("OutputTwitterAppAuthRef"),
                QStringLiteral("twitter-ref-secret"));
    const QString web = QStringLiteral("SOFTWARE\\Kestrune\\Olvane KIV v4\\Profiles\\Profile1\\Service1\\Web");
    // This password is stored scrambled and the next one in plain text, so the export is tried
    // with both forms. The scrambled form must not appear in the support file either.
    r.setString(HKLM, web, QStringLiteral("FTPPassword1"), GeneralTools::ScrambleText(QStringLiteral("ftp-secret")));
    r.setString(HKLM, web, QStringLiteral("CastServerPassword1"), QStringLiteral("cast-secret"));
    r.setDword(HKLM, web, QStringLiteral("FTPPassiveMode1"), 1);
    r.setString(HKLM, supportsettings::registryKey(), QStringLiteral("CustomerName"), QStringLiteral("Radio Test"));
    ContactPerson contact;
    contact.name = QStringLiteral("Sam Engineer");
    contact.emailAddress = QStringLiteral("sam@example.org");
    // With complete contact details on record, a run does not stop to ask for them. The test of
    // missing details overwrites this record with an empty one.
    ASSERT_TRUE(contact.save());

    const QString logs = general_.FileLocation(PlayoutGeneralInterface::kMessageLogFolder);
    // The log of 12 March lies one day before the default start date. It is there to be left out,
    // while the other two must be in the file.
    for (const char* day : {"20260312", "20260313", "20260314"})
      put(joinPath(logs, QStringLiteral("PlayLog-%1.log").arg(QLatin1String(day))), QByteArray("log of ") + day);
    put(joinPath(root_.path(), QStringLiteral("OLVANE.INI")), "[Olvane]\r\nStation=Radio Test\r\n");
    put(joinPath(general_.FileLocation(PlayoutGeneralInterface::kDataFolder), QStringLiteral("Settings.dat")), "data");

    audioFolder_ = general_.FileLocation(PlayoutGeneralInterface::kAudioFolder);
    put(joinPath(audioFolder_, QStringLiteral("song.mp3")), QByteArray(40000, 's'));
    // A decoy: the archive made for a cart with song.mp3 is called song.zip too. If it were
    // written beside the audio, this file would be overwritten, and the test would see its content
    // or time change.
    put(joinPath(audioFolder_, QStringLiteral("song.zip")), "someone else's archive");
    put(joinPath(audioFolder_, QStringLiteral("jingle.mp3")), "jingle");
    addCart(QStringLiteral("123"), QStringLiteral("Song Title"), 180, QStringLiteral("song.mp3"));
    // No audio file and a length of -1: the cart exists in the store but counts as empty, which is
    // a different refusal from a number that is not in the store at all.
    addCart(QStringLiteral("7"), QStringLiteral("Silence"), -1, {});
    addCart(QStringLiteral("55"), QStringLiteral("Jingle"), 5, QStringLiteral("jingle.mp3"));
    addCart(QStringLiteral("S1"), QStringLiteral("Sweeper one"), 3, QStringLiteral("song.mp3"));
    addCart(QStringLiteral("S2"), QStringLiteral("Sweeper two"), 3, QStringLiteral("song.mp3"));
    // Taken after the file is written, so that a later rewrite with the very same content can
    // still be noticed by its time.
    songZipModified_ = QFileInfo(joinPath(audioFolder_, QStringLiteral("song.zip"))).lastModified();

    auto generator = std::make_unique<KeepingGenerator>(kept());
    // The pointer is taken before the move, since the unique_ptr is empty afterwards. The window
    // owns the generator from then on, so generator_ is valid only while window_ lives.
    generator_ = generator.get();
    window_ = std::make_unique<frmSupportFile>(nullptr, std::move(generator), &general_, &store_);
    window_->show();
    window_->activateWindow();
    (void)QTest::qWaitForWindowActive(window_.get());
  }
  void TearDown() override {
    // The window goes first, while the clock is still fixed and the general interface and cart
    // store it was given pointers to still exist.
    window_.reset();
    Clock::release();
  }

  void put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, content);
  }
  // The ASSERT in here leaves just this helper. When a cart cannot be stored the failure is
  // recorded, but the caller carries on with the next line.
  void addCart(const QString& number, const QString& title, float length, const QString& audio) {
    PlayoutCart cart;
    cart.number = number;
    cart.itemTitle = title;
    cart.totalLength = length;
    if (!audio.isEmpty()) cart.audioFileName = joinPath(audioFolder_, audio);
    ASSERT_TRUE(store_.store(cart));
  }
  // Today's play log, 3 MiB that do not compress: the file takes long enough to make that the
  // window's own events run many times meanwhile.
  void putSlowPlayLog() {
    QByteArray noise(3 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes in each run, and bounded(256) gives 0 to 255, so every
    // byte value can occur. The file replaces the short log that SetUp wrote for the same day, and
    // must be in place before Make File is clicked.
    QRandomGenerator random(11);
    for (char& b : noise) b = char(random.bounded(256));
    put(joinPath(general_.FileLocation(PlayoutGeneralInterface::kMessageLogFolder),
                 QStringLiteral("PlayLog-20260314.log")),
        noise);
  }
  QString kept() const { return joinPath(root_.path(), QStringLiteral("kept.zip")); }
  SupportFileModel& model() { return window_->model(); }

  // Ticks the carts box and adds the carts through the input box.
  void addCarts(ScriptedUserInterface& ui, const QStringList& numbers) {
    // A click toggles the box, so it is made only when the box is clear. Otherwise a second call
    // would switch the carts off again.
    if (!window_->chkSendCart->isChecked()) window_->chkSendCart->click();
    for (const QString& n : numbers) {
      // The answer is queued before the click, because the input box is asked for and answered
      // while the click is being handled.
      ui.inputAnswers.push_back(InputAnswer{false, n});
      QTest::mouseClick(window_->cmdAddCart, Qt::LeftButton);
    }
  }
  // The support ID is typed key by key, so that the box filters it as it would for a user: 4x2
  // arrives as 42. An empty ID types nothing and leaves the cleared box empty.
  void fillIn(const QString& supportId, const QString& reason = QStringLiteral("Audio drops at ten")) {
    window_->txtSupportID->clear();
    QTest::keyClicks(window_->txtSupportID, supportId);
    window_->txtReason->setPlainText(reason);
  }
  QStringList messageTexts(const ScriptedUserInterface& ui) const {
    QStringList texts;
    for (const auto& m : ui.messages) texts << m.text;
    return texts;
  }
  // Checks that a run, or an attempt that was refused, put everything back: controls enabled,
  // status panel hidden, temporary files removed. It is called after the click has returned. It
  // looks at the state of the controls and not at whether the window is open, so it can be used
  // before a delayed close.
  void expectIdle() {
    EXPECT_FALSE(model().busy());
    const SupportFileControls& c = model().controls();
    EXPECT_TRUE(c.makeFileEnabled);
    EXPECT_TRUE(c.editPersonEnabled);
    EXPECT_TRUE(window_->txtReason->isEnabled());
    EXPECT_TRUE(window_->fraInformation->isEnabled());
    EXPECT_FALSE(window_->pnlStatus->isVisible());
    // These two are compared with their tick boxes and not with true. A run that simply enabled
    // everything at its end would wrongly enable the cart list while the carts box is clear.
    EXPECT_EQ(window_->dtpStartDate->isEnabled(), window_->chkLogFiles->isChecked());
    EXPECT_EQ(window_->listCarts->isEnabled(), window_->chkSendCart->isChecked());
    // Qt keeps override cursors on a stack, so a null pointer here means that each one set during
    // the run was taken off again, including on the paths that end early.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Nothing the window made in the temporary folder is left (a test's FTP server has its own).
    EXPECT_EQ(temp_.entries().filter(QRegularExpression(QStringLiteral("^kestrune-"))), QStringList());
  }

  // The order matters: the machine root and the temporary folder are made before the members that
  // work inside them, and are destroyed after them. The window, which points to general_ and
  // store_, is declared last.
  test::ScopedMachineRoot root_;
  test::ScopedTempFolder temp_;
  PlayoutGeneralInterface general_;
  CartStore store_;
  QString audioFolder_;
  QDateTime songZipModified_;
  KeepingGenerator* generator_ = nullptr;
  std::unique_ptr<frmSupportFile> window_;
};

TEST_F(SupportFileWindow, OpensWithItsDefaults) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Create Kestrune Support File"));
  EXPECT_EQ(window_->txtReason->toPlainText(), SupportFileModel::reasonPlaceholder());
  EXPECT_EQ(window_->dtpStartDate->date(), QDate(2026, 3, 13));
  EXPECT_EQ(window_->dtpEndDate->date(), QDate(2026, 3, 14));
  EXPECT_TRUE(window_->chkLogFiles->isChecked());
  EXPECT_TRUE(window_->chkSoundrack->isChecked());
  EXPECT_FALSE(window_->chkSendCart->isChecked());
  EXPECT_FALSE(window_->listCarts->isEnabled());
  EXPECT_FALSE(window_->cmdAddCart->isEnabled());
  // The casts give the list a single element type. Without them the check boxes and the button
  // have different pointer types and the loop does not compile.
  for (QWidget* w : {static_cast<QWidget*>(window_->chkSendDirectory), static_cast<QWidget*>(window_->chkSendLog),
                     static_cast<QWidget*>(window_->cmdSelectStationDatabase)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(window_->pnlStatus->isVisible());
  EXPECT_TRUE(window_->cmdMakeFile->isDefault());
  EXPECT_EQ(generator_->CfgFileSection, QStringLiteral("Olvanev4"));

  // Without a cart store nothing of carts can be chosen.
  frmSupportFile bare(nullptr, nullptr, &general_, nullptr);
  EXPECT_FALSE(bare.chkSoundrack->isChecked());
  EXPECT_FALSE(bare.chkSoundrack->isEnabled());
  EXPECT_FALSE(bare.chkSendCart->isEnabled());
}

TEST_F(SupportFileWindow, ReasonBoxSelectsThePlaceholderAndTakesEnter) {
  // A text edit receives mouse events through its viewport, so a click sent to the edit itself
  // would not act like a user's click.
  QTest::mouseClick(window_->txtReason->viewport(), Qt::LeftButton);
  // Lets queued events run before the selection is checked, so that a selection made after the
  // click has been handled is seen as well.
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->txtReason->textCursor().selectedText(), SupportFileModel::reasonPlaceholder());
  EXPECT_FALSE(window_->cmdMakeFile->isDefault());  // Enter starts a new line here
  QTest::keyClicks(window_->txtReason, QStringLiteral("Dropouts"));
  QTest::keyClick(window_->txtReason, Qt::Key_Return);
  // Typing replaced the selected placeholder, so the model holds the new text alone. The line
  // break at its end shows that Enter went into the box and did not start a run.
  EXPECT_EQ(model().controls().reason, QStringLiteral("Dropouts\n"));
  window_->txtSupportID->setFocus();
  EXPECT_TRUE(window_->cmdMakeFile->isDefault());
}

// The order of the checks shows in the overlap of the cases. The first three have both a bad
// reason and an empty cart list, yet the reason is what they report. The fourth has no carts and
// no support ID, and reports the carts. The placeholder is also found inside other text and in
// another case.
TEST_F(SupportFileWindow, ChecksComeInOrderAndLeaveTheWindowAsItWas) {
  const QString reasonMessage = QStringLiteral("You must give a reason for this sending this Support File");
  const QString cartMessage = QStringLiteral(
      "You must add at least one cart that you want to send, or de-select the 'Include Audio...' option");
  const QString idQuestion = QStringLiteral(
      "You should enter a Support ID from Kestrune Technical Support before you create this Support File.\nIf you do "
      "not have one, you should email support@kestrune.com and you will receive a code by automated reply.\n\nDo you "
      "want to continue?");
  struct Case {
    const char* what;
    QString reason;
    bool carts;
    QString message;
    int style;
    QWidget* focus;
  };
  const std::vector<Case> cases{
      {"placeholder", SupportFileModel::reasonPlaceholder(), true, reasonMessage, mb::Exclamation, window_->txtReason},
      {"placeholder inside, other case",
       QStringLiteral("See <enter the REASON you are sending this file to kestrune>!"), true, reasonMessage,
       mb::Exclamation, window_->txtReason},
      {"blank reason", QStringLiteral("  \n "), true, reasonMessage, mb::Exclamation, window_->txtReason},
      {"no carts", QStringLiteral("Audio drops"), true, cartMessage, mb::Exclamation, window_->cmdAddCart},
      {"no support ID", QStringLiteral("Audio drops"), false, idQuestion, mb::YesNo | mb::Question | mb::DefaultButton2,
       window_->txtSupportID},
  };
  for (const Case& c : cases) {
    ScopedScriptedUserInterface ui;
    // No declines the question about the support ID, so that case ends there too. One message per
    // case shows that the first failed check stops the rest.
    ui->messageAnswers = {mb::No};
    window_->txtReason->setPlainText(c.reason);
    if (window_->chkSendCart->isChecked() != c.carts) window_->chkSendCart->click();
    // Puts the focus on the button first, so that the later check proves the window moved it to
    // the field at fault, and not that it was still there from the case before.
    window_->cmdMakeFile->setFocus();
    QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 1u) << c.what;
    EXPECT_EQ(ui->messages[0].text, c.message) << c.what;
    EXPECT_EQ(ui->messages[0].style, c.style) << c.what;
    EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.what;
    EXPECT_EQ(window_->txtReason->toPlainText(), c.reason) << c.what;
    EXPECT_EQ(generator_->generateCalls, 0) << c.what;
    expectIdle();
  }
}

TEST_F(SupportFileWindow, AddingAndRemovingCarts) {
  ScopedScriptedUserInterface ui;
  window_->chkSendCart->click();
  EXPECT_TRUE(window_->listCarts->isEnabled());
  EXPECT_FALSE(window_->cmdRemoveCart->isEnabled());
  struct Case {
    const char* typed;
    QString message;  // "" when added
  };
  // The rows build on one another, as they share one list. 0123 is refused because numbers are
  // compared by value and 123 is already in. S1 and S2 would both have the value 0, so comparing
  // them that way would refuse S2. The row with S1 again shows that equal letters are still
  // caught.
  const std::vector<Case> cases{
      {"12-3", QStringLiteral("You must enter a valid Cart to include in the Support File")},
      {"123", {}},
      {"0123", QStringLiteral("Cart 0123 is already added to the list")},
      {"7", QStringLiteral("Cart 7 is empty so it cannot be included in the Support File")},
      {"999", QStringLiteral("Cart 999 could not be read from the Soundrack")},
      {"S1", {}},
      {"S2", {}},  // letters are compared as they stand, not as the number 0
      {"S1", QStringLiteral("Cart S1 is already added to the list")},
  };
  for (const Case& c : cases) {
    // Messages pile up in the scripted interface, so they are cleared for each row. Otherwise the
    // refusal from an earlier row would be compared with this one.
    ui->messages.clear();
    ui->inputAnswers.push_back(InputAnswer{false, QLatin1String(c.typed)});
    QTest::mouseClick(window_->cmdAddCart, Qt::LeftButton);
    EXPECT_EQ(messageTexts(*ui), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.typed;
    if (!c.message.isEmpty()) {
      EXPECT_EQ(ui->messages[0].style, mb::Exclamation) << c.typed;
    }
  }
  ASSERT_FALSE(ui->inputs.empty());
  EXPECT_EQ(ui->inputs[0].prompt, QStringLiteral("Enter the Cart number that you want to include in the Support File"));
  EXPECT_EQ(ui->inputs[0].title, QStringLiteral("Add Cart"));
  EXPECT_EQ(ui->inputs[0].maxLength, 10);
  const QStringList listed{QStringLiteral("123-Song Title"), QStringLiteral("S1-Sweeper one"),
                           QStringLiteral("S2-Sweeper two")};
  EXPECT_EQ(model().controls().carts, listed);
  EXPECT_EQ(window_->listCarts->currentRow(), 2);  // the one added last
  EXPECT_TRUE(window_->cmdRemoveCart->isEnabled());

  // Removing the last entry selects the new last one; removing the only one leaves none selected.
  QTest::mouseClick(window_->cmdRemoveCart, Qt::LeftButton);
  // Three entries were listed and row 2 is gone, so row 1 is selected. Next row 0 is removed from
  // the two that are left, and S1 moves up into row 0 and is selected there.
  EXPECT_EQ(window_->listCarts->currentRow(), 1);
  window_->listCarts->setCurrentRow(0);
  QTest::mouseClick(window_->cmdRemoveCart, Qt::LeftButton);
  EXPECT_EQ(model().controls().carts, QStringList{QStringLiteral("S1-Sweeper one")});
  EXPECT_EQ(window_->listCarts->currentRow(), 0);
  QTest::mouseClick(window_->cmdRemoveCart, Qt::LeftButton);
  EXPECT_EQ(window_->listCarts->count(), 0);
  // With the list empty the model has to say -1. The Remove button depends on a selection, and a
  // leftover 0 would point at an entry that no longer exists.
  EXPECT_EQ(model().controls().selectedCart, -1);
  EXPECT_FALSE(window_->cmdRemoveCart->isEnabled());

  // Cancelling the input box adds nothing and says nothing.
  ui->messages.clear();
  // The answer carries a valid number together with the cancel flag. Cart 123 was removed above
  // and could be added again, so an empty list shows that the flag was obeyed and the text
  // ignored.
  ui->inputAnswers.push_back(InputAnswer{true, QStringLiteral("123")});
  QTest::mouseClick(window_->cmdAddCart, Qt::LeftButton);
  EXPECT_EQ(window_->listCarts->count(), 0);
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(SupportFileWindow, MakeFileSavesTheRedactedSettingsLogsPlayoutFilesAndCarts) {
  ScopedScriptedUserInterface ui;
  addCarts(*ui, {QStringLiteral("123")});
  fillIn(QStringLiteral("4x2"));  // the box keeps the digits only
  EXPECT_EQ(window_->txtSupportID->text(), QStringLiteral("42"));
  const QString saved = joinPath(root_.path(), QStringLiteral("My Support File.zip"));
  // In the order they are asked: No to the upload, then Ok to the notice of the save. The save
  // dialog between them takes its path from fileAnswers.
  ui->messageAnswers = {mb::No, mb::Ok};
  ui->fileAnswers = {saved};
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);

  EXPECT_EQ(
      messageTexts(*ui),
      (QStringList{kUploadQuestion, QStringLiteral("Your Support File has been successfully saved to ") + saved}));
  EXPECT_EQ(ui->messages[0].style, mb::YesNo | mb::Question);
  EXPECT_EQ(ui->messages[1].style, mb::Information);
  ASSERT_EQ(ui->files.size(), 1u);
  EXPECT_TRUE(ui->files[0].save);
  // The file the user gets is the generated one, byte for byte. The checks below on the saved file
  // therefore hold for the generated file as well.
  EXPECT_EQ(readFile(saved), readFile(kept()));

  const QStringList entries = test::zipEntries(saved);
  for (const char* entry :
       {"Registry/HKEY_LOCAL_MACHINE-SOFTWARE-Kestrune.reg", "Files/PlayLog-20260313.log", "Files/PlayLog-20260314.log",
        "Files/OLVANE.INI", "Files/Settings.dat", "Files/Carts.sqlite", "Files/song.zip", "Reason.txt", "Support.ini"})
    EXPECT_TRUE(entries.contains(QLatin1String(entry))) << entry << " in " << entries.join(' ').toStdString();
  EXPECT_FALSE(entries.contains(QStringLiteral("Files/PlayLog-20260312.log")));

  const QByteArray exported =
      test::zipEntry(saved, QStringLiteral("Registry/HKEY_LOCAL_MACHINE-SOFTWARE-Kestrune.reg"));
  // A setting that must survive: its name starts with FTPPass just like FTPPassword1, but it is no
  // password. Removing values by too short a part of the name would lose it.
  EXPECT_TRUE(exported.contains("\"FTPPassiveMode1\"=dword:00000001"));
  EXPECT_TRUE(exported.contains("\"CastServerPassword1\"=\"(removed)\""));
  EXPECT_TRUE(exported.contains("\"OutputTwitterAppAuthRef\"=\"(removed)\""));
  // Each secret is looked for twice. The raw bytes show it where an entry is stored as it is, and
  // the unpacked export shows it where compression would hide it from the first search.
  for (const QString& secret : {QStringLiteral("twitter-ref-secret"), QStringLiteral("cast-secret"),
                                GeneralTools::ScrambleText(QStringLiteral("ftp-secret"))})
    EXPECT_FALSE(readFile(saved).contains(secret.toUtf8()) || exported.contains(secret.toUtf8()))
        << secret.toStdString();

  const QString ini = QString::fromUtf8(test::zipEntry(saved, QStringLiteral("Support.ini")));
  EXPECT_TRUE(ini.contains(QStringLiteral("[Olvanev4]\r\n")));
  EXPECT_TRUE(ini.contains(QStringLiteral("SupportReference=[KZN42]\r\n")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Title=OlvaneKIV v4.0.0 Support File for Radio Test\r\n")));
  EXPECT_EQ(test::zipEntry(saved, QStringLiteral("Reason.txt")), QByteArray("Audio drops at ten"));

  // The cart's archive holds its audio; it was made in a private folder, and beside the audio
  // nothing was written or removed.
  const QString cartArchive = joinPath(root_.path(), QStringLiteral("cart.zip"));
  // The listing helper works on a path, so the inner archive is first written out as a file of its
  // own. It goes to the root and not beside the audio, whose folder is listed below.
  writeFile(cartArchive, test::zipEntry(saved, QStringLiteral("Files/song.zip")));
  EXPECT_EQ(test::zipEntries(cartArchive), (QStringList{QStringLiteral("song.mp3"), QStringLiteral("Cart.xml")}));
  // One cart was chosen, so one folder was noted. Octal 0700 means that its owner alone can enter
  // it, which matters because the archive lies there until the run ends.
  EXPECT_EQ(generator_->folderModes, QList<int>{0700});
  EXPECT_EQ(readFile(joinPath(audioFolder_, QStringLiteral("song.zip"))), QByteArray("someone else's archive"));
  EXPECT_EQ(QFileInfo(joinPath(audioFolder_, QStringLiteral("song.zip"))).lastModified(), songZipModified_);
  EXPECT_EQ(QDir(audioFolder_).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("jingle.mp3"), QStringLiteral("song.mp3"), QStringLiteral("song.zip")}));
  expectIdle();
}

// Neither onUpload nor a queued result is set, so the real upload runs and finds no address in the
// registry. The user must not lose the file over that: the message is followed by the save dialog.
TEST_F(SupportFileWindow, WithoutDestinationTheUploadCannotBeMadeAndTheFileIsSaved) {
  ScopedScriptedUserInterface ui;
  fillIn(QString());
  const QString saved = joinPath(root_.path(), QStringLiteral("support.zip"));
  ui->messageAnswers = {mb::Yes, mb::Yes, mb::Ok, mb::Ok};  // no support ID: go on; upload: yes
  ui->fileAnswers = {saved};
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  // The first text is the question about the missing support ID, so the upload question comes
  // second and the upload message third.
  const QStringList texts = messageTexts(*ui);
  ASSERT_EQ(texts.size(), 4);
  EXPECT_EQ(texts[1], kUploadQuestion);
  EXPECT_EQ(texts[2], QStringLiteral("You can not upload a support file because the information could not be read to "
                                     "determine where to upload the Support File to.") +
                          kTail);
  EXPECT_EQ(ui->messages[2].style, mb::Exclamation);
  EXPECT_EQ(texts[3], QStringLiteral("Your Support File has been successfully saved to ") + saved);
  EXPECT_TRUE(test::zipIntact(saved));
  // Without an ID the value stays empty, with no brackets or prefix as in [KZN42]. The line breaks
  // on both sides make sure that the whole line is matched and not the start of a longer value.
  EXPECT_TRUE(test::zipEntry(saved, QStringLiteral("Support.ini")).contains("\r\nSupportReference=\r\n"));
  expectIdle();
}

TEST_F(SupportFileWindow, UploadToTheConfiguredFtpFolderArrivesByteIdentical) {
  test::FtpTestServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  const QString key = supportsettings::registryKey();
  Registry& r = Registry::instance();
  // Written when the window is already open, so the upload has to read its destination at the time
  // of the run. The password is stored scrambled, while the server expects the plain one.
  r.setString(HKLM, key, QStringLiteral("UploadAddress"), QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port()));
  r.setString(HKLM, key, QStringLiteral("UploadUserName"), server.user());
  r.setString(HKLM, key, QStringLiteral("UploadPassword"), GeneralTools::ScrambleText(server.password()));

  ScopedScriptedUserInterface ui;
  addCarts(*ui, {QStringLiteral("123")});
  fillIn(QStringLiteral("42"));
  ui->messageAnswers = {mb::Yes, mb::Ok};
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  EXPECT_EQ(messageTexts(*ui),
            (QStringList{kUploadQuestion, QStringLiteral("Your Support File has been successfully sent to Kestrune")}));
  EXPECT_TRUE(ui->files.empty());  // sent, so not saved
  const QStringList arrived = QDir(server.localPath(server.folder())).entryList(QDir::Files);
  ASSERT_EQ(arrived.size(), 1) << arrived.join(' ').toStdString();
  EXPECT_TRUE(arrived[0].endsWith(QStringLiteral(".zip")));
  // The name on the server is not known beforehand, so the one file found there is compared with
  // the copy kept by the generator. Equal hashes show that the transfer changed no byte, and a
  // failure prints two short hashes instead of two archives.
  EXPECT_EQ(test::sha1Hex(readFile(server.localPath(server.folder() + arrived[0]))), test::sha1Hex(readFile(kept())));
  // The uploaded file carries no secret either.
  EXPECT_FALSE(readFile(kept()).contains("cast-secret"));
  expectIdle();
}

TEST_F(SupportFileWindow, EachUploadResultLeadsToItsMessageAndLocalSave) {
  struct Case {
    const char* what;
    std::vector<int> results;
    std::vector<bool> contactDialog;  // OK (true) or Cancel for each time it shows
    QStringList messages;             // after the upload question
    bool saved;
  };
  const QString invalidEmail =
      QStringLiteral("You must enter a valid email address to send the support file to Kestrune");
  // For the row with 9 and 0, the first upload reports the bad address, OK in the contact dialog
  // starts a second upload, and its 0 ends the run without a save. Cancel in that dialog leads to
  // the save dialog instead. Result 42 has no message of its own but still offers the save. The
  // row for 0 expects no success notice, since queued results raise no events.
  const std::vector<Case> cases{
      {"sent", {0}, {}, {}, false},
      {"no connection",
       {1},
       {},
       {QStringLiteral("You can not upload a support file because a connection to the "
                       "Internet could not be found.") +
        kTail},
       true},
      {"cancelled", {5}, {}, {}, false},
      {"no destination",
       {6},
       {},
       {QStringLiteral("You can not upload a support file because the information could not "
                       "be read to determine where to upload the Support File to.") +
        kTail},
       true},
      {"invalid e-mail, dialog cancelled", {9}, {false}, {invalidEmail}, true},
      {"invalid e-mail, then sent", {9, 0}, {true}, {invalidEmail}, false},
      {"e-mail blocked",
       {13},
       {false},
       {QStringLiteral("You can not upload a support file because your email address has been blocked.") + kTail},
       true},
      {"customer blocked",
       {14},
       {},
       {QStringLiteral("You can not upload a support file because your KZNUID has been blocked.") + kTail},
       true},
      {"unknown result", {42}, {}, {}, true},
  };
  for (const Case& c : cases) {
    ScopedScriptedUserInterface ui;
    std::vector<bool> dialogAnswers = c.contactDialog;
    size_t dialogsShown = 0;
    // Dialogs are answered by their position in the list. One that comes unexpectedly is cancelled
    // instead of blocking the test, and then shows up in the count that is compared below.
    ScopedModalScript script([&](QDialog& d) {
      const bool ok = dialogsShown < dialogAnswers.size() && dialogAnswers[dialogsShown];
      ++dialogsShown;
      QTest::mouseClick(d.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel")),
                        Qt::LeftButton);
    });
    // Results and counter are set anew for each row, because all rows use the same window and
    // generator.
    generator_->uploadResults.assign(c.results.begin(), c.results.end());
    generator_->uploadCalls = 0;
    fillIn(QStringLiteral("42"));
    ui->messageAnswers = {mb::Yes, mb::Ok};
    QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
    const QStringList texts = messageTexts(*ui);
    // The first text is the upload question, which each row gets, so the comparison starts at the
    // second one.
    EXPECT_EQ(texts.mid(1), c.messages) << c.what;
    EXPECT_EQ(generator_->uploadCalls, int(c.results.size())) << c.what;
    EXPECT_EQ(dialogsShown, c.contactDialog.size()) << c.what;
    // No path is queued for the save dialog, so what counts is whether it was asked for. For the
    // same reason no notice of a finished save is among the expected messages.
    EXPECT_EQ(ui->files.size(), c.saved ? 1u : 0u) << c.what;
    expectIdle();
  }
}

TEST_F(SupportFileWindow, MissingContactDetailsAreAskedForAndCancellingMakesNothing) {
  ContactPerson nobody;
  ASSERT_TRUE(nobody.save());
  // The generator keeps the details it loaded when the window was made. Without this call it would
  // still have the engineer's details and would not ask.
  generator_->ContactDetails().load();
  // Cancel is tried first, while the details are still missing. With OK in the first round, the
  // second could start with the details filled in.
  for (const bool ok : {false, true}) {
    ScopedScriptedUserInterface ui;
    ui->messageAnswers = {mb::No};
    ScopedModalScript script([ok](QDialog& d) {
      // The cast is not checked at run time. It holds because message and file boxes are answered
      // by the scripted interface, which leaves the contact dialog as the modal dialog this run
      // can show.
      auto& dialog = static_cast<frmContactDetails&>(d);
      dialog.txtName->setText(QStringLiteral("Sam Engineer"));
      dialog.txtEmail->setText(QStringLiteral("sam@example.org"));
      QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel")),
                        Qt::LeftButton);
    });
    fillIn(QStringLiteral("42"));
    QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
    // Cancelled: no upload offer and nothing saved; confirmed: the file is made and offered.
    EXPECT_EQ(messageTexts(*ui), ok ? QStringList{kUploadQuestion} : QStringList()) << ok;
    EXPECT_EQ(ui->files.size(), ok ? 1u : 0u) << ok;
    expectIdle();
  }
}

TEST_F(SupportFileWindow, StopDuringCreationAndNoCloseWhileBusy) {
  putSlowPlayLog();
  ScopedScriptedUserInterface ui;
  fillIn(QStringLiteral("42"));
  ui->messageAnswers = {mb::Ok};
  bool acted = false;
  bool visibleAfterClose = false;
  // A timer plays the user, because the click on Make File does not return before the run ends.
  // Its ticks arrive when the run lets events through, so whatever it does happens in the middle
  // of the run.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    // Acts once, and not before the status says that the file is being made. Earlier the Stop
    // button would have no run to stop, and a second pass would add another refusal message.
    if (acted || window_->lblStatus->text() != QStringLiteral("Creating...")) return;
    acted = true;
    QTest::keyClick(window_.get(), Qt::Key_Escape);  // the user's own close is refused
    QTest::mouseClick(window_->cmdStop, Qt::LeftButton);
    EXPECT_EQ(window_->lblStatus->text(), QStringLiteral("Stopping..."));
    EXPECT_FALSE(window_->cmdStop->isEnabled());
    window_->close();  // the program's own close waits for the end of the run
    visibleAfterClose = window_->isVisible();
  });
  user.start(0);
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  user.stop();
  // If the timer never saw the status, the run was not interrupted and the checks below would say
  // nothing, so the test ends here.
  ASSERT_TRUE(acted);
  EXPECT_TRUE(visibleAfterClose);
  // A single message: Escape was refused with it, while the program's own close and the stop said
  // nothing. No upload question follows either, as a stopped run has no file to offer.
  EXPECT_EQ(
      messageTexts(*ui),
      QStringList{QStringLiteral("You cannot close this window while a support file is being generated/uploaded")});
  EXPECT_EQ(ui->messages[0].style, mb::Exclamation);
  EXPECT_TRUE(model().stopRequested());
  EXPECT_TRUE(ui->files.empty());
  expectIdle();
  // The close asked for during the run is carried out after it, possibly in a later turn of the
  // event loop, so it is waited for and not checked at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, test::kPatienceMs));
}

// The system closes the program during a run: the run is stopped at its next step, the window
// closes once the run has ended, and only then does the program unload, never inside the run's
// own pumping of events. Nothing asked after the signal waits for a person: here the notice of
// an upload that had just ended when the signal was seen.
TEST_F(SupportFileWindow, AShutdownDuringARunStopsItAndTheProgramUnloadsOnlyAfterIt) {
  putSlowPlayLog();
  enum class Phase { Creating, Sending };
  for (Phase phase : {Phase::Creating, Phase::Sending}) {
    SCOPED_TRACE(phase == Phase::Creating ? "creating" : "sending");
    // The first round ends with the window closed, so it is shown again for the second. The main
    // window is made anew, because an unloaded one cannot show a second unload.
    window_->show();
    auto main = std::make_unique<frmMain>();
    main->show();
    ScopedScriptedUserInterface ui;
    ui->messageAnswers = {mb::Yes};  // the upload offer, made before the signal
    fillIn(QStringLiteral("42"));
    bool signalled = false, unloadedDuringRun = false;
    auto look = [&] {
      // The mistake to catch lasts for a moment only: the program unloaded while the run is still
      // going on. So this is called at many points, from the timer and around the upload events,
      // and remembers what it saw.
      if (model().busy() && main->isUnloaded()) unloadedDuringRun = true;
    };
    auto shutdown = [&] {
      signalled = true;
      main->closeForShutdown(15);
      look();
    };
    QTimer watch;  // its ticks come from the run's own pumping, as a signal would
    QObject::connect(&watch, &QTimer::timeout, [&] {
      look();
      if (phase == Phase::Creating && !signalled && window_->lblStatus->text() == QStringLiteral("Creating..."))
        shutdown();
    });
    watch.start(0);
    // Stands for a transfer that ends just as the signal arrives. The shutdown is queued and runs
    // when a progress event lets events through. The cancel flag is left unread on purpose, so the
    // upload still ends as a success and its notice would come after the signal.
    generator_->onUpload = [&](SupportFileEvents& events) {
      events.UploadStarted();
      QTimer::singleShot(0, shutdown);  // seen at the last progress event, as the transfer ends
      bool cancel = false;
      for (int i = 0; i < 5; ++i) events.UploadProgress(100, cancel);
      look();
      events.UploadFinished();
      look();
      return SupportFileGenerator::kUploaded;
    };
    QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
    watch.stop();
    // The function refers to local variables of this round, so it must be gone before they are.
    generator_->onUpload = nullptr;
    ASSERT_TRUE(signalled);
    EXPECT_FALSE(unloadedDuringRun) << "the program unloaded under the running support file";
    EXPECT_TRUE(model().stopRequested());
    // While creating, the run stops before the upload is offered, so the queued Yes stays unused.
    // While sending, the question came before the signal, and the notice of success must not
    // follow it.
    EXPECT_EQ(messageTexts(*ui), phase == Phase::Sending ? QStringList{kUploadQuestion} : QStringList());
    EXPECT_EQ(generator_->uploadCalls, phase == Phase::Sending ? 1 : 0);
    generator_->uploadCalls = 0;
    expectIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, 5000)) << "the window stayed open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->isUnloaded(); }, 5000)) << "the program did not unload";
  }
}

// The system closes the program while the upload question is up, in the real box: nobody
// answered it, so it is a No. Nothing is uploaded, and nothing more waits for a person.
TEST_F(SupportFileWindow, ASystemCloseAnswersTheUploadQuestionNo) {
  auto main = std::make_unique<frmMain>();
  main->show();
  // The real message boxes are needed here, since a scripted answer would be given before a close
  // could arrive. The previous interface is kept and put back below, or later tests would open
  // real boxes.
  std::unique_ptr<UserInterface> previous = UserInterface::install(std::make_unique<DialogUserInterface>());
  QStringList shown;
  {
    ScopedModalScript script([&](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      // A message box is noted by its text and another dialog by its title, so a save dialog or
      // contact dialog that should not appear would be named in the failure.
      shown << (box ? box->text() : d.windowTitle());
      // No button is pressed here. The box has to be ended by the shutdown itself, and the run
      // must take that as a No.
      if (box && box->text() == kUploadQuestion) main->closeForShutdown(15);
    });
    fillIn(QStringLiteral("42"));
    QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  }
  UserInterface::install(std::move(previous));
  // Just the question was shown. A No normally leads to the save dialog, but after the shutdown
  // that would wait for someone who is not there.
  EXPECT_EQ(shown, QStringList{kUploadQuestion});
  EXPECT_EQ(generator_->uploadCalls, 0) << "the close started an upload";
  expectIdle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return main->isUnloaded(); }, 5000)) << "the program did not unload";
}

// A Stop belongs to its own run: the next Make File goes to the end.
TEST_F(SupportFileWindow, AMakeFileAfterAStoppedOneIsNotCancelled) {
  putSlowPlayLog();
  ScopedScriptedUserInterface ui;
  ui->messageAnswers = {mb::No};  // the second run's upload offer: no upload (and no place to save)
  fillIn(QStringLiteral("42"));
  bool stopped = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (stopped || window_->lblStatus->text() != QStringLiteral("Creating...")) return;
    stopped = true;
    QTest::mouseClick(window_->cmdStop, Qt::LeftButton);
  });
  user.start(0);
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  // The timer is stopped before the second click, and the flag stays set, so nothing but a
  // leftover from the first run could stop the second.
  user.stop();
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(QFile::exists(kept())) << "the stopped run made a file";
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  // Both runs got as far as Generate. The first was therefore stopped inside it and not turned
  // away by a check before it.
  EXPECT_EQ(generator_->generateCalls, 2);
  EXPECT_TRUE(QFile::exists(kept())) << "the second run was cancelled too";
  EXPECT_EQ(messageTexts(*ui), QStringList{kUploadQuestion});
  expectIdle();
}

TEST_F(SupportFileWindow, CartThatCannotBeArchivedStopsBeforeAnythingIsMade) {
  ScopedScriptedUserInterface ui;
  addCarts(*ui, {QStringLiteral("123"), QStringLiteral("55")});
  ASSERT_EQ(window_->listCarts->count(), 2);
  // The audio is removed after both carts were added, so adding them succeeds and the failure
  // comes when the archives are made. Cart 123 comes first in the list, so its archive already
  // exists by then and has to be cleaned up.
  QFile::remove(joinPath(audioFolder_, QStringLiteral("jingle.mp3")));
  fillIn(QStringLiteral("42"));
  ui->messageAnswers = {mb::Ok};
  QTest::mouseClick(window_->cmdMakeFile, Qt::LeftButton);
  EXPECT_EQ(messageTexts(*ui), QStringList{QStringLiteral("Cart 55 could not be included")});
  EXPECT_EQ(ui->messages[0].style, mb::Exclamation);
  // The generator was not called: a support file that silently lacks a chosen cart is not made.
  // The list stays as it was, so the user can remove cart 55 and try again.
  EXPECT_EQ(generator_->generateCalls, 0);
  EXPECT_EQ(window_->listCarts->count(), 2);
  expectIdle();  // the archive of cart 123 went with its private folder
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(SupportFileOpener, MenuEntryOpensOneModelessWindowOverTheMainWindow) {
  test::ScopedMachineRoot root;
  // Starts from an empty set of openers, so the one found below was put there by
  // installSupportFileWindow.
  ScopedShellWindowOpeners scope({});
  installSupportFileWindow();
  QWidget owner;
  owner.show();
  ASSERT_TRUE(shellWindowOpeners().showSupportFile);
  shellWindowOpeners().showSupportFile(&owner);
  shellWindowOpeners().showSupportFile(&owner);  // the open window comes to the front
  // Found through the owner, so this checks two things: the second call made no second window, and
  // the window is a child of the main window.
  const QList<frmSupportFile*> open = owner.findChildren<frmSupportFile*>();
  ASSERT_EQ(open.size(), 1);
  // A QPointer turns null when its object is destroyed. The wait at the end therefore shows that
  // closing deletes the window and does not just hide it, and it leaves time for a delayed
  // deletion.
  QPointer<frmSupportFile> window = open.first();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  QTest::keyClick(window.data(), Qt::Key_Escape);  // idle: Esc closes it, and it goes
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, test::kPatienceMs));
}

}  // namespace
}  // namespace kestrune
