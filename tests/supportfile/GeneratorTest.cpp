// Making and saving the support file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "RecordingEvents.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"
#include "supportfile/SupportFileGenerator.h"

namespace kestrune {
namespace {

using test::writeFile;

// Each test gets a generator with complete contact details, a stopped clock, and machine root and
// temporary folders of its own, so that file names, times and leftovers can be compared exactly.
class Generator : public testing::Test {
 protected:
  void SetUp() override {
    // Tests rely on this very second: it appears as "09-26-53" in the archive's name and as
    // "09:26:53" in Support.ini.
    Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    generator_.setEvents(&events_);
    generator_.ContactDetails().name = QStringLiteral("Sam Engineer");
    generator_.ContactDetails().emailAddress = QStringLiteral("sam@example.org");
  }
  // Runs also when an ASSERT has ended the test body early, so the fixed time never reaches the
  // next test.
  void TearDown() override { Clock::release(); }
  // Creates the parent folders first, so "Logs/a.log" works in an empty root, and returns the full
  // path that AddFile is given.
  QString file(const QString& relative, const QByteArray& content) {
    const QString path = joinPath(root_.path(), relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, content);
    return path;
  }

  test::ScopedMachineRoot root_;
  test::ScopedTempFolder temp_;
  test::RecordingEvents events_;
  // Declared last and so destroyed first, while the folders and the events object it points to
  // still exist.
  SupportFileGenerator generator_;
};

TEST_F(Generator, ArchiveHoldsDescriptionReasonRegistryAndFiles) {
  Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"), QStringLiteral("A"),
                                 QStringLiteral("b"));
  generator_.CfgFileSection = QStringLiteral("Olvanev4");
  generator_.Title = QStringLiteral("OlvaneKIV v4.0.0 Support File for Radio Test");
  generator_.SupportReference = QStringLiteral("[KZN42]");
  generator_.Reason = QStringLiteral("Line one\nline two\r\nline three");
  generator_.AddRegistryKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"));
  // Two files of the same name from different folders: the second must be stored as "a (2).log"
  // and not replace the first.
  const QString first = file(QStringLiteral("Logs/a.log"), "first");
  const QString second = file(QStringLiteral("Other/a.log"), "second");
  // Never created: it must not stop the making, and is listed as Missing1 instead of taking a File
  // number.
  const QString missing = joinPath(root_.path(), QStringLiteral("Logs/none.log"));
  for (const QString& f : {first, second, missing}) generator_.AddFile(f);

  ASSERT_EQ(generator_.Generate(true), SupportFileGenerator::kGenerated);
  EXPECT_EQ(events_.lines, (QStringList{QStringLiteral("CreateStarted"), QStringLiteral("CreateFinished")}));
  // Asserted, not just expected, because last() on an empty list is undefined.
  ASSERT_FALSE(events_.createProgress.isEmpty());
  EXPECT_EQ(events_.createProgress.last(), 100.0f);

  const QString archive = generator_.GeneratedFile();
  // Carries the reference and the time with dashes for colons, but neither the title's version nor
  // its "for Radio Test".
  EXPECT_EQ(QFileInfo(archive).fileName(), QStringLiteral("OlvaneKIV Support File [KZN42] 2026-03-14 09-26-53.zip"));
  EXPECT_EQ(test::fileMode(QFileInfo(archive).absolutePath()), 0700);
  EXPECT_TRUE(test::zipIntact(archive));
  // The comparison covers the order too: registry, files in the order added, reason, and the
  // description last.
  EXPECT_EQ(test::zipEntries(archive), (QStringList{QStringLiteral("Registry/HKEY_LOCAL_MACHINE-SOFTWARE-Kestrune.reg"),
                                                    QStringLiteral("Files/a.log"), QStringLiteral("Files/a (2).log"),
                                                    QStringLiteral("Reason.txt"), QStringLiteral("Support.ini")}));
  EXPECT_EQ(test::zipEntry(archive, QStringLiteral("Files/a (2).log")), QByteArray("second"));
  // The bare "\n" gains a "\r", while the existing "\r\n" must not become "\r\r\n".
  EXPECT_EQ(test::zipEntry(archive, QStringLiteral("Reason.txt")), QByteArray("Line one\r\nline two\r\nline three"));
  EXPECT_TRUE(test::zipEntry(archive, QStringLiteral("Registry/HKEY_LOCAL_MACHINE-SOFTWARE-Kestrune.reg"))
                  .contains("\"A\"=\"b\""));
  const QString ini = QString::fromUtf8(test::zipEntry(archive, QStringLiteral("Support.ini")));
  for (const QString& line :
       {QStringLiteral("[Olvanev4]\r\n"), QStringLiteral("Title=OlvaneKIV v4.0.0 Support File for Radio Test\r\n"),
        QStringLiteral("SupportReference=[KZN42]\r\n"), QStringLiteral("ContactEmail=sam@example.org\r\n"),
        QStringLiteral("Registry1=HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune\r\n"),
        QStringLiteral("File2=Files/a (2).log\r\n"), QStringLiteral("Source2=") + second + QStringLiteral("\r\n"),
        QStringLiteral("Missing1=") + missing + QStringLiteral("\r\n"),
        QStringLiteral("Created=2026-03-14 09:26:53\r\n")})
    EXPECT_TRUE(ini.contains(line)) << line.toStdString();

