#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/Registry.h"

namespace kestrune::codepage {

namespace {
int g_codePage = 0;  // 0: not read yet

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
// The five undefined bytes map through to the C1 control of the same number, as Windows does.
char16_t cp1252Char(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) {
    char16_t c = kCp1252High[b - 0x80];
    return c == 0xFFFD ? char16_t(b) : c;
  }
  return char16_t(b);
}
int cp1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] == 0xFFFD) return c;
  return -1;
}
}  // namespace

int current() {
  if (g_codePage == 0) {
    auto v = Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"),
                                        QStringLiteral("CodePage"));
    g_codePage = (v && v->type == RegValue::Type::Dword && v->dword != 0) ? int(v->dword) : 1252;
  }
  return g_codePage;
}

void setCurrent(int codePage) { g_codePage = codePage; }
void reload() { g_codePage = 0; }

QByteArray fromUnicode(const QString& text) {
  const int cp = current();
  if (cp == 65001) return text.toUtf8();
  if (cp == 28591) return text.toLatin1();
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    int b = cp1252Byte(c.unicode());
    out.append(b < 0 ? '?' : char(b));
  }
  return out;
}

QString toUnicode(const QByteArray& bytes) {
  const int cp = current();
  if (cp == 65001) return QString::fromUtf8(bytes);
  if (cp == 28591) return QString::fromLatin1(bytes);
  QString out;
  out.reserve(bytes.size());
  for (char b : bytes) out.append(QChar(cp1252Char(static_cast<unsigned char>(b))));
  return out;
}

int byteOf(QChar c) {
  const int cp = current();
  if (cp == 65001) return c.unicode() < 0x80 ? c.unicode() : -1;
  if (cp == 28591) return c.unicode() <= 0xFF ? c.unicode() : -1;
  return cp1252Byte(c.unicode());
}

QChar charOf(unsigned char byte) {
  const int cp = current();
  if (cp == 65001 || cp == 28591) return QChar(byte);
  return QChar(cp1252Char(byte));
}

QString decodeFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return toUnicode(bytes);
}

}  // namespace kestrune::codepage
