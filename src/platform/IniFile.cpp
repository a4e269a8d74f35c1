#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include "platform/CodePage.h"
#include "platform/DamagedFile.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"

// Every call reads the file again, as the Windows functions do, so that a file edited by hand or
// by another program is seen at once. Lines are kept as their original bytes: a write changes
// only the line it concerns and leaves every other byte of the file as it was.
namespace kestrune::ini {

namespace {

struct Line {
  QByteArray raw;  // as in the file, without the line end
  QString text;    // decoded
  bool bad = false;
};

struct IniText {
  QString path;
  std::vector<Line> lines;
  bool exists = false;
  bool unreadable = false;  // there, but could not be opened: never rewritten
  bool utf8 = false;        // started with a UTF-8 byte-order mark: written back as UTF-8 with the mark
  int badLines = 0;
};

// Damaged files already told about / already copied aside in this run: path -> the unreadable
// lines seen, so a file is not copied again on every write for the same old damage.
QHash<QString, QSet<QByteArray>>& reported() {
  static QHash<QString, QSet<QByteArray>> r;
  return r;
}
// Files that exist but could not be opened, already told about in this run.
QSet<QString>& unopenable() {
  static QSet<QString> u;
  return u;
}
QHash<QString, QSet<QByteArray>>& copied() {
  static QHash<QString, QSet<QByteArray>> c;
  return c;
}

bool allKnown(const IniText& t, const QSet<QByteArray>& known) {
  for (const Line& l : t.lines)
    if (l.bad && !known.contains(l.raw)) return false;
  return true;
}
void remember(const IniText& t, QSet<QByteArray>& known) {
  for (const Line& l : t.lines)
    if (l.bad) known.insert(l.raw);
}

QString resolve(const QString& file) {
  const QString path = nativePath(file);
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  // The Windows program's files were found whatever the case of their names.
  const QFileInfo fi(path);
  const QString found = findFileNoCase(fi.path(), fi.fileName());
  return found.isEmpty() ? path : found;
}

// Trimmed, and without byte-order marks among the leading blanks: the UTF-8 decoder drops a mark
// at the very start of a line's bytes, so one after a blank must not make a name of its own (a
// write, which starts the line with the name, would rename the key).
QString trimmedName(const QString& text) {
  QString t = text.trimmed();
  while (t.startsWith(QChar(0xFEFF))) t = t.mid(1).trimmed();
  return t;
}

bool sectionLine(const QString& line, QString* name) {
  const QString t = trimmedName(line);
  if (!t.startsWith(QLatin1Char('['))) return false;
  const qsizetype end = t.indexOf(QLatin1Char(']'));
  if (end < 0) return false;
  if (name) *name = t.mid(1, end - 1).trimmed();
  return true;
}

bool keyLine(const QString& line, QString* key, QString* value) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  const QString t = trimmedName(line);
  if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
  *key = trimmedName(line.left(eq));
  if (value) *value = line.mid(eq + 1).trimmed();
  return true;
}

IniText readFile(const QString& file) {
  IniText t;
  t.path = resolve(file);
  QFile f(t.path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (QFileInfo::exists(t.path)) {
      t.unreadable = true;
      if (!unopenable().contains(t.path)) {
        unopenable().insert(t.path);
        reportProblem(QStringLiteral("The settings file %1 cannot be opened (%2). Its settings are not used, and it "
                                     "is not written while it cannot be opened.")
                          .arg(t.path, f.errorString()));
      }
    }
    return t;
  }
  t.exists = true;
  QByteArray bytes = f.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    t.utf8 = true;
    bytes.remove(0, 3);
  }
  const bool utf8Page = t.utf8 || codepage::current() == 65001;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    Line l;
    l.raw = bytes.mid(start, end - start);
    start = end + 1;
    if (l.raw.endsWith('\r')) l.raw.chop(1);
    if (utf8Page) {
      l.bad = !QByteArrayView(l.raw).isValidUtf8();
      l.text = QString::fromUtf8(l.raw);
    } else {
      l.text = codepage::toUnicode(l.raw);
    }
    // Only what cannot be read as text is damage. What the Windows functions pass over (comments,
    // lines without "=", lines before the first section, a "[" without "]") is kept as it is.
    if (l.raw.contains('\0')) l.bad = true;
    if (l.bad) ++t.badLines;
    t.lines.push_back(std::move(l));
  }
  if (t.badLines > 0) {
    QSet<QByteArray>& known = reported()[t.path];
    if (!allKnown(t, known)) {
      remember(t, known);
      QStringList numbers;
      for (size_t i = 0; i < t.lines.size() && numbers.size() < 10; ++i)
        if (t.lines[i].bad) numbers << QString::number(i + 1);
      reportProblem(QStringLiteral("The settings file %1 is damaged: %2 line(s) could not be read (see line %3). "
                                   "Those lines are ignored; the file is copied to a name ending \".damaged-\" and "
                                   "the date before it is next written.")
                        .arg(t.path)
                        .arg(t.badLines)
                        .arg(numbers.join(QStringLiteral(", "))));
    }
  }
  return t;
}

