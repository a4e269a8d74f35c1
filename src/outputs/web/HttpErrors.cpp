/*
 * Turns failures into an error number with a matching English text. A socket error is first mapped
 * to a number, with the certificate problems deciding it when the TLS handshake failed, and
 * httpError then adds the description. Code that already has a number can call httpError directly.
 */
#include "outputs/web/HttpErrors.h"

namespace kestrune {

// A number without a case gives a null string, so a new error number needs its text here or it
// will be reported without one.
QString httpErrorDescription(qint32 number) {
  using namespace httperror;
  switch (number) {
    case Timeout:
      return QStringLiteral("The operation timed out");
    case InternalError:
      return QStringLiteral("An internal error occurred");
    case InvalidUrl:
      return QStringLiteral("The URL is invalid");
    case UnrecognizedScheme:
      return QStringLiteral("The URL does not use a recognized protocol");
    case NameNotResolved:
      return QStringLiteral("The server name or address could not be resolved");
    case IncorrectHandleState:
      return QStringLiteral(
          "The requested operation cannot be carried out because the handle supplied is not in the correct state");
    case CannotConnect:
      return QStringLiteral("A connection with the server could not be established");
    case ConnectionError:
      return QStringLiteral("The connection with the server was terminated abnormally");
    case CertificateDateInvalid:
      return QStringLiteral("The date in the certificate is invalid or has expired");
    case CertificateNameInvalid:
      return QStringLiteral("The host name in the certificate is invalid or does not match");
    case CertificateAuthorityInvalid:
      return QStringLiteral("The certificate authority is invalid or incorrect");
    case InvalidServerResponse:
      return QStringLiteral("The server returned an invalid or unrecognized response");
    case RedirectFailed:
      return QStringLiteral(
          "The redirection failed because either the scheme changed or all attempts made to redirect failed");
    case SecureChannelError:
      return QStringLiteral("An error occurred in the secure channel support");
    case CertificateInvalid:
      return QStringLiteral("The certificate is invalid");
    case CertificateRevoked:
      return QStringLiteral("The certificate has been revoked");
    case SecurityFailure:
      return QStringLiteral("A security error occurred");
    case CertificateWrongUsage:
      return QStringLiteral("The certificate is not valid for the requested usage");
    case InvalidHeader:
      return QStringLiteral("The supplied HTTP header is invalid");
    case ResponseTooLarge:
      return QStringLiteral("The server's answer was too large and was given up");
    default:
      return {};
  }
}

// Number and text are paired here, and httpErrorForSocket returns through it as well, so the two
// cannot drift apart.
HttpError httpError(qint32 number) { return {number, httpErrorDescription(number)}; }

namespace {

// The number for the first certificate problem that names a cause.
qint32 certificateErrorNumber(const QList<QSslError>& sslErrors) {
  // The order of the list decides, not the gravity of the problem: a self-signed certificate
  // followed by a host name mismatch gives CertificateAuthorityInvalid, and the reverse order
  // gives CertificateNameInvalid.
  for (const QSslError& e : sslErrors) {
    switch (e.error()) {
      // These cases share one meaning: the chain does not lead to an authority that is accepted.
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::CertificateUntrusted:
      case QSslError::InvalidCaCertificate:
      case QSslError::PathLengthExceeded:
      case QSslError::AuthorityIssuerSerialNumberMismatch:
        return httperror::CertificateAuthorityInvalid;
      // Unreadable date fields count as date problems, together with dates that are too early or
      // too late.
      case QSslError::CertificateNotYetValid:
      case QSslError::CertificateExpired:
      case QSslError::InvalidNotBeforeField:
      case QSslError::InvalidNotAfterField:
        return httperror::CertificateDateInvalid;
      case QSslError::HostNameMismatch:
        return httperror::CertificateNameInvalid;
      case QSslError::InvalidPurpose:
        return httperror::CertificateWrongUsage;
      case QSslError::CertificateRevoked:
        return httperror::CertificateRevoked;
      case QSslError::CertificateSignatureFailed:
      case QSslError::UnableToDecryptCertificateSignature:
      case QSslError::UnableToDecodeIssuerPublicKey:
      case QSslError::CertificateRejected:
        return httperror::CertificateInvalid;
      default:
        // Leaves only the switch, so the loop goes on and a later problem with a known cause can
        // still decide the number.
        break;
    }
  }
  // An empty list means that the handshake failed without a reported certificate problem, so the
  // channel is named. A list holding only problems without a case above gives the general security
  // failure.
  return sslErrors.isEmpty() ? httperror::SecureChannelError : httperror::SecurityFailure;
}

}  // namespace

// Only a failed handshake looks at sslErrors, and only the default branch looks at connected; for
// the other errors both arguments have no effect.
HttpError httpErrorForSocket(QAbstractSocket::SocketError error, const QList<QSslError>& sslErrors, bool connected) {
  using namespace httperror;
  switch (error) {
    case QAbstractSocket::HostNotFoundError:
    // A proxy whose name is not found is reported like an unknown server, and a proxy timeout
    // below like a timeout of the server itself.
    case QAbstractSocket::ProxyNotFoundError:
      return httpError(NameNotResolved);
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
      return httpError(Timeout);
    case QAbstractSocket::SslHandshakeFailedError:
      return httpError(certificateErrorNumber(sslErrors));
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
      return httpError(SecureChannelError);
    default:  // refused, unreachable, reset
      // The same socket error can mean two things: a reset after the connection was made is a
      // broken connection, while a failure before that means none was established.
      return httpError(connected ? ConnectionError : CannotConnect);
  }
}

// The cast shows a negative number as its 32-bit pattern: -1 becomes FFFFFFFF. Small numbers are
// not padded, so 255 becomes FF.
QString httpErrorNumberText(qint32 number) { return QString::number(quint32(number), 16).toUpper(); }

}  // namespace kestrune
