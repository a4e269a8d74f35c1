#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "platform/CodePage.h"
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

}  // namespace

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