  // Finish must both forget the archive's name and clear the temporary folder.
  generator_.Finish();
  EXPECT_EQ(generator_.GeneratedFile(), QString());
  EXPECT_EQ(temp_.entries(), QStringList());
}

TEST_F(Generator, IncompleteContactIsAskedForBeforeAnythingIsMade) {
  generator_.ContactDetails().emailAddress.clear();
  EXPECT_EQ(generator_.Generate(true), SupportFileGenerator::kContactDetailsMissing);
  EXPECT_TRUE(events_.lines.isEmpty());
  EXPECT_EQ(temp_.entries(), QStringList());
  // The same incomplete details pass with false, so the argument alone decides whether they are
  // checked.
  EXPECT_EQ(generator_.Generate(false), SupportFileGenerator::kGenerated);
}

TEST_F(Generator, StoppedCreationLeavesNothingBehind) {
  // Random bytes hardly compress, and the fixed seed makes them the same on every run. The size
  // matters: the second round below needs at least three progress calls.
  QByteArray noise(2 * 1024 * 1024, '\0');
  QRandomGenerator random(7);
  for (char& c : noise) c = char(random.bounded(256));
  generator_.AddFile(file(QStringLiteral("big.bin"), noise));
  for (const bool atFirst : {true, false}) {
    int seen = 0;
    struct : test::RecordingEvents {
      int* seen;
      bool atFirst;
      // With atFirst the first call cancels; otherwise calls 1 and 2 let the work go on and the
      // third, with seen at 3, cancels in the middle of it.
      void CreateProgress(float, bool& cancel) override { cancel = atFirst || ++*seen > 2; }
    } stopping;
    stopping.seen = &seen;
    stopping.atFirst = atFirst;
    generator_.setEvents(&stopping);
    EXPECT_EQ(generator_.Generate(true), SupportFileGenerator::kGenerateStopped) << atFirst;
    // A stopped run reports its start but no CreateFinished.
    EXPECT_EQ(stopping.lines, QStringList{QStringLiteral("CreateStarted")}) << atFirst;
    EXPECT_EQ(generator_.GeneratedFile(), QString());
    EXPECT_EQ(temp_.entries(), QStringList()) << atFirst;
  }
}

TEST_F(Generator, SavedCopyIsTheArchive) {
  generator_.AddFile(file(QStringLiteral("x.txt"), "x"));
  ASSERT_EQ(generator_.Generate(true), SupportFileGenerator::kGenerated);
  const QString target = joinPath(root_.path(), QStringLiteral("saved.zip"));
  // Its parent folder does not exist, so the copy cannot be written there.
  const QString unwritable = joinPath(root_.path(), QStringLiteral("no such folder/saved.zip"));
  ScopedScriptedUserInterface ui;
  // One answer for each SaveLocally call, in order: the empty one stands for a cancelled choice.
  ui->fileAnswers = {QString(), target, unwritable};
  generator_.SaveLocally();  // cancelled
  generator_.SaveLocally();
  generator_.SaveLocally();
  // Skips the two lines Generate left, CreateStarted and CreateFinished. Three calls then leave
  // only two lines, as the cancelled one reports nothing.
  EXPECT_EQ(events_.lines.mid(2),
            (QStringList{QStringLiteral("Saved ") + target, QStringLiteral("SaveFailed ") + unwritable}));
  ASSERT_EQ(ui->files.size(), 3u);
  EXPECT_TRUE(ui->files[0].save);
  EXPECT_EQ(ui->files[0].fileName, QFileInfo(generator_.GeneratedFile()).fileName());
  // Also shows that saving copies the archive and leaves the generated one in place.
  EXPECT_EQ(test::readFile(target), test::readFile(generator_.GeneratedFile()));
}

}  // namespace
}  // namespace kestrune
