#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/FileWriting.h"

using namespace kestrune;

namespace {

QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A new page takes the place of whatever has its name, and nothing else is left behind: the
// old page is gone, a link is replaced (not what it points to), and a folder is refused as
// rename(2) refuses it.
TEST(FileWriting, ReplaceFilePutsTheNewFileInThePlaceOfTheOld) {
  struct Case {
    const char* inTheWay;
    std::function<void(const QString& dir, const QString& page)> make;
    int error;
    QStringList left;
  };
  const Case cases[] = {
      {"nothing", [](const QString&, const QString&) {}, 0, {"now.html", "other.html"}},
      {"an old page",
       [](const QString&, const QString& page) { put(page, "old page, longer than the new one"); },
       0,
       {"now.html", "other.html"}},
      {"a link",
       [](const QString& dir, const QString& page) { QFile::link(dir + "/other.html", page); },
       0,
       {"now.html", "other.html"}},
      {"a folder",
       [](const QString&, const QString& page) { QDir().mkdir(page); },
       EISDIR,
       {"now.html", "now.html.tmp", "other.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inTheWay);
    QTemporaryDir dir;
    const QString page = dir.path() + "/now.html", temporary = page + ".tmp";
    put(dir.path() + "/other.html", "other");
    c.make(dir.path(), page);
    put(temporary, "new");
    EXPECT_EQ(replaceFile(temporary, page), c.error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), c.left);
    EXPECT_EQ(contentOf(dir.path() + "/other.html"), "other");
    if (c.error == 0) {
      EXPECT_EQ(contentOf(page), "new");
    }
  }
}

}  // namespace
