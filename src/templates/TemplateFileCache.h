#pragma once
// The text of template files (in the code page, or UTF-8 after a byte-order mark or for an XML
// page that declares UTF-8: IsUtf8XmlPage), read and decoded once and then
// again only when the file has changed: pages are made from the same few templates at every item.
// A file is known by its device, inode, size, change and modification times (one stat a use); as
// a file rewritten within the granularity of its times could keep them all, a text is only reused
// once its file had not been touched for a while when it was read.
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace kestrune {

class TemplateFileCache {
 public:
  static TemplateFileCache& instance();
  // A cache that reuses a text once its file had been left alone for `settledNs` when it was read.
  explicit TemplateFileCache(qint64 settledNs = kSettledNs) : settledNs_(settledNs) {}

  // The text of the file at `path`; none when it is not a file or holds nothing (as
  // FileSystemTools::FileLength(path) <= 0).
  std::optional<QString> load(const QString& path);

  // How long a file must have been left alone before its text is reused, in nanoseconds: above
  // the coarsest time granularity of a file system a template may be on (two seconds).
  static constexpr qint64 kSettledNs = 3'000'000'000;

 private:
  struct Stamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, changedNs = 0, modifiedNs = 0;
    int codePage = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp stamp;
    QString text;
  };
  const qint64 settledNs_;
  std::mutex mutex_;
  QHash<QString, Entry> entries_;  // only texts that may be reused
};

}  // namespace kestrune
