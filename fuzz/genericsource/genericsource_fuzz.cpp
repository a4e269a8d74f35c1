// Writes random generic item files and reads them as the program does (as files, through the six
// field definitions, which the first input bytes set), and checks what the reader promises:
// - a file that stays as it is reads; read again only when changed, it reads nothing and leaves
//   the items as they were;
// - one item per line (CR LF, CR and LF each end one), and one empty item before them when the
//   first line's status says it is not on air; nothing else comes from nowhere;
// - the same lines with other line ends read as the same items;
// - titles and artists come without surrounding blanks, and only from a field that is set;
//   the reference is a plain decimal number, the type one the program knows, the length a number.
// The first 12 bytes give the definitions (two a field), the rest is the file.
//   build-fuzz/fuzz/genericsource/genericsource_fuzz -max_len=4096 NEW_CORPUS fuzz/genericsource/corpus
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/TextTools.h"
#include "platform/CodePage.h"
#include "platform/ProblemReport.h"
#include "templates/GenericItemSource.h"

using namespace kestrune;

namespace {

QTemporaryDir* g_dir = nullptr;
constexpr size_t kDefinitionBytes = 2 * kGenericFieldCount;

void check(bool ok, const char* what, const QString& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, qPrintable(detail));
  abort();
}

void write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "writing the input");
  f.write(bytes);
}

// What an item read from the file shows.
QString describe(const PlayoutItem& item) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(item.itemType)
      .arg(item.itemTitle, item.artistName[0], item.cartNumber)
      .arg(double(item.estimatedLength), 0, 'g', 9)
      .arg(double(item.scheduledLength), 0, 'g', 9);
}

QStringList describe(const std::vector<PlayoutItemPtr>& items) {
  QStringList out;
  for (const auto& item : items) out << (item ? describe(*item) : QStringLiteral("<null>"));
  return out;
}

// The same bytes with every line end (CR LF, CR, LF) written as `end`; a line end is the same
// byte in the code page and in UTF-8.
QByteArray withLineEnds(QByteArray bytes, const QByteArray& end) {
  bytes.replace("\r\n", "\n");
  bytes.replace('\r', '\n');
  return bytes.replace("\n", end);
}

void setDefinition(cTextField& field, uint8_t a, uint8_t b) {
  static const char* const delimiters[] = {"", "|", ",", "\t", "<td>", "</td>", "\"", "  "};
  field.Start = a % 12;
  field.Length = (a / 12) % 12;
  field.LineNumber = b % 3;
  field.CorrectCase = (b >> 2) % 4;
  field.HTMLCellNumber = (b >> 4) % 3;
  field.SetRawPrefix(QString::fromLatin1(delimiters[(b >> 6) * 2 % 8]));
  field.SetRawSuffix(QString::fromLatin1(delimiters[(a >> 5) % 8]));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  g_dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
              ? new QTemporaryDir(QStringLiteral("/dev/shm/kestrune-generic-fuzz-XXXXXX"))
              : new QTemporaryDir;
  check(g_dir->isValid(), "a folder for the files");
  setProblemReporter([](const QString&) {});
  for (auto& definition : GenericFieldDefinitions()) definition = std::make_shared<cTextField>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDefinitionBytes) return 0;
  auto& defs = GenericFieldDefinitions();
  for (int f = 0; f < kGenericFieldCount; ++f) setDefinition(*defs[f], data[2 * f], data[2 * f + 1]);
  const QByteArray bytes(reinterpret_cast<const char*>(data + kDefinitionBytes), qsizetype(size - kDefinitionBytes));
  const QString file = g_dir->filePath(QStringLiteral("now playing.txt"));
  write(file, bytes);
  resetGenericFileTimes();

  std::vector<PlayoutItemPtr> items;
  check(ReadGenericSourceFile(file, items, true), "a file that stays as it is reads");
  const QStringList first = describe(items);
  std::vector<PlayoutItemPtr> unchanged = items;
  check(!ReadGenericSourceFile(file, unchanged, true), "an unchanged file reads nothing when only changes count");
  check(describe(unchanged) == first, "an unchanged file leaves the items as they were");

  // One item a line, and the empty item before the first when that one is not on air.
  QString text = codepage::decodeFile(bytes);
  const qsizetype lines =
      1 + text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) - text.count(QLatin1String("\r\n"));
  const bool statusSet = defs[kGenericStatus]->HasSettings();
  check(qsizetype(items.size()) == lines || (statusSet && qsizetype(items.size()) == lines + 1), "one item a line",
        QStringLiteral("%1 items, %2 lines").arg(items.size()).arg(lines));
  if (qsizetype(items.size()) == lines + 1)
    check(items[0] && items[0]->isEmpty() && items[0]->itemTitle.isEmpty(), "the item before the first is empty");

  static const QRegularExpression decimal(QStringLiteral("^(0|-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?)$"));
  for (size_t i = 0; i < items.size(); ++i) {
    check(items[i] != nullptr, "every item is there");
    const PlayoutItem& item = *items[i];
    if (qsizetype(items.size()) == lines + 1 && i == 0) continue;
    check(item.itemTitle == TextTools::TrimBlanks(item.itemTitle), "a title without surrounding blanks",
          item.itemTitle);
    check(item.artistName[0] == TextTools::TrimBlanks(item.artistName[0]), "an artist without surrounding blanks");
    if (!defs[kGenericTitle]->HasSettings()) check(item.itemTitle.isEmpty(), "a title only from a field that is set");
    if (!defs[kGenericArtist]->HasSettings())
      check(item.artistName[0].isEmpty(), "an artist only from a field that is set");
    if (defs[kGenericHDReference]->HasSettings())
      check(decimal.match(item.cartNumber).hasMatch(), "a reference is a plain decimal number", item.cartNumber);
    else
      check(item.cartNumber.isEmpty(), "a reference only from a field that is set");
    const qint32 type = item.itemType;
    check(type == itemtype::kSong || type == itemtype::kJingle || type == itemtype::kNewsAudio ||
              type == itemtype::kNewsStory || type == itemtype::kAdvert || type == itemtype::kCart,
          "a type the program knows", QString::number(type));
    check(std::isfinite(item.estimatedLength) && item.estimatedLength == item.scheduledLength,
          "the length is a number, estimated and scheduled alike");
  }

  // The same lines with other line ends.
  for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
    write(file, withLineEnds(bytes, end));
    std::vector<PlayoutItemPtr> again;
    check(ReadGenericSourceFile(file, again, false), "the file with other line ends reads");
    check(describe(again) == first, "other line ends read as the same items", QString::fromLatin1(end.toHex()));
  }
  return 0;
}
