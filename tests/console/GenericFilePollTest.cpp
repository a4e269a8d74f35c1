// The generic text file as the service's source: polled, read only when its time changes, its
// lines taken as the current and next items, and the outputs updated at once.
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <utility>

#include "ConsoleTestSupport.h"
#include "common/RegistryTools.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "templates/GenericItemSource.h"

namespace kestrune::test {
namespace {

// Truncate drops what an earlier, longer file left, so a rewrite with fewer lines really is
// shorter. The file is closed on return, so the next tick finds the bytes on disk. A failed
// assertion leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Sets the time explicitly, so that no test has to wait for the clock to move between two writes.
// ReadWrite matters: WriteOnly alone would empty the file before its time is set.
void setModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class GenericFilePoll : public ConsoleTest {
 protected:
  // The field definitions are shared beyond one test, so each test puts fresh ones in place first.
  // Generic.ini must exist before the definitions are loaded: it gives the title the prefix "t="
  // and the suffix "|", so the line "t=Night Bus|" yields the title "Night Bus".
  GenericFilePoll() {
    for (auto& d : GenericFieldDefinitions()) d = std::make_shared<cTextField>();
    writeFile(joinPath(ProgramIdentity::current().programFolder(), QStringLiteral("Generic.ini")),
              "[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\n");
    LoadGenericFieldDefinitions();
    setGenericFileReadHook([this](const QString&) { ++reads_; });
    file_ = joinPath(root_.path(), QStringLiteral("nowplaying.txt"));
  }
  // The hook captures this fixture, so it has to be taken out before the fixture goes; the shared
  // definitions are emptied for the same reason of not reaching into the next test.
  ~GenericFilePoll() override {
    setGenericFileReadHook({});
    for (auto& d : GenericFieldDefinitions()) d.reset();
  }
  // Seeds service 1 with the file as its source and a single HTTP output, then opens it. The
  // journal is cleared last, so it holds just the calls made after opening. The file need not
  // exist yet, and the name may be empty.
  ServiceConsole& openPolling(const QString& fileName) {
    seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("InfoSourceType"), 51}}, {{outputtype::HTTP, 1}},
                {{QStringLiteral("InfoSourceFileName"), fileName}});
    ServiceConsole& c = open(1);
    journal_.clear();
    return c;
  }
  QStringList updates() const { return calls(QStringLiteral("Update(1)")); }

  // Counts real reads through the hook, which tells a tick that read the file from one that
  // skipped it.
  int reads_ = 0;
  QString file_;
};

TEST_F(GenericFilePoll, ACurrentAndTwoNextItemsFillThoseSlotsAndUpdateAtOnce) {
  writeFile(file_, "t=Night Bus|\r\nt=Harbour Lights|\r\nt=Morning Tide|\r\n");
  ServiceConsole& c = openPolling(file_);
  ASSERT_TRUE(c.filePollTimer().isActive());
  // The tick is called directly, so the result does not depend on the timer's interval; the
  // assertion above covers that the timer runs at all.
  c.tmrCheckInfoFile_Timer();
  cKIVService& s = *c.ServiceInfo();
  EXPECT_EQ(s.CurrentItem()->itemTitle, QStringLiteral("Night Bus"));
  EXPECT_EQ(s.NextItem(1)->itemTitle, QStringLiteral("Harbour Lights"));
  EXPECT_EQ(s.NextItem(2)->itemTitle, QStringLiteral("Morning Tide"));
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(view_.panels.value(QStringLiteral("information")), QString());
  EXPECT_FALSE(c.informationWaiting());
}

TEST_F(GenericFilePoll, AShorterFileEmptiesTheNextItemsItNoLongerFills) {
  writeFile(file_, "t=One|\r\nt=Two|\r\nt=Three|\r\nt=Four|\r\nt=Five|\r\n");
  ServiceConsole& c = openPolling(file_);
  c.tmrCheckInfoFile_Timer();
  cKIVService& s = *c.ServiceInfo();
  ASSERT_EQ(s.NextItem(4)->itemTitle, QStringLiteral("Five"));
  auto titles = [&] {
    QStringList out{s.CurrentItem()->itemTitle};
    for (int slot = 1; slot <= 5; ++slot) out << s.NextItem(slot)->itemTitle;
    return out;
  };
  // Looks at the item type and not the title, because a slot filled from a blank line has an empty
  // title too. After "t=One|\r\nt=Two|\r\n" the blank third line fills next item 2, so the emptied
  // slots begin at 3; "t=Solo|" has no line break and they begin at 1.
  auto emptiedFrom = [&](int first) {
    for (int slot = first; slot <= cKIVService::kItemSlots; ++slot)
      if (s.NextItem(slot)->itemType != itemtype::kEmpty) return false;
    return true;
  };
  const struct {
    QByteArray file;
    QStringList titles;
    int firstEmptied;  // a last line break gives one more (blank) line
  } steps[] = {
      {"t=One|\r\nt=Two|\r\n", {"One", "Two", "", "", "", ""}, 3},
      {"t=Solo|", {"Solo", "", "", "", "", ""}, 1},
  };
  QDateTime when = QFileInfo(file_).lastModified();
  for (const auto& step : steps) {
    writeFile(file_, step.file);
    // Each rewrite gets a time 5 seconds later than the one before. Two writes in quick succession
    // could otherwise carry the same time, and the tick would take the file as unchanged.
    when = when.addSecs(5);
    setModified(file_, when);
    journal_.clear();
    c.tmrCheckInfoFile_Timer();
    EXPECT_EQ(titles(), step.titles) << step.file.constData();
    EXPECT_TRUE(emptiedFrom(step.firstEmptied)) << step.file.constData();
    EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"}) << step.file.constData();
  }
}

