// Feeds random settings files (output definitions, Muxgate's services.ini, the playout and generic
// source files all read through it) to the INI reader, and checks what the reader and the writer
// promise each other:
// - every key the file lists reads the same through a snapshot, through a fresh read, and read
//   again;
// - a write of an existing key reads back as written, and every other key keeps its value;
// - a new key reads back in its section, and its removal leaves the file reading as before.
// Lines that cannot be read as text (NUL bytes, broken UTF-8 after a byte-order mark) are kept
// out: each one of those is remembered for the run (so that it is reported once), which would fill
// a long run's memory; the tests hold that path.
//   build-fuzz/fuzz/ini/ini_file_fuzz -max_len=4096 NEW_CORPUS fuzz/ini/corpus
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/ProblemReport.h"

using namespace kestrune;

namespace {

QTemporaryDir* g_dir = nullptr;

void check(bool ok, const char* what, const QString& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, qPrintable(detail));
  abort();
}

// Section and key as the reader matches them (without regard to case), once each, in file order.
struct Entry {
  QString section, key;
};
QString matchKey(const QString& section, const QString& key) { return section.toLower() + '\n' + key.toLower(); }

QHash<QString, QString> readAll(const QString& file, QList<Entry>* order = nullptr) {
  QHash<QString, QString> values;
  const ini::Snapshot snapshot(file);
  for (const QString& section : ini::sectionNames(file))
    for (const QString& key : ini::keyNames(section, file)) {
      const QString id = matchKey(section, key);
      if (values.contains(id)) continue;
      const QString value = snapshot.getString(section, key, QStringLiteral("\x01missing"));
      check(value != QLatin1String("\x01missing"), "a listed key reads", id);
      check(ini::getString(section, key, QString(), file) == value, "snapshot and fresh read agree", id);
      values.insert(id, value);
      if (order) order->append({section, key});
    }
  return values;
}

void sameExcept(const QHash<QString, QString>& before, const QHash<QString, QString>& after, const QString& skip) {
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (it.key() == skip) continue;
    check(after.contains(it.key()), "a key the write did not name is still there", it.key());
    check(after.value(it.key()) == it.value(), "a key the write did not name keeps its value", it.key());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  // On tmpfs where there is one: every write is synced to disk.
  g_dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
              ? new QTemporaryDir(QStringLiteral("/dev/shm/kestrune-ini-fuzz-XXXXXX"))
              : new QTemporaryDir;
  check(g_dir->isValid(), "a folder for the files");
  // What the reader reports (a file it could not open) is not the fuzzer's business.
  setProblemReporter([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  bytes.replace('\0', ' ');
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = "\xEF\xBB\xBF" + QString::fromUtf8(bytes.mid(3)).toUtf8();
  const QString file = g_dir->filePath(QStringLiteral("Definition.ini"));
  {
    QFile f(file);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "writing the input");
    f.write(bytes);
  }
  QList<Entry> order;
  const QHash<QString, QString> first = readAll(file, &order);
  check(readAll(file) == first, "a file read twice reads the same");

  // An existing key, picked by the input's length, rewritten with a plain value.
  if (!order.isEmpty()) {
    const Entry& e = order[qsizetype(size % size_t(order.size()))];
    const QString value = QStringLiteral("written %1").arg(size);
    check(ini::writeString(e.section, e.key, value, file), "writing an existing key");
    const QHash<QString, QString> after = readAll(file);
    const QString id = matchKey(e.section, e.key);
    check(after.value(id) == value, "a written key reads back", id);
    sameExcept(first, after, id);
    check(after.size() == first.size(), "a rewrite adds no key");
  }

  // A new key in a section of the file (or a new one), then removed again.
  const QString section = order.isEmpty() ? QStringLiteral("Added") : order.last().section;
  const QString key = QStringLiteral("KestruneFuzzAdded");
  const QString id = matchKey(section, key);
  const QHash<QString, QString> before = readAll(file);
  if (!before.contains(id)) {
    check(ini::writeString(section, key, QStringLiteral("new value"), file), "writing a new key");
    QHash<QString, QString> after = readAll(file);
    check(ini::getString(section, key, QString(), file) == QLatin1String("new value"), "a new key reads back", id);
    sameExcept(before, after, id);
    check(ini::writeString(section, key, std::nullopt, file), "removing a key");
    after = readAll(file);
    check(!after.contains(id), "a removed key is gone", id);
    check(after == before, "a removed key leaves the file reading as before");
  }
  return 0;
}