// The value of a key line: trimmed, without one pair of enclosing quotes.
QString unquote(QString v) {
  if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                        (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
    v = v.mid(1, v.size() - 2);
  return v;
}

std::optional<QString> lookUp(const IniText& t, const QString& section, const QString& key) {
  bool in = false;
  const QString wantedKey = key.trimmed();
  const QString wantedSection = section.trimmed();
  for (const Line& l : t.lines) {
    if (l.bad) continue;
    QString name;
    if (sectionLine(l.text, &name)) {
      in = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
      continue;
    }
    QString k, v;
    if (in && keyLine(l.text, &k, &v) && k.compare(wantedKey, Qt::CaseInsensitive) == 0) return unquote(v);
  }
  return std::nullopt;
}

QString cut(QString s, int bufferSize) {
  if (bufferSize <= 0) return {};
  if (s.size() > bufferSize - 1) s.truncate(bufferSize - 1);
  return s;
}

QByteArray encode(const IniText& t, const QString& text) {
  return t.utf8 ? text.toUtf8() : codepage::fromUnicode(text);
}

bool save(const IniText& t) {
  if (t.badLines > 0) {
    QSet<QByteArray>& known = copied()[t.path];
    if (!allKnown(t, known)) {
      const QString copy = keepDamagedCopy(t.path);
      if (copy.isEmpty()) {
        reportProblem(QStringLiteral("The damaged settings file %1 could not be copied aside, so it is not "
                                     "rewritten; the change is not kept.")
                          .arg(t.path));
        return false;
      }
      remember(t, known);
      reportProblem(
          QStringLiteral("The damaged settings file %1 was copied to %2 before being rewritten.").arg(t.path, copy));
    }
  }
  QByteArray out;
  if (t.utf8) out = "\xEF\xBB\xBF";
  for (const Line& l : t.lines) {
    out += l.raw;
    out += "\r\n";
  }
  QSaveFile f(t.path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(out);
  return f.commit();
}

}  // namespace

struct Snapshot::Text {
  IniText ini;
};

Snapshot::Snapshot(const QString& file) : text_(std::make_shared<const Text>(Text{readFile(file)})) {}

Snapshot::~Snapshot() = default;

QString Snapshot::getString(const QString& section, const QString& key, const QString& defaultValue,
                            int bufferSize) const {
  if (auto v = lookUp(text_->ini, section, key)) return cut(*v, bufferSize);
  // Like the Windows function, the default loses its trailing blanks.
  QString d = defaultValue;
  while (!d.isEmpty() && d.back().isSpace()) d.chop(1);
  return cut(d, bufferSize);
}

int Snapshot::getInt(const QString& section, const QString& key, int defaultValue) const {
  const std::optional<QString> found = lookUp(text_->ini, section, key);
  // An empty value counts as missing, as with the Windows function (it cannot tell them apart).
  if (!found || found->isEmpty()) return defaultValue;
  const QString& v = *found;
  qsizetype i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) {
    negative = v[i] == QLatin1Char('-');
    ++i;
  }
  quint32 n = 0;  // wraps like the Windows function's unsigned result
  for (; i < v.size() && v[i] >= QLatin1Char('0') && v[i] <= QLatin1Char('9'); ++i)
    n = n * 10u + quint32(v[i].unicode() - '0');
  return int(negative ? 0u - n : n);
}

