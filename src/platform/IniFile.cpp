#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace kestrune::ini {

namespace {

QStringList readLines(const QString& file) {
  QFile f(nativePath(file));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = codepage::decodeFile(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

bool isSection(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return false;
  const qsizetype end = t.indexOf(QLatin1Char(']'));
  if (end < 0) return false;
  if (name) *name = t.mid(1, end - 1).trimmed();
  return true;
}

bool splitKey(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  *key = t.left(eq).trimmed();
  *value = t.mid(eq + 1).trimmed();
  return true;
}

}  // namespace

QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file, int bufferSize) {
  QString current;
  bool inSection = false;
  QString result = defaultValue;
  for (const QString& line : readLines(file)) {
    QString name;
    if (isSection(line, &name)) {
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection) continue;
    QString k, v;
    if (splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
      if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                            (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
      result = v;
      break;
    }
  }
  if (bufferSize > 0 && result.size() > bufferSize - 1) result.truncate(bufferSize - 1);
  return result;
}

int getInt(const QString& section, const QString& key, int defaultValue, const QString& file) {
  const QString marker = QStringLiteral("\x01missing\x01");
  const QString v = getString(section, key, marker, file);
  if (v == marker) return defaultValue;
  qsizetype i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) {
    negative = v[i] == QLatin1Char('-');
    ++i;
  }
  qint64 n = 0;
  while (i < v.size() && v[i].isDigit() && v[i].unicode() < 128) {
    n = n * 10 + (v[i].unicode() - '0');
    if (n > 0xFFFFFFFFLL) break;
    ++i;
  }
  return int(negative ? -n : n);
}

bool writeString(const QString& section, const std::optional<QString>& key,
                 const std::optional<QString>& value, const QString& file) {
  QStringList lines = readLines(file);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  qsizetype sectionStart = -1, sectionEnd = lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString name;
    if (isSection(lines[i], &name)) {
      if (sectionStart >= 0) {
        sectionEnd = i;
        break;
      }
      if (name.compare(section, Qt::CaseInsensitive) == 0) sectionStart = i;
    }
  }
  if (!key) {
    if (sectionStart >= 0) lines.remove(sectionStart, sectionEnd - sectionStart);
  } else {
    qsizetype keyLine = -1;
    if (sectionStart >= 0)
      for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
        QString k, v;
        if (splitKey(lines[i], &k, &v) && k.compare(*key, Qt::CaseInsensitive) == 0) {
          keyLine = i;
          break;
        }
      }
    if (!value) {
      if (keyLine >= 0) lines.removeAt(keyLine);
    } else {
      const QString entry = *key + QLatin1Char('=') + *value;
      if (keyLine >= 0) {
        lines[keyLine] = entry;
      } else if (sectionStart >= 0) {
        qsizetype at = sectionEnd;
        while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, entry);
      } else {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
      }
    }
  }
  QSaveFile out(nativePath(file));
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(codepage::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  return out.commit();
}

QStringList sectionNames(const QString& file) {
  QStringList out;
  for (const QString& line : readLines(file)) {
    QString name;
    if (isSection(line, &name)) out << name;
  }
  return out;
}

QStringList keyNames(const QString& section, const QString& file) {
  QStringList out;
  bool inSection = false;
  for (const QString& line : readLines(file)) {
    QString name;
    if (isSection(line, &name)) {
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    QString k, v;
    if (inSection && splitKey(line, &k, &v)) out << k;
  }
  return out;
}

}  // namespace kestrune::ini