TEST_F(GenericFilePoll, AnUnchangedFileIsReadOnceAndATouchedOneAgain) {
  writeFile(file_, "t=Night Bus|\r\n");
  ServiceConsole& c = openPolling(file_);
  c.tmrCheckInfoFile_Timer();
  c.tmrCheckInfoFile_Timer();
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 1);
  EXPECT_EQ(updates().size(), 1);

  // A new time with the same items: read again, and the outputs are updated all the same.
  setModified(file_, QFileInfo(file_).lastModified().addSecs(5));
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 2);
  EXPECT_EQ(updates().size(), 2);
  // Had the equal item been moved on, "Night Bus" would now be the first previous item.
  EXPECT_EQ(c.ServiceInfo()->PreviousItem(1)->itemTitle, QString()) << "an equal current item is not moved on";
}

TEST_F(GenericFilePoll, NoFileOrNoNameMakesATickDoNothingUntilTheFileAppears) {
  ServiceConsole& c = openPolling(file_);
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 0);
  EXPECT_TRUE(updates().isEmpty());
  writeFile(file_, "t=Night Bus|\r\n");
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 1);
  EXPECT_EQ(updates().size(), 1);

  // The first console is closed before the service is seeded again without a file name. The count
  // stays at 1, the read made by the first console.
  console_.reset();
  ServiceConsole& unnamed = openPolling(QString());
  unnamed.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 1);
}

// A file caught half written (here: rewritten while it was read, its time put back as it was) is
// not taken, and not taken for read either: the next tick reads it again.
TEST_F(GenericFilePoll, AFileThatCouldNotBeReadWholeIsReadAgainAtTheNextTick) {
  writeFile(file_, "t=Night Bus|\r\n");
  const QDateTime when = QFileInfo(file_).lastModified();
  ServiceConsole& c = openPolling(file_);
  bool rewrite = true;
  // Replaces the fixture's counting hook, so it has to count for itself. The first read rewrites
  // the file from 14 to 33 bytes and puts the old time back, so the time alone does not show the
  // change; the exchange leaves later reads undisturbed.
  setGenericFileReadHook([&](const QString&) {
    ++reads_;
    if (!std::exchange(rewrite, false)) return;
    writeFile(file_, "t=Night Bus|\r\nt=Harbour Lights|\r\n");
    setModified(file_, when);
  });
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 1);
  EXPECT_TRUE(updates().isEmpty());
  EXPECT_EQ(c.ServiceInfo()->CurrentItem()->itemTitle, QString());
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 2);
  EXPECT_EQ(c.ServiceInfo()->NextItem(1)->itemTitle, QStringLiteral("Harbour Lights"));
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
}

// A service reopened after its settings dialog reads its file at once, although the file has not
// changed since the last read.
TEST_F(GenericFilePoll, AReopenedServiceReadsItsUnchangedFileAtOnce) {
  writeFile(file_, "t=Night Bus|\r\n");
  ServiceConsole& c = openPolling(file_);
  c.tmrCheckInfoFile_Timer();
  ASSERT_EQ(reads_, 1);
  setSettingsDialogOpener([&](qint16, QWidget*) {
    host_.changed = true;  // OK, with the same source
    return nullptr;
  });
  c.EditProperties();
  // The opener refers to this test's locals and would otherwise stay installed after them.
  setSettingsDialogOpener({});
  ASSERT_TRUE(c.filePollTimer().isActive());
  journal_.clear();
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 2);
  EXPECT_EQ(c.ServiceInfo()->CurrentItem()->itemTitle, QStringLiteral("Night Bus"));
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
}

TEST_F(GenericFilePoll, ThePollStopsWhenTheFileIsNoLongerTheSource) {
  writeFile(file_, "t=Night Bus|\r\n");
  ServiceConsole& c = openPolling(file_);
  setSettingsDialogOpener([&](qint16, QWidget*) {
    RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("InfoSourceType"),
                             0);
    host_.changed = true;
    return nullptr;  // answered at once
  });
  c.EditProperties();
  setSettingsDialogOpener({});
  EXPECT_FALSE(c.filePollTimer().isActive());
  // A tick called by hand after the timer has stopped must not read either, as one already due
  // could still arrive.
  c.tmrCheckInfoFile_Timer();
  EXPECT_EQ(reads_, 0);
  EXPECT_TRUE(updates().isEmpty());
}

}  // namespace
}  // namespace kestrune::test