QString getString(const QString& section, const QString& key, const QString& defaultValue, const QString& file,
                  int bufferSize) {
  return Snapshot(file).getString(section, key, defaultValue, bufferSize);
}

int getInt(const QString& section, const QString& key, int defaultValue, const QString& file) {
  return Snapshot(file).getInt(section, key, defaultValue);
}

bool writeString(const QString& section, const std::optional<QString>& key, const std::optional<QString>& value,
                 const QString& file) {
  IniText t = readFile(file);
  if (t.path.isEmpty() || t.unreadable) return false;
  auto makeLine = [&](const QString& text) {
    Line l;
    l.text = text;
    l.raw = encode(t, text);
    return l;
  };
  // A line break in a value would end the line early and let the rest pass for keys or sections
  // of its own: the value is written up to the break, as a reader would see it anyway.
  std::optional<QString> val = value;
  if (val) {
    const qsizetype br = val->indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{0}]")));
    if (br >= 0) {
      reportProblem(QStringLiteral("A value for \"%1\" in %2 holds a line break; only the text before it is written.")
                        .arg(key.value_or(QString()), t.path));
      val->truncate(br);
    }
  }
  const QString wantedSection = section.trimmed();
  // Sections of that name: [start, end) line ranges.
  std::vector<std::pair<size_t, size_t>> ranges;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    QString name;
    if (t.lines[i].bad || !sectionLine(t.lines[i].text, &name)) continue;
    if (!ranges.empty() && ranges.back().second == 0) ranges.back().second = i;
    if (name.compare(wantedSection, Qt::CaseInsensitive) == 0) ranges.push_back({i, 0});
  }
  if (!ranges.empty() && ranges.back().second == 0) ranges.back().second = t.lines.size();
  // Close ranges that ended at the next section of another name.
  for (auto& r : ranges)
    for (size_t i = r.first + 1; i < r.second; ++i)
      if (!t.lines[i].bad && sectionLine(t.lines[i].text, nullptr)) {
        r.second = i;
        break;
      }

  if (!key) {
    if (ranges.empty()) return true;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
      t.lines.erase(t.lines.begin() + qsizetype(it->first), t.lines.begin() + qsizetype(it->second));
    return save(t);
  }
  const QString wantedKey = key->trimmed();
  for (const auto& r : ranges)
    for (size_t i = r.first + 1; i < r.second; ++i) {
      QString k;
      if (t.lines[i].bad || !keyLine(t.lines[i].text, &k, nullptr) || k.compare(wantedKey, Qt::CaseInsensitive) != 0)
        continue;
      if (!val)
        t.lines.erase(t.lines.begin() + qsizetype(i));
      else
        t.lines[i] = makeLine(k + QLatin1Char('=') + *val);
      return save(t);
    }
  if (!val) return true;  // nothing to delete
  const Line entry = makeLine(wantedKey + QLatin1Char('=') + *val);
  if (!ranges.empty()) {
    // After the section's last non-blank line.
    size_t at = ranges.front().second;
    while (at > ranges.front().first + 1 && t.lines[at - 1].text.trimmed().isEmpty()) --at;
    t.lines.insert(t.lines.begin() + qsizetype(at), entry);
  } else {
    while (!t.lines.empty() && t.lines.back().text.trimmed().isEmpty()) t.lines.pop_back();
    t.lines.push_back(makeLine(QLatin1Char('[') + wantedSection + QLatin1Char(']')));
    t.lines.push_back(entry);
  }
  return save(t);
}

QStringList sectionNames(const QString& file) {
  QStringList out;
  for (const Line& l : readFile(file).lines) {
    QString name;
    if (!l.bad && sectionLine(l.text, &name)) out << name;
  }
  return out;
}

QStringList keyNames(const QString& section, const QString& file) {
  QStringList out;
  bool in = false;
  for (const Line& l : readFile(file).lines) {
    if (l.bad) continue;
    QString name, k;
    if (sectionLine(l.text, &name)) {
      in = name.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
      continue;
    }
    if (in && keyLine(l.text, &k, nullptr)) out << k;
  }
  return out;
}

}  // namespace kestrune::ini
