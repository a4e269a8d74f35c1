/*
 * Converts a hive between its text and a tree of Key objects. parse turns the bytes into lines and
 * builds the tree through Key::child and Key::setValue; a line it cannot read is counted and
 * skipped, so one bad line does not lose the rest. setValue and removeValue mark only the key
 * concerned as dirty, and serialize re-encodes the dirty keys and copies the cached sections of
 * the others. appendQuoted and readQuoted must stay in step, since names and texts have to survive
 * being written and read back.
 */
#include "platform/RegFormat.h"

#include <QByteArrayView>
#include <QStringView>

#include "platform/HexDigits.h"

namespace kestrune::regformat {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
// Limits only the line numbers remembered; badLines goes on counting past it.
constexpr int kKeptLineNumbers = 10;

void appendUnit(QByteArray& out, char16_t u) {
  static const char digits[] = "0123456789abcdef";
  char buf[6] = {'\\', 'u', digits[(u >> 12) & 0xF], digits[(u >> 8) & 0xF], digits[(u >> 4) & 0xF], digits[u & 0xF]};
  out.append(buf, 6);
}

// For code points from 0x80 up: appendQuoted handles ASCII and lone surrogates before it gets
// here. For example, 0xE9 becomes the two bytes C3 A9.
void appendUtf8(QByteArray& out, char32_t cp) {
  if (cp < 0x800) {
    out.append(char(0xC0 | (cp >> 6)));
    out.append(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.append(char(0xE0 | (cp >> 12)));
    out.append(char(0x80 | ((cp >> 6) & 0x3F)));
    out.append(char(0x80 | (cp & 0x3F)));
  } else {
    out.append(char(0xF0 | (cp >> 18)));
    out.append(char(0x80 | ((cp >> 12) & 0x3F)));
    out.append(char(0x80 | ((cp >> 6) & 0x3F)));
    out.append(char(0x80 | (cp & 0x3F)));
  }
}

// The quoted, escaped UTF-8 form of a name or text.
void appendQuoted(QByteArray& out, const QString& text) {
  out.append('"');
  const qsizetype n = text.size();
  const QChar* p = text.constData();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = p[i].unicode();
    if (u >= 0x20 && u < 0x7F) {
      if (u == '\\')
        out.append("\\\\", 2);
      else if (u == '"')
        out.append("\\\"", 2);
      else
        out.append(char(u));
    } else if (u == '\n') {
      out.append("\\n", 2);
    } else if (u == '\r') {
      out.append("\\r", 2);
    } else if (u == '\t') {
      out.append('\t');
    } else if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029 || QChar::isLowSurrogate(u)) {
      appendUnit(out, u);  // a control or line-ending character, or a low surrogate without its pair
    } else if (QChar::isHighSurrogate(u)) {
      if (i + 1 < n && p[i + 1].isLowSurrogate()) {
        appendUtf8(out, QChar::surrogateToUcs4(u, p[i + 1].unicode()));
        // Steps over the partner as well, so the low-surrogate test above meets only unpaired
        // ones.
        ++i;
      } else {
        appendUnit(out, u);
      }
    } else {
      appendUtf8(out, u);
    }
  }
  out.append('"');
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(QStringView line, qsizetype& pos, QString* out) {
  if (pos >= line.size() || line[pos] != QLatin1Char('"')) return false;
  ++pos;
  // Most texts hold no escape: take them in one piece.
  for (qsizetype i = pos; i < line.size(); ++i) {
    if (line[i] == QLatin1Char('\\')) break;
    if (line[i] == QLatin1Char('"')) {
      *out = line.mid(pos, i - pos).toString();
      pos = i + 1;
      return true;
    }
  }
  // The scan above left pos alone, so this starts again right after the opening quote, now
  // resolving escapes. It is also reached when the closing quote is missing; out then holds
  // partial text and the result is false.
  out->clear();
  while (pos < line.size()) {
    const QChar c = line[pos];
    if (c == QLatin1Char('"')) {
      ++pos;
      return true;
    }
    if (c == QLatin1Char('\\') && pos + 1 < line.size()) {
      const QChar e = line[pos + 1];
      if (e == QLatin1Char('\\') || e == QLatin1Char('"')) {
        *out += e;
        pos += 2;
        continue;
      }
      if (e == QLatin1Char('n')) {
        *out += QLatin1Char('\n');
        pos += 2;
        continue;
      }
      if (e == QLatin1Char('r')) {
        *out += QLatin1Char('\r');
        pos += 2;
        continue;
      }
      if (e == QLatin1Char('u') && pos + 5 < line.size()) {
        int v = 0;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
          const int d = hexDigitValue(line[pos + 2 + k].unicode());
          ok = d >= 0;
          v = v * 16 + d;
        }
        if (ok) {
          *out += QChar(char16_t(v));
          pos += 6;
          continue;
        }
      }
    }
    *out += c;
    ++pos;
  }
  return false;  // no closing quote
}

