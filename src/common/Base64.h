#pragma once
// Base64 (RFC 4648 alphabet and "=" padding). Encoded output is broken into lines of 76
// characters separated by CR LF, as MIME does, unless a caller asks for one unbroken line (HTTP
// Basic authentication must not carry a line break inside its header). Texts are converted to and
// from bytes in the program's code page.
#include <QByteArray>
#include <QString>
#include <array>

namespace kestrune {

class CBase64 {
 public:
  CBase64();

  QString EncodeString(const QString& text, bool lineBreaks = true) const;
  QString EncodeByteArray(const QByteArray& bytes, bool lineBreaks = true) const;
  QString DecodeToString(const QString& encodedText) const;
  // No validation: a character outside the alphabet decodes as 0, like "A". Every CR LF pair and
  // every "=" is removed first; a text that keeps fewer than two characters gives no bytes.
  QByteArray DecodeToByteArray(const QString& encodedText) const;

 private:
  std::array<char, 64> encodeTable_{};
  std::array<unsigned char, 256> decodeTable_{};
};

}  // namespace kestrune
