#include "platform/RegFormat.h"

#include <QByteArrayView>
#include <QStringView>

namespace kestrune::regformat {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
constexpr int kKeptLineNumbers = 10;

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

void appendUnit(QString& out, char16_t u) {
  static const char digits[] = "0123456789abcdef";
  out += QLatin1String("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(digits[(u >> shift) & 0xF]);
}

void appendQuoted(QString& out, const QString& text) {
  out += QLatin1Char('"');
  const qsizetype n = text.size();
  const QChar* p = text.constData();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = p[i].unicode();
    if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
      out += p[i];
    } else if (u == '\\') {
      out += QLatin1String("\\\\");
    } else if (u == '"') {
      out += QLatin1String("\\\"");
    } else if (u == '\n') {
      out += QLatin1String("\\n");
    } else if (u == '\r') {
      out += QLatin1String("\\r");
    } else if (u == '\t') {
      out += p[i];
    } else if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029) {
      appendUnit(out, u);
    } else if (QChar::isHighSurrogate(u)) {
      if (i + 1 < n && p[i + 1].isLowSurrogate()) {
        out += p[i];
        out += p[++i];
      } else {
        appendUnit(out, u);
      }
    } else if (QChar::isLowSurrogate(u)) {
      appendUnit(out, u);  // unpaired
    } else {
      out += p[i];
    }
  }
  out += QLatin1Char('"');
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(QStringView line, qsizetype& pos, QString* out) {
  if (pos >= line.size() || line[pos] != QLatin1Char('"')) return false;
  ++pos;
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
          const int d = hexDigit(line[pos + 2 + k]);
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

bool parseValueLine(QStringView line, QString* name, RegValue* value) {
  qsizetype pos = 0;
  if (line[0] == QLatin1Char('@')) {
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
    while (pos < line.size() && hexDigit(line[pos]) >= 0) {
      if (++digits > 8) return false;
      v = (v << 4) | quint32(hexDigit(line[pos]));
      ++pos;
    }
    if (digits == 0 || !onlyBlanksFrom(line, pos)) return false;
    value->type = RegValue::Type::Dword;
    value->text.clear();
    value->dword = v;
    return true;
  }
  return false;
}

void writeKey(QString& out, const Key& key, const QString& path, bool isRoot) {
  if (!isRoot || !key.values.empty()) {
    out += QLatin1Char('[');
    out += path;
    out += QLatin1String("]\r\n");
    for (const auto& [name, v] : key.values) {
      if (name.isEmpty())
        out += QLatin1Char('@');
      else
        appendQuoted(out, name);
      out += QLatin1Char('=');
      if (v.type == RegValue::Type::Dword) {
        out += QLatin1String("dword:");
        out += QStringLiteral("%1").arg(v.dword, 8, 16, QLatin1Char('0'));
      } else {
        appendQuoted(out, v.text);
      }
      out += QLatin1String("\r\n");
    }
    out += QLatin1String("\r\n");
  }
  for (const auto& [lower, child] : key.children) writeKey(out, *child, path + QLatin1Char('\\') + child->name, false);
}

}  // namespace

QString lowerName(const QString& name) { return name.toLower(); }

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

RegValue* Key::value(const QString& valueName) {
  for (auto& [n, v] : values)
    if (n.compare(valueName, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

bool Key::setValue(const QString& valueName, const RegValue& v) {
  if (RegValue* old = value(valueName)) {
    const bool same = old->type == v.type &&
                      (v.type == RegValue::Type::Dword ? old->dword == v.dword : old->text == v.text);
    if (same) return false;
    *old = v;
    return true;
  }
  values.emplace_back(valueName, v);
  return true;
}

bool Key::removeValue(const QString& valueName) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it->first.compare(valueName, Qt::CaseInsensitive) == 0) {
      values.erase(it);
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
  QString out;
  appendQuoted(out, text);
  return out;
}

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
  auto bad = [&](int lineNo) {
    ++r.badLines;
    note(lineNo);
  };

  Key* current = nullptr;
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
      r.missingHeader = true;
    }
    const bool lastCut = !terminated && !endsWithNewline;
    if (view.startsWith(QLatin1Char(';'))) continue;
    if (view.startsWith(QLatin1Char('['))) {
      current = nullptr;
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
      Key* k = r.root.get();
      if (slash >= 0)
        for (QStringView part : inner.mid(slash + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
          k = k->child(part.toString(), true);
      current = k;
      continue;
    }
    if (view.startsWith(QLatin1Char('"')) || view.startsWith(QLatin1Char('@'))) {
      QString name;
      RegValue v;
      if (!current || !parseValueLine(view, &name, &v)) {
        bad(lineNo);
        continue;
      }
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

QByteArray serialize(const Key& root, const QString& hiveName) {
  QString out;
  out.reserve(64 * 1024);
  out += kHeader;
  out += QLatin1String("\r\n\r\n");
  writeKey(out, root, hiveName, true);
  return out.toUtf8();
}

}  // namespace kestrune::regformat
