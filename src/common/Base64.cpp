/*
 * Converts bytes to Base64 text and back through two lookup tables that the constructor fills and
 * the const methods only read. The string methods convert through the code page and leave the work
 * to the byte array methods. Both directions size the output first, then handle full groups in a
 * loop and the one to three leftover units separately.
 */
#include "common/Base64.h"

#include "platform/CodePage.h"

namespace kestrune {

// The two tables are inverses: encodeTable_ maps 0 to 63 to a character, decodeTable_ maps that
// character back.
CBase64::CBase64() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  decodeTable_.fill(0);
  for (int i = 0; i < 64; ++i) {
    encodeTable_[i] = kAlphabet[i];
    decodeTable_[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
}

QString CBase64::EncodeString(const QString& text, bool lineBreaks) const {
  return EncodeByteArray(codepage::fromUnicode(text), lineBreaks);
}

QString CBase64::EncodeByteArray(const QByteArray& bytes, bool lineBreaks) const {
  const qsizetype n = bytes.size();
  if (n == 0) return {};
  qsizetype length = (n / 3) * 4 + (n % 3 > 0 ? 4 : 0);
  if (lineBreaks) {
    // Each full line of 76 adds two characters. When the last line is full the total is a multiple
    // of 78 and its break is taken off: 57 bytes give 76, then 78, then 76 again.
    length += 2 * (length / 76);
    if (length % 78 == 0) length -= 2;  // no line break after the last line
  }
  // The buffer starts uninitialised, so the length must match what the loops write.
  QByteArray out(length, Qt::Uninitialized);
  char* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  qsizetype w = 0;
  int lineCount = 0;
  qsizetype i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    o[w++] = encodeTable_[b0 >> 2];
    o[w++] = encodeTable_[((b0 & 3) << 4) | (b1 >> 4)];
    o[w++] = encodeTable_[((b1 & 15) << 2) | (b2 >> 6)];
    o[w++] = encodeTable_[b2 & 63];
    lineCount += 4;
    // w < length holds back the break after a full last line.
    if (lineBreaks && lineCount == 76 && w < length) {
      o[w++] = '\r';
      o[w++] = '\n';
      lineCount = 0;
    }
  }
  // One byte left gives two characters and two pads: "M" (77) splits into 19 and 16, so "TQ==".
  // Two bytes left, as in "Ma", give "TWE=".
  if (n - i == 1) {
    const unsigned b0 = in[i];
    o[w++] = encodeTable_[b0 >> 2];
    o[w++] = encodeTable_[(b0 & 3) << 4];
    o[w++] = '=';
    o[w++] = '=';
  } else if (n - i == 2) {
    const unsigned b0 = in[i], b1 = in[i + 1];
    o[w++] = encodeTable_[b0 >> 2];
    o[w++] = encodeTable_[((b0 & 3) << 4) | (b1 >> 4)];
    o[w++] = encodeTable_[(b1 & 15) << 2];
    o[w++] = '=';
  }
  out.truncate(w);
  return QString::fromLatin1(out);
}

QString CBase64::DecodeToString(const QString& encodedText) const {
  return codepage::toUnicode(DecodeToByteArray(encodedText));
}

QByteArray CBase64::DecodeToByteArray(const QString& encodedText) const {
  QString t = encodedText;
  t.remove(QStringLiteral("\r\n"));
  t.remove(QLatin1Char('='));
  const QByteArray in = codepage::fromUnicode(t);
  const qsizetype n = in.size();
  if (n < 2) return {};
  // Two leftover characters hold one byte and three hold two. A single leftover has only 6 bits
  // and is ignored, so 5 characters give 3 bytes.
  const qsizetype length = (n / 4) * 3 + (n % 4 == 2 ? 1 : 0) + (n % 4 == 3 ? 2 : 0);
  QByteArray out(length, Qt::Uninitialized);
  char* o = out.data();
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  auto v = [&](qsizetype k) { return unsigned(decodeTable_[static_cast<unsigned char>(in[k])]); };
  qsizetype w = 0, i = 0;
  for (; i + 4 <= n; i += 4) {
    const unsigned c0 = v(i), c1 = v(i + 1), c2 = v(i + 2), c3 = v(i + 3);
    o[w++] = char((c0 << 2) | (c1 >> 4));
    o[w++] = char(((c1 & 15) << 4) | (c2 >> 2));
    o[w++] = char(((c2 & 3) << 6) | c3);
  }
  if (n - i >= 2) {
    const unsigned c0 = v(i), c1 = v(i + 1);
    o[w++] = char((c0 << 2) | (c1 >> 4));
    if (n - i == 3) {
      const unsigned c2 = v(i + 2);
      o[w++] = char(((c1 & 15) << 4) | (c2 >> 2));
    }
  }
  out.truncate(w);
  return out;
}

}  // namespace kestrune