void skipBlanks(QStringView line, qsizetype& pos) {
  while (pos < line.size() && (line[pos] == QLatin1Char(' ') || line[pos] == QLatin1Char('\t'))) ++pos;
}

bool onlyBlanksFrom(QStringView line, qsizetype pos) {
  skipBlanks(line, pos);
  return pos == line.size();
}

// The line must not be empty, as line[0] is read unchecked; parse passes a trimmed line that
// starts with a quote or @. On false, name may already have been changed, so the caller must not
// use it.
bool parseValueLine(QStringView line, QString* name, RegValue* value) {
  qsizetype pos = 0;
  if (line[0] == QLatin1Char('@')) {
    // The key's default value is stored under the empty name, which writeKey turns back into @.
    name->clear();
    pos = 1;
  } else if (!readQuoted(line, pos, name)) {
    return false;
  }
  skipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != QLatin1Char('=')) return false;
  ++pos;
  skipBlanks(line, pos);
  if (pos < line.size() && line[pos] == QLatin1Char('"')) {
    QString text;
    if (!readQuoted(line, pos, &text) || !onlyBlanksFrom(line, pos)) return false;
    value->type = RegValue::Type::String;
    value->text = text;
    value->dword = 0;
    return true;
  }
  if (line.mid(pos).startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    pos += 6;
    quint32 v = 0;
    int digits = 0;
    while (pos < line.size() && hexDigitValue(line[pos].unicode()) >= 0) {
      // A ninth digit rejects the line, as the shift below would push the first one out of the 32
      // bits. Fewer than eight are accepted: "1f" gives 31.
      if (++digits > 8) return false;
      v = (v << 4) | quint32(hexDigitValue(line[pos].unicode()));
      ++pos;
    }
    if (digits == 0 || !onlyBlanksFrom(line, pos)) return false;
    value->type = RegValue::Type::Dword;
    value->text.clear();
    value->dword = v;
    return true;
  }
  // Other kinds of data, such as hex:, end here, and parse counts the line as bad.
  return false;
}

// Appends the key's section and then its subtree, parents before children, which is the order
// parse's shortcut for section paths profits from. The cached section includes the full path, so
// code that renamed or moved a key would have to mark its whole subtree dirty.
void writeKey(QByteArray& out, Key& key, const QByteArray& path, bool isRoot) {
  if (key.dirty) {
    key.section.clear();
    // A root without values gets no section. Other keys get one even when empty, since that line
    // is all that makes them exist after the next parse.
    if (!isRoot || !key.values.empty()) {
      QByteArray& sec = key.section;
      sec.append('[');
      sec.append(path);
      sec.append("]\r\n", 3);
      for (const auto& [name, v] : key.values) {
        if (name.isEmpty())
          sec.append('@');
        else
          appendQuoted(sec, name);
        sec.append('=');
        if (v.type == RegValue::Type::Dword) {
          static const char digits[] = "0123456789abcdef";
          char buf[14] = {'d', 'w', 'o', 'r', 'd', ':'};
          // Takes the highest four bits first (shifts 28, 24, down to 0), so there are always
          // eight digits: 10 is written as 0000000a.
          for (int k = 0; k < 8; ++k) buf[6 + k] = digits[(v.dword >> (28 - 4 * k)) & 0xF];
          sec.append(buf, 14);
        } else {
          appendQuoted(sec, v.text);
        }
        sec.append("\r\n", 2);
      }
      sec.append("\r\n", 2);
    }
    key.dirty = false;
  }
  out.append(key.section);
  for (auto& [lower, child] : key.children) {
    QByteArray childPath = path;
    childPath.append('\\');
    childPath.append(child->name.toUtf8());
    writeKey(out, *child, childPath, false);
  }
}

}  // namespace

