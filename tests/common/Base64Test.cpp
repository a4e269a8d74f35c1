/*
 * Pins the text that CBase64 produces and the input it tolerates. Encoding is compared with fixed
 * pairs and with Qt's own encoder, then decoded again; the later tests count characters to fix
 * where line breaks fall. The sizes revolve around 57 bytes, which fill one line of 76 characters.
 */
#include <gtest/gtest.h>

#include "common/Base64.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// Byte i is (i * 37 + 11) mod 256, giving 11, 48, 85 and so on. As 37 is odd, 256 bytes pass
// before the pattern repeats, so the size 300 covers every byte value.
QByteArray bytesOf(int n) {
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11) & 0xFF);
  return b;
}

TEST(Base64, MatchesRfc4648AndRoundTrips) {
  test::ScopedMachineRoot root;
  const CBase64 b64;
  const struct {
    const char *in, *out;
  } vectors[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    EXPECT_EQ(b64.EncodeString(QString::fromLatin1(v.in)), QString::fromLatin1(v.out)) << v.in;
    EXPECT_EQ(b64.DecodeToString(QString::fromLatin1(v.out)), QString::fromLatin1(v.in)) << v.out;
  }
  // Sizes 1 to 3 cover each padding case; 56 to 58 and 113 to 115 lie around one and two full
  // lines.
  for (int n : {1, 2, 3, 56, 57, 58, 113, 114, 115, 300}) {
    const QByteArray data = bytesOf(n);
    EXPECT_EQ(b64.EncodeByteArray(data, false), QString::fromLatin1(data.toBase64())) << n;
    EXPECT_EQ(b64.DecodeToByteArray(b64.EncodeByteArray(data)), data) << n;
  }
  // User name and password in the code page: "é" is one byte (E9).
  EXPECT_EQ(b64.EncodeString(QStringLiteral("caf\u00e9:pw")), QString::fromLatin1(QByteArray("caf\xe9:pw").toBase64()));
}

TEST(Base64, LineBreaksEvery76Characters) {
  const CBase64 b64;
  const QString e57 = b64.EncodeByteArray(bytesOf(57));
  EXPECT_EQ(e57.size(), 76);
  EXPECT_FALSE(e57.contains(QLatin1Char('\r')));
  const QString e58 = b64.EncodeByteArray(bytesOf(58));
  // 76 characters, two for the CR LF and four for the 58th byte, which stands alone in its group
  // and so ends in "==".
  ASSERT_EQ(e58.size(), 82);
  EXPECT_EQ(e58.mid(76, 2), QStringLiteral("\r\n"));
  EXPECT_TRUE(e58.endsWith(QStringLiteral("==")));
  const QString e114 = b64.EncodeByteArray(bytesOf(114));
  // Two full lines of 76 and one break between them: no break follows the last line, even when it
  // is full.
  EXPECT_EQ(e114.size(), 154);
  EXPECT_EQ(e114.count(QStringLiteral("\r\n")), 1);
  EXPECT_FALSE(e114.endsWith(QLatin1Char('\n')));
  // The unbroken form for HTTP Basic authentication.
  const QString longCredentials = QString(60, QLatin1Char('u')) + QStringLiteral(":secret");
  // 67 bytes make 92 characters, enough to need a break.
  EXPECT_TRUE(b64.EncodeString(longCredentials).contains(QStringLiteral("\r\n")));
  EXPECT_FALSE(b64.EncodeString(longCredentials, false).contains(QLatin1Char('\n')));
}

TEST(Base64, DecoderTakesWhateverItIsGiven) {
  const CBase64 b64;
  // Broken lines decode like the unbroken text.
  const QByteArray data = bytesOf(200);
  QString broken = b64.EncodeByteArray(data);
  ASSERT_TRUE(broken.contains(QStringLiteral("\r\n")));
  EXPECT_EQ(b64.DecodeToByteArray(broken), data);
  // A blank decodes as 0, like "A".
  EXPECT_EQ(b64.DecodeToByteArray(QStringLiteral("Zm 9")), b64.DecodeToByteArray(QStringLiteral("ZmA9")));
  // An LF alone counts as a character of value 0 and shifts the rest.
  EXPECT_NE(b64.DecodeToByteArray(QStringLiteral("Zm9v\nYmFy")), QByteArray("foobar"));
  // Fewer than two characters left: no bytes, no failure.
  for (const char* tiny : {"", "Z", "=", "Z===", "\r\n", "Q\r\n="})
    EXPECT_TRUE(b64.DecodeToByteArray(QString::fromLatin1(tiny)).isEmpty()) << tiny;
  // Padding may be missing: two characters give one byte, three give two.
  EXPECT_EQ(b64.DecodeToByteArray(QStringLiteral("Zg")), QByteArray("f"));
  EXPECT_EQ(b64.DecodeToByteArray(QStringLiteral("Zm8")), QByteArray("fo"));
}

}  // namespace
