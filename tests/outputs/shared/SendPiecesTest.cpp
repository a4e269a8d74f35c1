// The "####" rule that cuts one rendered text into several sends, and the error numbers of the
// request layer as the status texts show them.
#include <gtest/gtest.h>

#include "outputs/shared/HttpErrors.h"
#include "outputs/shared/SendPieces.h"
#include "outputs/shared/WebOutputTestSupport.h"

using namespace kestrune;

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
  EXPECT_EQ(httpErrorNumberText(0x2EFD), QStringLiteral("2EFD"));
  EXPECT_EQ(httpErrorNumberText(-1), QStringLiteral("FFFFFFFF"));
  // What the TLS library says of a refused certificate, as the status shows it.
  const struct Case {
    long verifyResult;
    qint32 number;
  } cases[] = {
      {10, httperror::CertificateDateInvalid},       // expired
      {9, httperror::CertificateDateInvalid},        // not yet valid
      {0, httperror::CertificateNameInvalid},        // a fine chain for another name
      {1, httperror::CertificateNameInvalid},        // as curl notes its own check of the name
      {18, httperror::CertificateAuthorityInvalid},  // self-signed
      {20, httperror::CertificateAuthorityInvalid},  // an issuer nobody trusts
      {26, httperror::CertificateWrongUsage},       {23, httperror::CertificateRevoked},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(certificateErrorNumber(c.verifyResult), c.number) << c.verifyResult;
    EXPECT_FALSE(httpErrorDescription(c.number).isEmpty());
  }
}
