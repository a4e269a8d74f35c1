#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <mutex>

#include "platform/DamagedFile.h"
#include "platform/FileWriting.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"
#include "platform/RegFormat.h"

// Each hive lives in one .reg file. A process keeps the parsed tree and the identity of the file
// it came from (device, inode, size, times): every read first compares that identity with the
// file's (one stat), so a change by another process is seen at the next read. Every write takes
// an exclusive flock on "<hive>.reg.lock", re-reads the file if it changed, applies the change,
// writes the whole hive to "<hive>.reg.tmp", syncs it and renames it over the hive: a crash at any
// moment leaves either the old or the new file.
namespace kestrune {

void RegistryBatch::setString(RegRoot root, const QString& key, const QString& name, const QString& value) {
  ops_.push_back({Op::Kind::SetString, root, key, name, value, 0});
}
void RegistryBatch::setDword(RegRoot root, const QString& key, const QString& name, quint32 value) {
  ops_.push_back({Op::Kind::SetDword, root, key, name, {}, value});
}
void RegistryBatch::deleteValue(RegRoot root, const QString& key, const QString& name) {
  ops_.push_back({Op::Kind::DeleteValue, root, key, name, {}, 0});
}
void RegistryBatch::deleteKey(RegRoot root, const QString& key) {
  ops_.push_back({Op::Kind::DeleteKey, root, key, {}, {}, 0});
}
void RegistryBatch::createKey(RegRoot root, const QString& key) {
  ops_.push_back({Op::Kind::CreateKey, root, key, {}, {}, 0});
}

namespace {

using regformat::Key;

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  static FileStamp of(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
  }
  bool operator==(const FileStamp& o) const {
    if (exists != o.exists) return false;
    if (!exists) return true;
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

QString hiveName(RegRoot root) {
  return root == RegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE") : QStringLiteral("HKEY_CURRENT_USER");
}

QStringList keyParts(const QString& key) { return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

bool validKeyPath(const QString& key) {
  for (QChar c : key)
    if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85)) return false;
  return true;
}

}  // namespace

struct Registry::Impl {
  struct Hive {
    RegRoot root;
    QString name;
    QString path;
    QByteArray pathBytes, tmpBytes, lockBytes, folderBytes;
    std::unique_ptr<Key> tree = std::make_unique<Key>();
    QHash<QString, Key*> paths;  // key path as asked -> key; cleared whenever a key may go away
    FileStamp stamp;
    bool loaded = false;
    bool damaged = false;  // the file as last read had lines that could not be read
    // The file is there but could not be read (no permission, an I/O error): its settings are
    // unknown, so it is never written until it can be read again. `why` says what failed.
    bool unreadable = false;
    QString why;
    int lockFd = -1;
    int fileFd = -1;  // the hive file as last read or written: an fstat tells whether it was replaced
  };
  Hive hives[2];
  std::recursive_mutex mutex;
  bool folderChecked = false;
  // Problems are told only once the registry is consistent and no hive is locked: the reporter
  // may show a message or write settings itself.
  QStringList pending;
  void report(const QString& text) { pending << text; }
  void flush() {
    if (pending.isEmpty()) return;
    QStringList now;
    {
      std::lock_guard g(mutex);
      now.swap(pending);
    }
    for (const QString& t : now) reportProblem(t);
  }
  struct Flush {
    Impl* d;
    ~Flush() { d->flush(); }
  };

  Impl() {
    for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
      Hive& h = hives[int(root)];
      h.root = root;
      h.name = hiveName(root);
      h.path = Registry::hivePath(root);
      h.pathBytes = QFile::encodeName(h.path);
      h.tmpBytes = h.pathBytes + ".tmp";
      h.lockBytes = h.pathBytes + ".lock";
      h.folderBytes = QFile::encodeName(joinPath(machineRoot(), QStringLiteral("registry")));
      h.tree->name = h.name;
    }
  }
  ~Impl() {
    for (Hive& h : hives) {
      if (h.lockFd >= 0) ::close(h.lockFd);
      if (h.fileFd >= 0) ::close(h.fileFd);
    }
  }

