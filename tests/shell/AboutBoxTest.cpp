// The about box: its texts, the logo file, the system-information tool found through the
// registry, the support links and the logo's sound.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "common/DateTimeTools.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "shell/AboutSound.h"
#include "shell/frmAbout.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// The tool is looked for in two places: the "PATH" value of this key names the tool itself, with
// arguments if needed, while the "MSINFO" value of the next key names a folder that may hold
// msinfo32.exe.
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kToolLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// Gives the process a made-up program identity, from which the titles, version and file names in
// the tests follow, and puts the former one back at the end. Files that the box picks up are
// written to that identity's program folder.
class AboutBox : public ::testing::Test {
 protected:
  AboutBox() : saved_(ProgramIdentity::current()) {
    ProgramIdentity id = saved_;
    id.exeName = QStringLiteral("OlvaneKIV4");
    id.productName = QStringLiteral("OlvaneKIV");
    id.major = 4;
    id.minor = 2;
    id.revision = 17;
    id.legalCopyright = QStringLiteral("(C) 2024 Kestrune");
    ProgramIdentity::set(id);
    folder_ = id.programFolder();
  }
  ~AboutBox() override {
    // The player set by the sound test holds a function that refers to a local variable of that
    // test, which is gone by now, so the player must not outlive it.
    AboutSound::setPlayer({});
    ProgramIdentity::set(saved_);
  }
  // Uses EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
  // The file is closed on return, so the caller finds the content written out.
  QString write(const QString& name, const QByteArray& content) const {
    const QString path = joinPath(folder_, name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  // A script at `path` that writes its arguments, one a line, to `record`.
  static void recordingTool(const QString& path, const QString& record) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The quoted "$@" keeps an argument with spaces whole, so it takes one line. The redirection
    // creates the record even when there are no arguments to loop over.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n").arg(record).toUtf8());
    f.close();
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
  }

  ScopedMachineRoot root_;
  ProgramIdentity saved_;
  QString folder_;
};

TEST_F(AboutBox, ShowsTheProductVersionAndCopyright) {
  {
    frmAbout box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About OlvaneKIV"));
    EXPECT_EQ(box.lblProductNameDesc->text(), QStringLiteral("OlvaneKIV"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 4.2.17")) << "no program file: no build date";
    EXPECT_EQ(box.lblCopyright->text(), QStringLiteral("Copyright (C) 2024 Kestrune"));
    EXPECT_FALSE(box.lblDisclaimer->text().isEmpty());
  }
  // The content does not matter, only that the file exists and has a known modification time.
  // setFileTime needs the file open, and ReadWrite opens it without emptying it.
  const QString program = write(QStringLiteral("OlvaneKIV4"), "ELF");
  const QDateTime built(QDate(2024, 3, 9), QTime(14, 5, 9));
  QFile f(program);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(built, QFileDevice::FileModificationTime));
  f.close();
  ProgramIdentity id = ProgramIdentity::current();
  id.legalCopyright = QStringLiteral("Copyright (C) 2024 Kestrune");
  ProgramIdentity::set(id);
  frmAbout box;
  EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 4.2.17 (Build Date: ") +
                                        DateTimeTools::Format(built, QStringLiteral("General Date")) +
                                        QLatin1Char(')'));
  EXPECT_EQ(box.lblCopyright->text(), QStringLiteral("Copyright (C) 2024 Kestrune")) << "the word only once";
}

TEST_F(AboutBox, ALogoFileBesideTheProgramReplacesTheStoredOne) {
  const QSize stored = frmAbout().picLogo->pixmap().size();
  ASSERT_FALSE(stored.isEmpty());
  write(QStringLiteral("About.BMP"), "not a picture");
  EXPECT_EQ(frmAbout().picLogo->pixmap().size(), stored) << "an unreadable file leaves the stored logo";
  // The size of 40 by 30 is the mark by which the file's picture is told from the stored one.
  QImage logo(40, 30, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(joinPath(folder_, QStringLiteral("About.BMP")), "BMP"));
  frmAbout box;
  EXPECT_EQ(box.model().LogoFilename, joinPath(folder_, QStringLiteral("About.BMP")));
  EXPECT_EQ(box.picLogo->pixmap().size(), QSize(40, 30));
}

TEST_F(AboutBox, GetKeyValueReadsTextsAndNumbersAndCreatesNothing) {
  Registry& r = Registry::instance();
  r.setString(RegRoot::LocalMachine, kToolKey, QStringLiteral("Text"), QStringLiteral("C:\\Tools\\info.exe"));
  // Read as a signed 32-bit number this is 4294967294 - 4294967296 = -2, the text expected below.
  r.setDword(RegRoot::LocalMachine, kToolKey, QStringLiteral("Number"), 0xFFFFFFFEu);
  struct Case {
    const char* key;
    const char* value;
    bool read;
    const char* text;
  } cases[] = {{"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "Text", true, "C:\\Tools\\info.exe"},
               {"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "Number", true, "-2"},
               {"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "Missing", false, ""},
               {"SOFTWARE\\Nobody\\Here", "PATH", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The text starts filled, so that a failed read is seen to empty it and not merely to leave it
    // alone.
    QString text = QStringLiteral("left over");
    EXPECT_EQ(AboutBoxModel::GetKeyValue(RegRoot::LocalMachine, QString::fromLatin1(c.key),
                                         QString::fromLatin1(c.value), text),
              c.read);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
  }
  EXPECT_FALSE(r.keyExists(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Nobody\\Here")));
}

TEST_F(AboutBox, TheSystemInformationToolStartsWithItsArgumentsOrIsUnavailable) {
  const QString record = joinPath(root_.path(), QStringLiteral("started.txt"));
  const QString tools = joinPath(root_.path(), QStringLiteral("Shared Tools"));
  ASSERT_TRUE(QDir().mkpath(tools));
  Registry& r = Registry::instance();
  struct Case {
    const char* name;
    std::function<void()> seed;
    const char* started;  // the arguments the tool got, one a line; none: unavailable
  } cases[] = {
      {"nothing in the registry", [] {}, nullptr},
      {"a folder without the tool",
       [&] { r.setString(RegRoot::LocalMachine, kToolLocationKey, QStringLiteral("MSINFO"), tools); }, nullptr},
      {"a folder with the tool",
       [&] {
         r.setString(RegRoot::LocalMachine, kToolLocationKey, QStringLiteral("MSINFO"), tools);
         recordingTool(joinPath(tools, QStringLiteral("msinfo32.exe")), record);
       },
       ""},
      {"the tool's path with arguments",
       [&] {
         // The space in the tool's name is why the stored value needs quotes: the first quoted
         // part is the program, and the rest splits into /report and two words, the latter passed
         // as one argument without its quotes.
         const QString tool = joinPath(tools, QStringLiteral("info tool"));
         recordingTool(tool, record);
         r.setString(RegRoot::LocalMachine, kToolKey, QStringLiteral("PATH"),
                     QStringLiteral("\"%1\" /report \"two words\"").arg(tool));
       },
       "/report\ntwo words\n"},
      {"a path that names nothing",
       [&] { r.setString(RegRoot::LocalMachine, kToolKey, QStringLiteral("PATH"), QStringLiteral("/no/such/tool")); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleting the common parent clears both keys at once. Together with the removed files, this
    // keeps a case from passing on what the one before it left behind.
    r.deleteKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft"));
    QFile::remove(record);
    QFile::remove(joinPath(tools, QStringLiteral("msinfo32.exe")));
    c.seed();
    ScopedScriptedUserInterface ui;
    frmAbout box;
    box.cmdSysInfo->click();
    if (!c.started) {
      ASSERT_EQ(ui->messages.size(), 1u);
      EXPECT_EQ(ui->messages[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
      EXPECT_EQ(ui->messages[0].style, mb::OkOnly);
      continue;
    }
    EXPECT_TRUE(ui->messages.empty());
    // The started tool writes its record some time later: what it holds once whole.
    const auto recorded = [&] {
      // A missing file reads as an empty text, so the wait below can poll before the tool has
      // created its record.
      QFile f(record);
      return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded() == c.started; }, kPatienceMs));
    EXPECT_EQ(recorded(), c.started);
  }
}

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  // The desktop services call this by its name "open", so it has to be a slot that takes a QUrl.
  void open(const QUrl& url) { opened << url; }
};

TEST_F(AboutBox, TheSupportLinksOpenTheMailProgramAndTheBrowser) {
  // With the schemes routed to the recorder, the clicks start no real mail program or browser.
  // Both http and https are taken, so the test does not depend on which one the web link uses.
  UrlRecorder recorder;
  for (const char* scheme : {"mailto", "http", "https"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
  frmAbout box;
  box.show();
  EXPECT_EQ(box.lblSupportEmail->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(box.lblSupportEmail->font().underline());
  EXPECT_EQ(box.lblSupportWeb->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(box.lblSupportEmail, Qt::LeftButton);
  QTest::mouseClick(box.lblSupportWeb, Qt::LeftButton);
  // The handlers hold for the whole process, so they are taken back before the first ASSERT that
  // could leave the test early.
  for (const char* scheme : {"mailto", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  ASSERT_EQ(recorder.opened.size(), 2);
  // The subject is built from the fixture's product name and version, with each space encoded as
  // %20.
  EXPECT_EQ(recorder.opened[0].toEncoded().toStdString(),
            "mailto:support@kestrune.com?subject=OlvaneKIV%20Version%204.2.17");
  EXPECT_EQ(recorder.opened[1].host(), QStringLiteral("www.kestrune.com"));
}

TEST_F(AboutBox, TheLogoPlaysItsSoundOnlyWithASoundFileAndADevice) {
  const QString played = joinPath(root_.path(), QStringLiteral("played.txt"));
  // The player's device function reads this variable by reference, so each case can switch the
  // device on or off after the player is set.
  bool device = true;
  // A player that notes the file it plays and keeps playing until stopped.
  AboutSound::setPlayer({QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("echo \"$0\" > '%1'; exec sleep 30").arg(played)},
                         [&] { return device; }});
  struct Case {
    const char* name;
    const char* content;  // none: no sound file
    bool device;
    bool plays;
  } cases[] = {{"no sound file", nullptr, true, false},
               {"an empty sound file", "", true, false},
               {"no audio device", "RIFF", false, false},
               {"a sound and a device", "RIFF", true, true}};
  const QString sound = joinPath(folder_, QStringLiteral("OlvaneKIV4.abt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sound file or a note from the case before would otherwise make this case look as if it had
    // its own.
    QFile::remove(sound);
    QFile::remove(played);
    if (c.content) write(QStringLiteral("OlvaneKIV4.abt"), c.content);
    device = c.device;
    frmAbout box;
    box.show();
    // The pointer depends on a non-empty sound file alone: "RIFF" without a device still sets the
    // cursor, although the click then plays nothing.
    EXPECT_EQ(box.picLogo->testAttribute(Qt::WA_SetCursor), c.content && *c.content) << "the pointer tells";
    QTest::mouseClick(box.picLogo, Qt::LeftButton);
    EXPECT_EQ(box.sound().playing(), c.plays);
    if (!c.plays) continue;
    // The player runs as a separate process, so its note appears some time after the click; a size
    // above 0 means that the path has been written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(played).size() > 0; }, kPatienceMs));
    QFile f(played);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With sh -c, the first argument after the script becomes $0, so the note holds the sound
    // file's path only if the player is given it after its own arguments. The trim removes the
    // newline that echo adds.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), sound);
    box.close();  // whatever closes the box stops the sound
    EXPECT_FALSE(box.sound().playing());
  }
}

}  // namespace
}  // namespace kestrune::test

#include "AboutBoxTest.moc"
