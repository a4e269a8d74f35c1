#include "templates/TemplateFileCache.h"

#include <sys/stat.h>

#include <QFile>

#include "common/HtmlHeader.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace kestrune {

namespace {

constexpr qsizetype kMaxEntries = 64;

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The template's text: in the code page (UTF-8 after a byte-order mark), but a UTF-8 XML page
// as what it declares, unless its bytes are not UTF-8 (a page kept in the code page).
QString readTemplate(const QString& path) {
  QFile file(nativePath(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text = codepage::decodeFile(bytes);
  if (IsUtf8XmlPage(text))
    if (std::optional<QString> utf8 = codepage::fromUtf8(bytes)) text = std::move(*utf8);
  return text;
}

}  // namespace

TemplateFileCache& TemplateFileCache::instance() {
  static TemplateFileCache cache;
  return cache;
}

std::optional<QString> TemplateFileCache::load(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  struct stat st {};
  if (::stat(QFile::encodeName(nativePath(path)).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return std::nullopt;
  const Stamp stamp{quint64(st.st_dev),      quint64(st.st_ino),      qint64(st.st_size),
                    nanoseconds(st.st_ctim), nanoseconds(st.st_mtim), codepage::current()};
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(path);
    if (it != entries_.constEnd() && it->stamp == stamp) return it->text;
  }
  // The program's clock, to the millisecond (tests fix it): taken before the read, so that a
  // change during the read is never taken for one long past.
  const qint64 nowNs = Clock::now().toMSecsSinceEpoch() * 1'000'000;
  QString text = readTemplate(path);
  // Read well after its last change: a later change shows in the stamp. Else it is read again
  // next time, until it has settled.
  const bool settled = nowNs - std::max(stamp.changedNs, stamp.modifiedNs) >= settledNs_;
  std::lock_guard lock(mutex_);
  if (settled) {
    if (entries_.size() >= kMaxEntries && !entries_.contains(path)) entries_.clear();
    entries_.insert(path, Entry{stamp, text});
  } else {
    entries_.remove(path);
  }
  return text;
}

}  // namespace kestrune
