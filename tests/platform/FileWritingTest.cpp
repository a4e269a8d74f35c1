#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/FileWriting.h"
#include "support/WriteBack.h"

using namespace kestrune;
using namespace kestrune::test;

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

// ext4 (and btrfs) write a file renamed onto another to disk at once, a millisecond and more for
// each page of each item; the new page takes the old one's place without that write.
TEST(FileWriting, ANewPageReplacesTheOldOneWithoutAWriteToDisk) {
  QTemporaryDir dir;
  if (const long type = fileSystemOf(dir.path()); type != kExt4 && type != kBtrfs)
    GTEST_SKIP() << "the temporary folder is on neither ext4 nor btrfs";
  const QString page = dir.path() + "/now.html", temporary = page + ".tmp";
  const QByteArray text(20000, 'x');
  // The new page is written as the output writes it. The system's own write-back may come at any
  // moment on a busy machine (much written, memory short); a replace that writes the page itself
  // does so every time, so a few tries tell the two apart.
  int replaced = 0, keptWaiting = 0;
  for (int attempt = 0; attempt < 5 && keptWaiting == 0; ++attempt) {
    put(page, "the old page");
    QFile::remove(temporary);  // a file emptied by its opening is written at its close
    put(temporary, text);
    const std::optional<bool> before = waitsForWriteBack(temporary);
    if (!before) GTEST_SKIP() << "the file system does not tell where a file's data is";
    if (!*before) continue;  // written back already
    ++replaced;
    ASSERT_EQ(replaceFile(temporary, page), 0);
    EXPECT_EQ(contentOf(page), text);
    EXPECT_FALSE(QFile::exists(temporary));
    if (waitsForWriteBack(page) == std::optional<bool>(true)) ++keptWaiting;
  }
  if (replaced == 0) GTEST_SKIP() << "the file system writes files at once (no delayed allocation)";
  EXPECT_GT(keptWaiting, 0) << "each of " << replaced << " replaces wrote the page to disk";
}

// Where a replacing rename writes nothing to disk (tmpfs), the page is replaced by that one
// rename: a watcher of the folder sees the new page moved in and no page deleted.
TEST(FileWriting, WhereNothingIsWrittenAtOnceAPlainRenameReplacesThePage) {
  const QString shm = QStringLiteral("/dev/shm");
  if (fileSystemOf(shm) != kTmpfs) GTEST_SKIP() << "no tmpfs at /dev/shm";
  QTemporaryDir dir(shm + "/kestrune-XXXXXX");
  ASSERT_TRUE(dir.isValid());
  const QString page = dir.path() + "/now.html", temporary = page + ".tmp";
  put(page, "the old page");
  put(temporary, "new");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_DELETE | IN_MOVED_TO), 0);
  ASSERT_EQ(replaceFile(temporary, page), 0);
  QStringList events;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      events << QStringLiteral("%1 %2").arg(e->mask & IN_DELETE ? "deleted" : "moved in", e->len ? e->name : "");
      at += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(events, QStringList{QStringLiteral("moved in now.html")});
  EXPECT_EQ(contentOf(page), "new");
}

}  // namespace
