#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <string>

#include "platform/CodePage.h"
#include "support/CorePatience.h"
#include "support/TestSupport.h"
#include "templates/TemplateFileCache.h"

using namespace kestrune;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets the file's modification time, seconds since the epoch.
void setModified(const QString& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The bytes this process has read from files (and other descriptors) so far.
qint64 bytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

// A template large enough that reading it again shows among whatever else the process reads.
const QByteArray kLargeTemplate = QByteArray(256 * 1024, 'x') + "<KIV_NOW_ITEMTITLE>";

// Whether a load of the large template read its file again, rather than giving the kept text.
bool readAgain(TemplateFileCache& cache, const QString& path) {
  const qint64 before = bytesRead();
  const std::optional<QString> text = cache.load(path);
  EXPECT_TRUE(text && text->size() == kLargeTemplate.size());
  return bytesRead() - before >= kLargeTemplate.size();
}

qint64 nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Nanoseconds since the file's last change (of its data or of its entry).
qint64 ageNs(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  const qint64 changed = std::max(qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
                                  qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
  return nowNs() - changed;
}

}  // namespace

// Pages are made from the same few templates at every item: a template that stays as it is, is
// read and decoded once.
TEST(TemplateFileCache, AFileThatStaysAsItIsIsReadOnce) {
  test::ScopedMachineRoot root;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tpl"));
  write(path, kLargeTemplate);
  ASSERT_GE(bytesRead(), 0) << "no /proc/self/io";
  TemplateFileCache cache(std::numeric_limits<qint64>::min());  // every text may be reused at once
  EXPECT_TRUE(readAgain(cache, path)) << "the first load reads the file";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(readAgain(cache, path)) << "load " << i + 2;
}

// A file system may keep a file's times to two seconds (FAT): a file rewritten within those may
// keep every part of its stamp, so the program's cache takes a text as it stands only once its
// file had been left alone for longer, and does then.
TEST(TemplateFileCache, OnlyAFileLeftAloneForMoreThanTwoSecondsIsTakenAsItStands) {
  test::ScopedMachineRoot root;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tpl"));
  ASSERT_GE(bytesRead(), 0) << "no /proc/self/io";
  TemplateFileCache cache;  // the program's rule
  write(path, kLargeTemplate);
  qint64 reusedAt = -1;
  qint64 lastReadAt = -1;
  EXPECT_TRUE(test::eventually("the cache to reuse the text of a file left alone", [&] {
    const qint64 age = ageNs(path);
    if (readAgain(cache, path)) {
      lastReadAt = age;
      return false;
    }
    reusedAt = age;
    return true;
  }));
  EXPECT_GE(lastReadAt, 0) << "read at least once";
  // Reused only when the file had not changed for more than two seconds at the read before.
  EXPECT_GT(lastReadAt, 2'000'000'000) << "last read again at " << lastReadAt << " ns, reused at " << reusedAt;
}

// The rule to the millisecond, on the test clock: a text is taken as it stands when its file had
// been left alone for three seconds at its read, and not a millisecond sooner.
TEST(TemplateFileCache, AFileIsTakenAsItStandsAfterThreeSecondsLeftAloneNotSooner) {
  test::ScopedMachineRoot root;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tpl"));
  ASSERT_GE(bytesRead(), 0) << "no /proc/self/io";
  write(path, kLargeTemplate);
  // Its last change on a whole second, later than the change of its entry that this makes.
  const time_t changed = ::time(nullptr) + 3600;
  setModified(path, changed);
  const QDateTime at = QDateTime::fromSecsSinceEpoch(changed);
  TemplateFileCache cache;  // the program's rule
  {
    test::ScopedFixedClock clock(at.addMSecs(2999));
    EXPECT_TRUE(readAgain(cache, path));
    EXPECT_TRUE(readAgain(cache, path)) << "kept after 2.999 s";
  }
  {
    test::ScopedFixedClock clock(at.addMSecs(3000));
    EXPECT_TRUE(readAgain(cache, path)) << "read once more, now kept";
    EXPECT_FALSE(readAgain(cache, path)) << "not kept after 3 s";
  }
}

TEST(TemplateFileCache, ATemplateRewrittenAtOnceIsReadAgain) {
  test::ScopedMachineRoot root;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tpl"));
  TemplateFileCache cache;  // the program's rule: texts of files changed a moment ago are not reused
  write(path, "<p>one</p>");
  EXPECT_EQ(cache.load(path), QStringLiteral("<p>one</p>"));
  // Within the same tick of the file's clock: same size, same inode, maybe the same times.
  write(path, "<p>two</p>");
  EXPECT_EQ(cache.load(path), QStringLiteral("<p>two</p>"));
  write(path, "<p>six</p>");
  EXPECT_EQ(cache.load(path), QStringLiteral("<p>six</p>"));
}

TEST(TemplateFileCache, AReusedTextGivesWayToEveryKindOfChange) {
  test::ScopedMachineRoot root;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.tpl"));
  TemplateFileCache cache(std::numeric_limits<qint64>::min());  // every text reused at once
  write(path, "caf\xE9 one");
  EXPECT_EQ(cache.load(path), QStringLiteral("café one"));
  write(path, "caf\xE9 three");  // another size
  EXPECT_EQ(cache.load(path), QStringLiteral("café three"));
  setModified(path, 1000000000);  // the same size, another time
  EXPECT_EQ(cache.load(path), QStringLiteral("café three"));
  write(dir.filePath(QStringLiteral("new")), "caf\xE9 seven");  // a new file renamed into place
  ASSERT_EQ(
      ::rename(QFile::encodeName(dir.filePath(QStringLiteral("new"))).constData(), QFile::encodeName(path).constData()),
      0);
  EXPECT_EQ(cache.load(path), QStringLiteral("café seven"));
  codepage::setCurrent(65001);  // the same bytes are other text in another code page
  EXPECT_EQ(cache.load(path), QString::fromUtf8("caf\xEF\xBF\xBD seven"));
  codepage::setCurrent(1252);
  EXPECT_EQ(cache.load(path), QStringLiteral("café seven"));
  // Gone or empty: no text, as for a file of no length.
  write(path, "");
  EXPECT_FALSE(cache.load(path).has_value());
  QFile::remove(path);
  EXPECT_FALSE(cache.load(path).has_value());
  EXPECT_FALSE(cache.load(dir.path()).has_value());
}
