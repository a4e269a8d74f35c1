// The "####" rule that cuts one rendered text into several sends, and the error numbers of the
// request layer as the status texts show them.
#include <gtest/gtest.h>

#include "WebOutputTestSupport.h"
#include "outputs/web/HttpErrors.h"
#include "outputs/web/SendPieces.h"

using namespace kestrune;

// One separator at the very start is dropped, and every other one cuts. "########A" thus loses its
// first four signs and splits into "" and "A", while "A####" keeps an empty last piece. Empty text
// still gives one empty piece, and three signs do not cut.
TEST(SendPieces, CutAtSeparators) {
  struct Case {
    const char* text;
    QStringList pieces;
  } cases[] = {
      {"", {""}},
      {"A", {"A"}},
      {"A####B", {"A", "B"}},
      {"####A####B", {"A", "B"}},
      {"A####", {"A", ""}},
      {"A########B", {"A", "", "B"}},
      {"####", {""}},
      {"########A", {"", "A"}},
      {"A###B", {"A###B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSendPieces(QString::fromUtf8(c.text)), c.pieces) << c.text;
}

TEST(HttpErrors, NumbersAsStatusTextsWriteThem) {
  EXPECT_EQ(httpErrorNumberText(httperror::InvalidServerResponse), QStringLiteral("80072F78"));
  // The number is written as upper-case hexadecimal without padding, so 0x2EFD stays four digits
  // long. A negative number shows its 32-bit two's complement form, which makes -1 eight F digits.
  EXPECT_EQ(httpErrorNumberText(0x2EFD), QStringLiteral("2EFD"));
  EXPECT_EQ(httpErrorNumberText(-1), QStringLiteral("FFFFFFFF"));
  struct Case {
    QAbstractSocket::SocketError error;
    bool connected;
    QList<QSslError> ssl;
    qint32 number;
  } cases[] = {
      {QAbstractSocket::ConnectionRefusedError, false, {}, httperror::CannotConnect},
      {QAbstractSocket::NetworkError, true, {}, httperror::ConnectionError},
      {QAbstractSocket::HostNotFoundError, false, {}, httperror::NameNotResolved},
      {QAbstractSocket::SocketTimeoutError, true, {}, httperror::Timeout},
      {QAbstractSocket::SslHandshakeFailedError,
       true,
       {QSslError(QSslError::CertificateExpired)},
       httperror::CertificateDateInvalid},
      {QAbstractSocket::SslHandshakeFailedError,
       true,
       {QSslError(QSslError::HostNameMismatch)},
       httperror::CertificateNameInvalid},
      {QAbstractSocket::SslHandshakeFailedError, true, {}, httperror::SecureChannelError},
  };
  // For a failed handshake the SSL error list picks the number: an expired certificate and a wrong
  // host name each have their own, and an empty list falls back to SecureChannelError.
  for (const auto& c : cases) {
    const HttpError e = httpErrorForSocket(c.error, c.ssl, c.connected);
    EXPECT_EQ(e.number, c.number) << int(c.error);
    // Only the presence of a description is required, so its wording may change freely.
    EXPECT_FALSE(e.description.isEmpty());
  }
}
