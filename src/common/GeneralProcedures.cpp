#include "common/GeneralProcedures.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "platform/CodePage.h"
#include "platform/ComPorts.h"
#include "platform/HexDigits.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

namespace kestrune {

namespace {
// The value that starts at `q`: between double quotes (to the end without a closing one), or up
// to the next separator.
QString valueAt(const QString& t, qsizetype q, const QString& separator) {
  if (q < t.size() && t[q] == QLatin1Char('"')) {
    const qsizetype end = t.indexOf(QLatin1Char('"'), q + 1);
    return end < 0 ? t.mid(q + 1) : t.mid(q + 1, end - q - 1);
  }
  if (separator.isEmpty()) return t.mid(q);
  const qsizetype end = t.indexOf(separator, q, Qt::CaseInsensitive);
  return end < 0 ? t.mid(q) : t.mid(q, end - q);
}

QString parameterValue(QString t, QString k, const QString& assign, const QString& separator, bool putInFront) {
  if (putInFront) {
    if (!t.startsWith(separator, Qt::CaseInsensitive)) t = separator + t;
    if (!k.startsWith(separator, Qt::CaseInsensitive)) k = separator + k;
  }
  const QString wanted = k + assign;
  if (!putInFront || assign.isEmpty()) {
    // A key that may stand anywhere: its first occurrence.
    const qsizetype occurrence = t.indexOf(wanted, 0, Qt::CaseInsensitive);
    if (occurrence < 0) return {};
    const qsizetype p = assign.isEmpty() ? occurrence : t.indexOf(assign, occurrence, Qt::CaseInsensitive);
    return valueAt(t, p + std::max<qsizetype>(1, assign.size()), separator);
  }
  // Key=value pairs: walked word by word, so that a quoted value is passed over whole and a key
  // inside it (a title that holds " ARTIST=") stays part of that value. A word whose text before
  // its first assign holds a double quote is no pair. Each word is looked at once, however long
  // the text.
  const QStringView view(t);
  for (qsizetype at = 0; at >= 0 && at < t.size();) {
    if (view.mid(at).startsWith(wanted, Qt::CaseInsensitive)) {
      const qsizetype p = t.indexOf(assign, at, Qt::CaseInsensitive);
      return valueAt(t, p + assign.size(), separator);
    }
    const qsizetype word = at + separator.size();
    qsizetype next = t.indexOf(separator, word, Qt::CaseInsensitive);
    const QStringView text = view.mid(word, next < 0 ? -1 : next - word);
    const qsizetype a = text.indexOf(assign, 0, Qt::CaseInsensitive);
    const qsizetype q = a < 0 || text.left(a).contains(QLatin1Char('"')) ? -1 : word + a + assign.size();
    if (q >= 0 && q < t.size() && t[q] == QLatin1Char('"')) {
      const qsizetype close = t.indexOf(QLatin1Char('"'), q + 1);
      if (close < 0) return {};  // the rest of the text is that value
      next = t.indexOf(separator, close + 1, Qt::CaseInsensitive);
    }
    at = next;
  }
  return {};
}

bool isUpperHex(QChar c) {
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
}
}  // namespace

QString GetParameterValue(const QString& text, const QString& key, const QString& assign, bool clean,
                          const QString& separator) {
  const bool inFront = !separator.isEmpty() && !key.startsWith(QLatin1Char('<')) && assign != QLatin1String(">");
  QString v = parameterValue(text, key, assign, separator, inFront);
  if (clean) v = GeneralTools::CleanValue(v);
  return v;
}

QString GetParameterValueEx(const QString& text, const QString& key, const QString& assign, bool clean,
                            const QString& separator, bool separatorInFront) {
  QString v = parameterValue(text, key, assign, separator, separatorInFront && !separator.isEmpty());
  if (clean) v = GeneralTools::DecodeEscapes(v);
  return v;
}

// Repeated passes from the start of the text until no "{" is left: "{" + a capital hex digit +
// one character + "}" becomes the character of that code (the second character counts only when
// it is a hex digit, small letters allowed there); any other "{" goes together with the three
// characters after it. An escape that produces "{" is therefore treated again in the next pass.
QString DecodeHexEscapes(const QString& text) {
  QString t = text;
  for (;;) {
    const qsizetype p = t.indexOf(QLatin1Char('{'));
    if (p < 0) return t;
    if (p + 3 < t.size() && isUpperHex(t[p + 1]) && t[p + 3] == QLatin1Char('}')) {
      int value = hexDigitValue(t[p + 1].unicode());
      const int second = hexDigitValue(t[p + 2].unicode());
      if (second >= 0) value = value * 16 + second;
      t.replace(p, 4, QString(codepage::charOf(static_cast<unsigned char>(value))));
    } else {
      t.remove(p, 4);
    }
  }
}

QString XMLEscape(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  t.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  t.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
  t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return t;
}

QString ProperCase(const QString& text) {
  if (text.isEmpty()) return text;
  QStringList pieces = text.split(QLatin1Char(' '));
  for (QString& p : pieces)
    if (!p.isEmpty()) p = p.left(1).toUpper() + p.mid(1).toLower();
  return pieces.join(QLatin1Char(' '));
}

QString GetTempFile(const QString& folder, const QString& extension) {
  WriteDebugLine(QStringLiteral("Start GetTempFile"), 5, indent::In);
  WriteDebugLine(QStringLiteral("Assign a string"), -1, indent::None);
  QString dir = folder;
  if (dir.isEmpty()) {
    WriteDebugLine(QStringLiteral("Get the user's temp path"), -1, indent::None);
    dir = tempFolder().left(1023).trimmed();
    if (dir.isEmpty()) {
      messageBox(QStringLiteral("Error getting a temporary file name :") + QString::number(ENOENT),
                 mb::OkOnly | mb::Critical, ProgramIdentity::current().title);
      WriteDebugLine(QStringLiteral("End GetTempFile"), 5, indent::Out);
      return {};
    }
  }
  WriteDebugLine(QStringLiteral("AlphaNum the app.title"), -1, indent::None);
  WriteDebugLine(QStringLiteral("Call GetTempFilename"), -1, indent::None);
  QString path;
  const int fd = OpenNewTempFile(dir, extension, &path);
  if (fd >= 0) {
    ::close(fd);
    WriteDebugLine(QStringLiteral("Process the return"), -1, indent::None);
  }
  WriteDebugLine(QStringLiteral("End GetTempFile"), 5, indent::Out);
  return fd >= 0 ? path : QString();
}

int OpenNewTempFile(const QString& folder, const QString& extension, QString* path) {
  QString prefix = ProgramIdentity::current().title.toUpper();
  prefix.remove(QLatin1Char(' '));
  prefix = prefix.left(3);
  QString dir = nativePath(folder);
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString hex = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString candidate = dir + QLatin1Char('/') + prefix + hex.toUpper() + QLatin1Char('.') + extension;
    const QByteArray native = QFile::encodeName(candidate);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *path = candidate;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return -1;
}

QString COMPortDevice(int n) { return comPortDevice(n); }

QList<int> GetCOMPorts() {
  const std::vector<int> ports = existingComPorts();
  return QList<int>(ports.begin(), ports.end());
}

QString FormatDateTimeISO(const TimeStamp& stamp) {
  return DateTimeTools::DaySerialToDate(stamp.Day).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
         DateTimeTools::FormatSecondsOfDay(stamp.Seconds, 2);
}

int WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& iniFile,
                  const QString& defaultValue) {
  if (value == defaultValue) return ini::writeString(section, key, std::nullopt, iniFile) ? 1 : 0;
  return ini::writeString(section, key, value, iniFile) ? 1 : 0;
}

QString GetUpdateInfoFileName() {
  const ProgramIdentity& id = ProgramIdentity::current();
  const QString folder = id.programFolder();
  const QString own = findFileNoCase(folder, id.exeName + QStringLiteral(".rtf"));
  if (!own.isEmpty() && QFileInfo(own).isFile()) return own;
  return joinPath(folder, QStringLiteral("Updates.rtf"));
}

bool StringToByteArray(QByteArray& bytes, const QString& text) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i >= text.size()) {
      bytes[i] = 0;
      continue;
    }
    const int b = codepage::byteOf(text[i]);
    if (b < 0) return false;
    bytes[i] = char(b);
  }
  return true;
}

}  // namespace kestrune
