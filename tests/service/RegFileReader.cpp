/*
 * Parses a registry export text into keys held by lower-case path and answers lookups on them.
 * read walks the lines once: a section line selects the current key, a value line is added to that
 * key, and the first line that fits neither form sets error and empties the map. The lookups bring
 * their path to the same form through lower, so letter case and doubled or outer backslashes do
 * not matter, while the paths and names they return keep the file's spelling.
 */
#include "RegFileReader.h"

#include <QFile>

namespace kestrune::test {

namespace {

QString lower(const QString& path) {
  QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('\\')).toLower();
}

// Reads a quoted text at line[i] == '"'; i ends after the closing quote.
bool quoted(const QString& line, int& i, QString& out) {
  if (i >= line.size() || line[i] != QLatin1Char('"')) return false;
  out.clear();
  for (++i; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('"')) {
      ++i;
      return true;
    }
    if (c != QLatin1Char('\\') || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    const QChar e = line[++i];
    if (e == QLatin1Char('n')) {
      out += QLatin1Char('\n');
    } else if (e == QLatin1Char('r')) {
      out += QLatin1Char('\r');
    } else if (e == QLatin1Char('u') && i + 4 < line.size()) {
      bool ok = false;
      // Four hex digits make one UTF-16 unit, so a character above U+FFFF takes two escapes in a
      // row, one for each surrogate.
      const uint u = line.mid(i + 1, 4).toUInt(&ok, 16);
      if (!ok) return false;
      out += QChar(char16_t(u));
      i += 4;
    } else if (e == QLatin1Char('\\') || e == QLatin1Char('"')) {
      out += e;
    } else {
      out += QLatin1Char('\\');
      out += e;
    }
  }
  return false;
}

}  // namespace

RegFile RegFile::read(const QString& path) {
  RegFile f;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    f.error = QStringLiteral("cannot open ") + path;
    return f;
  }
  QString all = QString::fromUtf8(file.readAll());
  if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
  all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Splitting an empty text still gives one empty line, so an empty file ends at the header check.
  const QStringList lines = all.split(QLatin1Char('\n'));
  if (lines.isEmpty() || lines[0] != QLatin1String("Windows Registry Editor Version 5.00")) {
    f.error = QStringLiteral("no header");
    return f;
  }
  RegFileKey* current = nullptr;
  for (int n = 1; n < lines.size(); ++n) {
    const QString& line = lines[n];
    if (line.trimmed().isEmpty()) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      QString p = line.mid(1, line.size() - 2);
      const QString hive = QStringLiteral("HKEY_LOCAL_MACHINE");
      if (p.compare(hive, Qt::CaseInsensitive) == 0)
        p.clear();
      else if (p.startsWith(hive + QLatin1Char('\\'), Qt::CaseInsensitive))
        p = p.mid(hive.size() + 1);
      else {
        f.error = QStringLiteral("line %1: not a key of HKEY_LOCAL_MACHINE").arg(n + 1);
        f.keys_.clear();
        return f;
      }
      // A section that occurs twice shares one entry: its values are appended and the later
      // spelling of the path wins. Map entries do not move on insertion, so current stays valid.
      RegFileKey& k = f.keys_[lower(p)];
      k.path = p;
      current = &k;
      continue;
    }
    int i = 0;
    QString name;
    if (!current || !quoted(line, i, name) || i >= line.size() || line[i] != QLatin1Char('=')) {
      f.error = QStringLiteral("line %1 cannot be read: ").arg(n + 1) + line;
      f.keys_.clear();
      return f;
    }
    ++i;
    RegFileValue v;
    if (line.mid(i).startsWith(QLatin1String("dword:"))) {
      bool ok = false;
      const QString digits = line.mid(i + 6);
      v.isDword = true;
      v.dword = digits.toUInt(&ok, 16);
      // Exactly eight digits are required, so dword:5a is refused and dword:0000005a gives 90.
      if (!ok || digits.size() != 8) {
        f.error = QStringLiteral("line %1: bad dword").arg(n + 1);
        f.keys_.clear();
        return f;
      }
    } else if (!quoted(line, i, v.text) || i != line.size()) {
      // The second test refuses text after the closing quote.
      f.error = QStringLiteral("line %1: bad text value: ").arg(n + 1) + line;
      f.keys_.clear();
      return f;
    }
    // A repeated name is stored twice; value returns the first one, valueNames and dump show both.
    current->values.emplace_back(name, v);
  }
  return f;
}

bool RegFile::hasKey(const QString& path) const {
  const QString p = lower(path);
  if (keys_.count(p)) return true;
  // A key may hold only subkeys.
  for (const auto& [k, key] : keys_)
    if (k.startsWith(p + QLatin1Char('\\'))) return true;
  return false;
}

const RegFileKey* RegFile::key(const QString& path) const {
  const auto it = keys_.find(lower(path));
  return it == keys_.end() ? nullptr : &it->second;
}

std::optional<RegFileValue> RegFile::value(const QString& path, const QString& name) const {
  const RegFileKey* k = key(path);
  if (!k) return std::nullopt;
  for (const auto& [n, v] : k->values)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

QStringList RegFile::valueNames(const QString& path) const {
  QStringList names;
  if (const RegFileKey* k = key(path))
    for (const auto& [n, v] : k->values) names << n;
  return names;
}

QStringList RegFile::subKeys(const QString& path) const {
  const QString p = lower(path) + QLatin1Char('\\');
  QStringList out;
  for (const auto& [k, key] : keys_) {
    if (!k.startsWith(p)) continue;
    // The backslashes in p count the parts to skip: for "a\b", p is "a\b\" with two, so the key
    // A\B\C\D yields C even if C has no section of its own.
    const QString rest = key.path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).mid(p.count(QLatin1Char('\\'))).value(0);
    if (!rest.isEmpty() && !out.contains(rest, Qt::CaseInsensitive)) out << rest;
  }
  return out;
}

QStringList RegFile::dump(const QString& path) const {
  const QString p = lower(path);
  QStringList out;
  for (const auto& [k, key] : keys_) {
    // Asking for the backslash keeps Output10 out of the dump of Output1.
    if (k != p && !k.startsWith(p + QLatin1Char('\\'))) continue;
    for (const auto& [n, v] : key.values)
      out << key.path + QLatin1Char('|') + n + QLatin1Char('=') +
                 (v.isDword ? QStringLiteral("dword:") + QString::number(v.dword, 16)
                            : QLatin1Char('"') + v.text + QLatin1Char('"'));
  }
  return out;
}

}  // namespace kestrune::test