QString lowerName(const QString& name) { return name.toLower(); }

// The map key is the lower-case name, so lookups ignore case while the first spelling is kept for
// writing. The map owns the child through a unique_ptr, so the returned pointer survives later
// insertions and ends only when the key is removed.
Key* Key::child(const QString& childName, bool create) {
  QString lower = lowerName(childName);
  auto it = children.find(lower);
  if (it != children.end()) return it->second.get();
  if (!create) return nullptr;
  auto k = std::make_unique<Key>();
  k->name = childName;
  Key* raw = k.get();
  children.emplace(std::move(lower), std::move(k));
  return raw;
}

// The pointer leads into the values vector, so adding or removing a value can invalidate it.
// Whoever changes the value through it must also set dirty, or the old section is written again.
RegValue* Key::value(const QString& valueName) {
  for (auto& [n, v] : values)
    if (n.compare(valueName, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

bool Key::setValue(const QString& valueName, const RegValue& v) {
  if (RegValue* old = value(valueName)) {
    // Compares only the field the type uses. An equal value leaves the key clean, which lets a
    // caller skip writing the file.
    const bool same =
        old->type == v.type && (v.type == RegValue::Type::Dword ? old->dword == v.dword : old->text == v.text);
    if (same) return false;
    *old = v;
    dirty = true;
    return true;
  }
  values.emplace_back(valueName, v);
  dirty = true;
  return true;
}

bool Key::removeValue(const QString& valueName) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it->first.compare(valueName, Qt::CaseInsensitive) == 0) {
      values.erase(it);
      dirty = true;
      return true;
    }
  return false;
}

size_t Key::valueCount() const {
  size_t n = values.size();
  for (const auto& [lower, c] : children) n += c->valueCount();
  return n;
}

QString quote(const QString& text) {
  QByteArray out;
  appendQuoted(out, text);
  return QString::fromUtf8(out);
}

// The root in the result is always set, even for empty input. Every key starts dirty, so the first
// serialize after a parse encodes the whole tree.
ParseResult parse(const QByteArray& input, const QString& hiveName) {
  ParseResult r;
  r.root = std::make_unique<Key>();
  r.root->name = hiveName;

  QByteArray bytes = input;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    // The Windows registry editor's own export: UTF-16 with a byte-order mark.
    const bool little = bytes[0] == '\xFF';
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    // A single byte left over at the end is ignored. In little-endian order the bytes 41 00 give
    // 0x0041.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
      const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
      text += QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
    }
    bytes = text.toUtf8();
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes.remove(0, 3);
  }
  const bool endsWithNewline = bytes.endsWith('\n');

  auto note = [&](int lineNo) {
    if (int(r.badLineNumbers.size()) < kKeptLineNumbers) r.badLineNumbers.push_back(lineNo);
  };
  // Unlike note alone, this also counts the line as unread; a line in the wrong encoding is only
  // noted, because its content is still used.
  auto bad = [&](int lineNo) {
    ++r.badLines;
    note(lineNo);
  };

  Key* current = nullptr;
  Key* lastKey = nullptr;  // the key of the last section and its path as written
  QString lastPath;
  bool headerSeen = false;
  int lineNo = 0;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const bool terminated = end >= 0;
    if (!terminated) end = bytes.size();
    QByteArrayView raw(bytes.constData() + start, end - start);
    start = end + 1;
    ++lineNo;
    if (raw.endsWith('\r')) raw.chop(1);

    QString line;
    if (raw.isValidUtf8()) {
      line = QString::fromUtf8(raw);
    } else {
      // Latin-1 gives every byte a character, so this cannot fail.
      line = QString::fromLatin1(raw);
      // Still read below: the setting is kept, and the file is reported as damaged.
      r.suspectEncoding = true;
      note(lineNo);
    }
    QStringView view = QStringView(line).trimmed();
    if (view.isEmpty()) continue;
    if (view.contains(QChar(0))) {
      bad(lineNo);
      continue;
    }
    if (!headerSeen) {
      headerSeen = true;
      if (view == kHeader || view == QLatin1String("REGEDIT4")) continue;
      // No continue here: the line is then read like any other, so a file that lacks only its
      // header keeps its first section.
      r.missingHeader = true;
    }
    const bool lastCut = !terminated && !endsWithNewline;
    if (view.startsWith(QLatin1Char(';'))) continue;
    if (view.startsWith(QLatin1Char('['))) {
      // Cleared before the checks, so that values below an unreadable section line are rejected
      // instead of landing in the previous key.
      current = nullptr;
      // The last bracket counts, because a key name may itself contain one. For the same reason a
      // cut last line is refused even if it has a bracket: the path may go on after it.
      const qsizetype close = view.lastIndexOf(QLatin1Char(']'));
      if (close < 0 || lastCut) {
        bad(lineNo);
        continue;
      }
      const QStringView inner = view.mid(1, close - 1);
      const qsizetype slash = inner.indexOf(QLatin1Char('\\'));
      const QStringView hive = slash < 0 ? inner : inner.left(slash);
      if (hive.compare(hiveName, Qt::CaseInsensitive) != 0) {
        bad(lineNo);
        continue;
      }
      // Sections come parent first: a path that merely extends the last one starts from its key.
      const QStringView path = slash < 0 ? QStringView() : inner.mid(slash + 1);
      Key* k = r.root.get();
      QStringView rest = path;
      // After "A\B", the path "A\B\C" starts at B with "\C" left, whose empty first part the split
      // skips. "A\BC" is turned away by the backslash test. The match is case-sensitive; another
      // spelling just walks down from the root and finds the same keys.
      if (lastKey && !lastPath.isEmpty() && path.startsWith(lastPath) &&
          (path.size() == lastPath.size() || path[lastPath.size()] == QLatin1Char('\\'))) {
        k = lastKey;
        rest = path.mid(lastPath.size());
      }
      for (QStringView part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) k = k->child(part.toString(), true);
      current = lastKey = k;
      lastPath = path.toString();
      continue;
    }
    if (view.startsWith(QLatin1Char('"')) || view.startsWith(QLatin1Char('@'))) {
      QString name;
      RegValue v;
      if (!current || !parseValueLine(view, &name, &v)) {
        bad(lineNo);
        continue;
      }
      // If a name occurs twice in a key, the later value wins but keeps the place and spelling of
      // the first.
      current->setValue(name, v);
      // A last line without its line end may have been cut short: keep what it says, but tell.
      if (lastCut) bad(lineNo);
      continue;
    }
    bad(lineNo);
  }
  if (!headerSeen) r.missingHeader = true;  // empty: our own writes never leave one
  return r;
}

// hiveName must be the name parse will be given, or it rejects every section. It must also stay
// the same between calls for one tree, since cached sections already contain it.
QByteArray serialize(Key& root, const QString& hiveName, qsizetype sizeHint) {
  QByteArray out;
  out.reserve(sizeHint + 4096);
  out.append(kHeader.toLatin1());
  out.append("\r\n\r\n");
  writeKey(out, root, hiveName.toUtf8(), true);
  return out;
}

}  // namespace kestrune::regformat
