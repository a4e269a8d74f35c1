#pragma once
// The error numbers and texts of failed HTTP requests, as the status texts of the outputs show
// them: the Windows HTTP layer's numbers (in the HRESULT form, 0x80072EFD for a refused
// connection) with their descriptions, so that the texts users and support staff know keep
// their meaning. The transfer library's own error texts are never shown: they may quote the URL,
// and a streaming server's URL holds its password.
#include <QString>

namespace kestrune {

namespace httperror {
constexpr qint32 Timeout = qint32(0x80072EE2);
constexpr qint32 InternalError = qint32(0x80072EE4);
constexpr qint32 InvalidUrl = qint32(0x80072EE5);
constexpr qint32 UnrecognizedScheme = qint32(0x80072EE6);
constexpr qint32 NameNotResolved = qint32(0x80072EE7);
constexpr qint32 IncorrectHandleState = qint32(0x80072EF3);  // sent before it was opened
constexpr qint32 CannotConnect = qint32(0x80072EFD);
constexpr qint32 ConnectionError = qint32(0x80072EFE);  // the connection ended before the answer did
constexpr qint32 CertificateDateInvalid = qint32(0x80072F05);
constexpr qint32 CertificateNameInvalid = qint32(0x80072F06);
constexpr qint32 CertificateAuthorityInvalid = qint32(0x80072F0D);
constexpr qint32 InvalidServerResponse = qint32(0x80072F78);  // the reply is not HTTP
constexpr qint32 RedirectFailed = qint32(0x80072F7C);
constexpr qint32 SecureChannelError = qint32(0x80072F7D);
constexpr qint32 CertificateInvalid = qint32(0x80072F89);
constexpr qint32 CertificateRevoked = qint32(0x80072F8A);
constexpr qint32 SecurityFailure = qint32(0x80072F8F);
constexpr qint32 CertificateWrongUsage = qint32(0x80072F93);
constexpr qint32 InvalidHeader = qint32(0x80072F79);
constexpr qint32 ResponseTooLarge = qint32(0x80072F98);  // an answer given up past its size bound
}  // namespace httperror

struct HttpError {
  qint32 number = 0;
  QString description;
};

// The description of one of the numbers above ("" for any other number).
QString httpErrorDescription(qint32 number);
HttpError httpError(qint32 number);

// The number for a server certificate that the checks refused, from the verification result
// that the TLS library gives (X509_V_ERR_...; 0 when the chain was fine and the host name was
// not).
qint32 certificateErrorNumber(long verifyResult);

// The number as the status texts write it: upper-case hexadecimal without leading zeros, taken
// as 32 bits (so a negative number gives eight digits).
QString httpErrorNumberText(qint32 number);

}  // namespace kestrune