  void emptyTree(Hive& h) {
    h.tree = std::make_unique<Key>();
    h.tree->name = h.name;
  }

  // A hive file that exists but cannot be read: told once when it becomes so.
  void markUnreadable(Hive& h, bool wasUnreadable, int error) {
    emptyTree(h);
    h.unreadable = true;
    h.why = QString::fromLocal8Bit(strerror(error));
    if (!wasUnreadable)
      report(QStringLiteral("The settings file %1 cannot be read (%2). Its settings are not used, and nothing is "
                            "written to it until it can be read again.")
                 .arg(h.path, h.why));
  }

  // Reads the hive file into the tree (an absent file is an empty hive).
  void load(Hive& h) {
    const bool wasUnreadable = h.unreadable;
    h.loaded = true;
    h.paths.clear();
    h.damaged = false;
    h.unreadable = false;
    if (h.fileFd >= 0) ::close(h.fileFd);
    const int fd = h.fileFd = ::open(h.pathBytes.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      emptyTree(h);
      // Kept for an unreadable file too, so that reads try again only once it has changed.
      h.stamp = currentStamp(h);
      if (error != ENOENT) markUnreadable(h, wasUnreadable, error);
      return;
    }
    struct stat st {};
    ::fstat(fd, &st);
    h.stamp = FileStamp::of(st);
    QByteArray bytes;
    bytes.resize(st.st_size > 0 ? qsizetype(st.st_size) : 0);
    qsizetype got = 0;
    for (;;) {
      if (got == bytes.size()) bytes.resize(got + 65536);
      const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Part of a file is not the file: writing it back would lose the rest.
        markUnreadable(h, wasUnreadable, errno);
        return;
      }
      if (n == 0) break;
      got += n;
    }
    bytes.truncate(got);
    regformat::ParseResult r = regformat::parse(bytes, h.name);
    h.tree = std::move(r.root);
    if (r.damaged()) {
      h.damaged = true;
      QStringList lines;
      for (int n : r.badLineNumbers) lines << QString::number(n);
      QStringList what;
      if (r.badLines > 0) what << QStringLiteral("%1 line(s) could not be read").arg(r.badLines);
      if (r.suspectEncoding) what << QStringLiteral("some text is not UTF-8 (read as Latin-1)");
      if (r.missingHeader) what << QStringLiteral("the registry file header is missing");
      if (!lines.isEmpty()) what << QStringLiteral("see line %1").arg(lines.join(QStringLiteral(", ")));
      report(QStringLiteral("The settings file %1 is damaged: %2. The settings that could be read are used; "
                            "the file is copied to a name ending \".damaged-\" and the date before it is "
                            "next written.")
                 .arg(h.path, what.join(QStringLiteral("; "))));
    }
  }

  FileStamp currentStamp(const Hive& h) const {
    struct stat st {};
    if (::stat(h.pathBytes.constData(), &st) != 0) return FileStamp();
    return FileStamp::of(st);
  }

  // Before every read: take another process's change into account. Writers always replace the
  // file, which leaves the one we hold without a link; a change in place shows in its size or
  // times. An fstat of the open file costs far less than a stat of the path.
  Hive& fresh(RegRoot root) {
    Hive& h = hives[int(root)];
    // NOLINTNEXTLINE(bugprone-branch-clone): three ways of seeing that the file changed
    if (!h.loaded) {
      load(h);
    } else if (h.fileFd >= 0) {
      struct stat st {};
      if (::fstat(h.fileFd, &st) != 0 || st.st_nlink == 0 || !(FileStamp::of(st) == h.stamp)) load(h);
    } else if (!(currentStamp(h) == h.stamp)) {
      load(h);
    }
    return h;
  }

  Key* find(Hive& h, const QString& key, bool create) {
    auto it = h.paths.constFind(key);
    if (it != h.paths.constEnd()) return it.value();
    Key* k = h.tree.get();
    for (const QString& p : keyParts(key)) {
      k = k->child(p, create);
      if (!k) return nullptr;
    }
    if (h.paths.size() > 100000) h.paths.clear();
    h.paths.insert(key, k);
    return k;
  }

  // Applies the ops of one hive to its tree; true when anything changed.
  bool run(Hive& h, const RegistryBatch::Op& op) {
    using K = RegistryBatch::Op::Kind;
    switch (op.kind) {
      case K::SetString:
      case K::SetDword: {
        RegValue v;
        v.type = op.kind == K::SetString ? RegValue::Type::String : RegValue::Type::Dword;
        if (op.kind == K::SetString) v.text = op.text;
        v.dword = op.kind == K::SetDword ? op.dword : 0;
        const bool existed = find(h, op.key, false) != nullptr;
        return find(h, op.key, true)->setValue(op.name, v) || !existed;
      }
      case K::DeleteValue:
        if (Key* k = find(h, op.key, false)) return k->removeValue(op.name);
        return false;
      case K::DeleteKey: {
        QStringList p = keyParts(op.key);
        if (p.isEmpty()) return false;  // a hive itself cannot be deleted
        const QString last = p.takeLast();
        Key* parent = find(h, p.join(QLatin1Char('\\')), false);
        if (!parent || parent->children.erase(regformat::lowerName(last)) == 0) return false;
        h.paths.clear();
        return true;
      }
      case K::CreateKey: {
        if (find(h, op.key, false)) return false;
        find(h, op.key, true);
        return true;
      }
    }
    return false;
  }

  bool lock(Hive& h) {
    if (::mkdir(h.folderBytes.constData(), 0700) != 0) {
      if (errno != EEXIST) return false;
      if (!folderChecked) ::chmod(h.folderBytes.constData(), 0700);  // made by someone else: private all the same
    }
    folderChecked = true;
    if (h.lockFd < 0) {
      h.lockFd = ::open(h.lockBytes.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (h.lockFd < 0) return false;
    }
    while (::flock(h.lockFd, LOCK_EX) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  void unlock(Hive& h) {
    if (h.lockFd >= 0) ::flock(h.lockFd, LOCK_UN);
  }

  // Writes the tree of a locked hive: temporary file beside it, synced, renamed over it.
  bool writeFile(Hive& h) {
    const QByteArray data = regformat::serialize(*h.tree, h.name, qsizetype(h.stamp.size));
    const int fd = ::open(h.tmpBytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fdatasync(fd) == 0;
    if (ok) ok = ::rename(h.tmpBytes.constData(), h.pathBytes.constData()) == 0;
    if (!ok) {
      ::close(fd);
      ::unlink(h.tmpBytes.constData());
      return false;
    }
    if (h.fileFd >= 0) ::close(h.fileFd);
    h.fileFd = fd;
    struct stat st {};
    h.stamp = ::fstat(fd, &st) == 0 ? FileStamp::of(st) : FileStamp();
    // Make the rename itself durable.
    const int dir = ::open(h.folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  bool commit(const RegistryBatch& batch) {
    bool touches[2] = {false, false};
    for (const auto& op : batch.ops()) {
      if (!validKeyPath(op.key)) return false;
      touches[int(op.root)] = true;
    }
    bool allOk = true;
    // Lock in a fixed order so that two processes never wait for each other.
    for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
      if (!touches[int(root)]) continue;
      Hive& h = hives[int(root)];
      if (!lock(h)) {
        report(QStringLiteral("The settings file %1 could not be locked for writing (%2).")
                   .arg(h.path, QString::fromLocal8Bit(strerror(errno))));
        allOk = false;
        continue;
      }
      // An unreadable file is tried again at every write: it may have become readable.
      if (!h.loaded || h.unreadable || !(currentStamp(h) == h.stamp)) load(h);
      if (h.unreadable) {
        report(QStringLiteral("The settings file %1 cannot be read (%2), so it is not written; the change is not "
                              "kept.")
                   .arg(h.path, h.why));
        unlock(h);
        allOk = false;
        continue;
      }
      bool changed = false;
      for (const auto& op : batch.ops())
        if (op.root == root) changed = run(h, op) || changed;
      bool ok = true;
      if (changed) {
        if (h.damaged) {
          const QString copy = keepDamagedCopy(h.path);
          if (copy.isEmpty()) {
            report(QStringLiteral("The damaged settings file %1 could not be copied aside, so it is not "
                                  "rewritten; the change is not kept.")
                       .arg(h.path));
            ok = false;
          } else {
            report(QStringLiteral("The damaged settings file %1 was copied to %2 before being rewritten.")
                       .arg(h.path, copy));
          }
        }
        if (ok && !writeFile(h)) {
          report(QStringLiteral("The settings file %1 could not be written (%2); the change is not kept.")
                     .arg(h.path, QString::fromLocal8Bit(strerror(errno))));
          ok = false;
        }
        if (ok) {
          h.damaged = false;
        } else {
          load(h);  // back to what the file holds
        }
      }
      unlock(h);
      allOk = allOk && ok;
    }
    return allOk;
  }
};

namespace {
std::unique_ptr<Registry>& holder() {
  static std::unique_ptr<Registry> r;
  return r;
}
}  // namespace

Registry& Registry::instance() {
  auto& h = holder();
  if (!h) h = std::make_unique<Registry>();
  return *h;
}
void Registry::resetInstance() { holder().reset(); }

Registry::Registry() : d(std::make_unique<Impl>()) {}
Registry::~Registry() = default;

QString Registry::hivePath(RegRoot root) {
  return joinPath({machineRoot(), QStringLiteral("registry"),
                   root == RegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE.reg")
                                                 : QStringLiteral("HKEY_CURRENT_USER.reg")});
}

bool Registry::keyExists(RegRoot root, const QString& key) {
  Impl::Flush f{d.get()};
  std::lock_guard g(d->mutex);
  return d->find(d->fresh(root), key, false) != nullptr;
}

std::optional<RegValue> Registry::value(RegRoot root, const QString& key, const QString& name) {
  Impl::Flush f{d.get()};
  std::lock_guard g(d->mutex);
  Key* k = d->find(d->fresh(root), key, false);
  if (!k) return std::nullopt;
  if (RegValue* v = k->value(name)) return *v;
  return std::nullopt;
}

QStringList Registry::subKeys(RegRoot root, const QString& key) {
  Impl::Flush f{d.get()};
  std::lock_guard g(d->mutex);
  QStringList out;
  if (Key* k = d->find(d->fresh(root), key, false))
    for (const auto& [lower, c] : k->children) out << c->name;
  return out;
}

QStringList Registry::valueNames(RegRoot root, const QString& key) {
  Impl::Flush f{d.get()};
  std::lock_guard g(d->mutex);
  QStringList out;
  if (Key* k = d->find(d->fresh(root), key, false))
    for (const auto& [name, v] : k->values) out << name;
  return out;
}

bool Registry::apply(const RegistryBatch& batch) {
  if (batch.isEmpty()) return true;
  Impl::Flush f{d.get()};
  std::lock_guard g(d->mutex);
  return d->commit(batch);
}

bool Registry::setString(RegRoot root, const QString& key, const QString& name, const QString& value) {
  RegistryBatch b;
  b.setString(root, key, name, value);
  return apply(b);
}
bool Registry::setDword(RegRoot root, const QString& key, const QString& name, quint32 value) {
  RegistryBatch b;
  b.setDword(root, key, name, value);
  return apply(b);
}
bool Registry::deleteValue(RegRoot root, const QString& key, const QString& name) {
  RegistryBatch b;
  b.deleteValue(root, key, name);
  return apply(b);
}
bool Registry::deleteKey(RegRoot root, const QString& key) {
  RegistryBatch b;
  b.deleteKey(root, key);
  return apply(b);
}
bool Registry::createKey(RegRoot root, const QString& key) {
  RegistryBatch b;
  b.createKey(root, key);
  return apply(b);
}

}  // namespace kestrune
