/*
 * Checks how the lines of a text file become playout items under field definitions taken from an
 * INI section. A test usually loads an INI body, writes a data file into its private root, reads
 * it with ReadGenericSourceFile and looks at the items. The definitions and the remembered file
 * times outlive a single test, so the fixture renews them before each test and drops them after.
 * The last tests cover reading only when a file has changed, a change during the read, and the
 * neutral hooks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "support/TestSupport.h"
#include "templates/GenericItemSource.h"

namespace kestrune {
namespace {

// ReadWrite opens the file without emptying it, so only its time changes and the content stays to
// be read. A failed ASSERT leaves this helper only; the calling test goes on.
void setModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A machine root with six fresh definitions; the INI is written under a name in another case.
class GenericSource : public ::testing::Test {
 protected:
  // root_ is a member and so is in place before SetUp runs; the program folder is asked for only
  // after that.
  void SetUp() override {
    // The loop variable is a reference, since the pointers in the shared table itself must be
    // replaced. A copy would leave old definitions in force.
    for (auto& d : GenericFieldDefinitions()) d = std::make_shared<cTextField>();
    resetGenericFileTimes();
    folder_ = ProgramIdentity::current().programFolder();
  }
  void TearDown() override {
    // Leaves null pointers in the table, so a test outside this fixture finds no definitions until
    // it puts some there.
    for (auto& d : GenericFieldDefinitions()) d.reset();
    resetGenericFileTimes();
  }
  // Puts the section heading before the body, so that tests list keys only. The file has to be
  // written before the definitions are loaded from it.
  void loadIni(const QByteArray& body) {
    writeFile(joinPath(folder_, QStringLiteral("generic.INI")), "[KIVSource]\r\n" + body);
    LoadGenericFieldDefinitions();
  }
  // Returns the full path to hand to the reader. A second call with the same name overwrites the
  // first file, so tests that need two files pass names.
  QString dataFile(const QByteArray& content, const QString& name = QStringLiteral("np.txt")) {
    const QString p = joinPath(root_.path(), name);
    writeFile(p, content);
    return p;
  }

  test::ScopedMachineRoot root_;
  QString folder_;
};

// Each field here is the text between its prefix and its suffix, wherever it stands in the line,
// and a line may lack some of the fields.
TEST_F(GenericSource, ReadsEveryFieldOfEveryLine) {
  loadIni(
      "ItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\nItemArtist.Prefix=a=\r\nItemArtist.Suffix=|\r\n"
      "ItemType.Prefix=y=\r\nItemType.Suffix=|\r\nItemHDReference.Prefix=r=\r\nItemHDReference.Suffix=|\r\n"
      "ItemLength.Prefix=l=\r\nItemLength.Suffix=|\r\nItemStatus.Prefix=s=\r\nItemStatus.Suffix=|\r\n");
  // The lines end in CR LF, in CR alone, in LF alone and in nothing, and each ending must separate
  // items: four lines, four items.
  const QString file = dataFile(
      "t= Night Bus |a=The Quays|y=SONG|r=00042|l=3:25|s=P|\r\n"
      "t=News|y=News|r=x12|l=90|\r"
      "y=NewsStory|\n"
      "y=spot|s=C|");
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(file, items, false));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->itemTitle, QStringLiteral("Night Bus"));
  EXPECT_EQ(items[0]->artistName[0], QStringLiteral("The Quays"));
  EXPECT_EQ(items[0]->itemType, itemtype::kSong);
  // Leading zeros go: 00042 becomes 42. On the next line x12 is no number and gives 0.
  EXPECT_EQ(items[0]->cartNumber, QStringLiteral("42"));
  // 3:25 is 3 * 60 + 25 = 205 seconds, and both lengths receive it. A plain 90 is taken as
  // seconds.
  EXPECT_EQ(items[0]->estimatedLength, 205.0f);
  EXPECT_EQ(items[0]->scheduledLength, 205.0f);
  EXPECT_EQ(items[1]->itemType, itemtype::kNewsAudio);
  EXPECT_EQ(items[1]->cartNumber, QStringLiteral("0"));
  EXPECT_EQ(items[1]->estimatedLength, 90.0f);
  EXPECT_EQ(items[2]->itemType, itemtype::kNewsStory);
  EXPECT_EQ(items[2]->cartNumber, QStringLiteral("0"));  // no field: 0
  EXPECT_EQ(items[3]->itemType, itemtype::kAdvert);      // a later "C" status has no effect
}

// A length beyond what the item's length can hold is no length (0, as in an item line); one
// within it is taken.
TEST_F(GenericSource, ALengthBeyondTheItemsRangeIsNone) {
  loadIni("ItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\nItemLength.Prefix=l=\r\nItemLength.Suffix=|\r\n");
  // Forty nines are about 1e40, beyond the largest float of about 3.4e38.
  const QByteArray huge(40, '9');
  // The first three lines put the huge number in as plain seconds, as a negative and after a
  // colon. The fourth, 1:00, shows that a usual length still gives 60 after them.
  const QString file = dataFile("t=a|l=" + huge + "|\r\nt=b|l=-" + huge + "|\r\nt=c|l=99:" + huge + "|\r\nt=d|l=1:00|");
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(file, items, false));
  ASSERT_EQ(items.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->estimatedLength, 0.0f) << i;
    EXPECT_EQ(items[i]->scheduledLength, 0.0f) << i;
  }
  EXPECT_EQ(items[3]->estimatedLength, 60.0f);
  EXPECT_EQ(items[3]->scheduledLength, 60.0f);
}

// Only spaces are cut from the ends of a field. A tab stays, and so does a space behind it: "\t
// Artist  " loses just its two last spaces.
TEST_F(GenericSource, FieldsLoseTheirBlanksOnly) {
  loadIni(
      "ItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\nItemArtist.Prefix=a=\r\nItemArtist.Suffix=|\r\n"
      "ItemType.Prefix=y=\r\nItemType.Suffix=|\r\nItemStatus.Prefix=s=\r\nItemStatus.Suffix=|\r\n");
  const QString file = dataFile("t= \tTabbed\t |a=\t Artist  |y= song\t|s= \tC|\r\ny= song |s= C |");
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(file, items, false));
  // Had the first line's status counted as "C", an empty item would stand before it and there
  // would be three. The second line's status does trim to "C", but only the first line's matters.
  ASSERT_EQ(items.size(), 2u) << "a status of tab and C is not \"C\"";
  EXPECT_EQ(items[0]->itemTitle, QStringLiteral("\tTabbed\t"));
  EXPECT_EQ(items[0]->artistName[0], QStringLiteral("\t Artist"));
  EXPECT_EQ(items[0]->itemType, 2) << "\"song\" and a tab is no type word";
  EXPECT_EQ(items[1]->itemType, itemtype::kSong);
}

TEST_F(GenericSource, FirstLineNotCurrentGivesAnEmptyItemFirst) {
  // Columns count from 1: in "Title c " the title is columns 1 to 5 and the status c stands in
  // column 7. A small c works like "C".
  loadIni("ItemTitle.Start=1\r\nItemTitle.Length=5\r\nItemStatus.Start=7\r\n");
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(dataFile("Title c \r\nNext  x\r\n"), items, false));
  // One empty item for the status of the first line, two for the written lines, and one for the
  // empty line after the last line break.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0]->isEmpty());
  EXPECT_EQ(items[1]->itemTitle, QStringLiteral("Title"));
  EXPECT_EQ(items[2]->itemTitle, QStringLiteral("Next"));
  EXPECT_EQ(items[3]->itemTitle, QString());  // the empty last line
  EXPECT_EQ(items[3]->itemType, itemtype::kCart);
}

TEST_F(GenericSource, WithoutIniEveryLineIsACartAndAnEmptyFileIsOneItem) {
  // Called directly, because loadIni would write the INI file whose absence is tested here.
  LoadGenericFieldDefinitions();
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(dataFile(""), items, false));
  // An empty file counts as one empty line, not as no lines.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->itemType, itemtype::kCart);
  EXPECT_EQ(items[0]->itemTitle, QString());
}

// The list starts with one item, so a reader that cleared it before opening the file would be
// noticed.
TEST_F(GenericSource, MissingFileLeavesTheItems) {
  std::vector<PlayoutItemPtr> items{PlayoutItem::create()};
  EXPECT_FALSE(ReadGenericSourceFile(joinPath(root_.path(), QStringLiteral("none.txt")), items, false));
  EXPECT_EQ(items.size(), 1u);
}

TEST_F(GenericSource, OnlyWhenChangedKeepsOneTimePerFile) {
  const QString a = dataFile("a", QStringLiteral("a.txt"));
  const QString b = dataFile("b", QStringLiteral("b.txt"));
  // Both files get the same time, so a reader that remembered one time for all files would skip
  // the second.
  setModified(a, QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
  setModified(b, QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
  std::vector<PlayoutItemPtr> items;
  EXPECT_TRUE(ReadGenericSourceFile(a, items, true));
  EXPECT_TRUE(ReadGenericSourceFile(b, items, true));  // another file with the same time still reads
  // The time stored by the first read of this file still holds, although another file was read in
  // between.
  EXPECT_FALSE(ReadGenericSourceFile(a, items, true));
  EXPECT_TRUE(ReadGenericSourceFile(a, items, false));  // neither tests nor changes the stored time
  EXPECT_FALSE(ReadGenericSourceFile(a, items, true));
  // One minute later than the stored time, which is enough to count as changed.
  setModified(a, QDateTime(QDate(2026, 1, 1), QTime(1, 1)));
  EXPECT_TRUE(ReadGenericSourceFile(a, items, true));
}

TEST_F(GenericSource, FileThatChangesWhileReadIsTakenNextTime) {
  const QString a = dataFile("first\r\n");
  // A time in the past makes sure that the append below moves the file's time.
  setModified(a, QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
  // The hook runs in the middle of the read and appends a line, so the file no longer is what it
  // was when the read began.
  setGenericFileReadHook([](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("second\r\n");
  });
  std::vector<PlayoutItemPtr> items{PlayoutItem::create()};
  // Such a read is given up: it returns false, keeps the caller's items and stores no time, or the
  // next read would be skipped as unchanged.
  EXPECT_FALSE(ReadGenericSourceFile(a, items, true));
  EXPECT_EQ(items.size(), 1u);
  // The hook must go before the second read, which it would otherwise spoil in the same way.
  setGenericFileReadHook({});
  EXPECT_TRUE(ReadGenericSourceFile(a, items, true));
  // The lines "first" and "second" and the empty one after the last break. The item held before
  // has been replaced, not added to.
  EXPECT_EQ(items.size(), 3u);
}

// The hooks hand back their input or nothing: the key 65 comes back as 65 with the flag untouched,
// the cart value is invalid and the file list is empty.
TEST(GenericHooks, AreNeutral) {
  qint16 flag = 0;
  EXPECT_EQ(ProcessHotKey(65, 1, QStringLiteral("ref"), flag), 65);
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(BrowserCartHook(nullptr, QStringLiteral("ref")).isValid());
  EXPECT_TRUE(GetExtraSupportFiles().isEmpty());
}

}  // namespace
}  // namespace kestrune
