/*
 * Turns the numeric codes of failed HTTP requests into what a status text needs: a fixed English
 * sentence and a hexadecimal spelling of the number. A refused certificate takes one step more, as
 * its OpenSSL verification result is first mapped to one of the same codes, which can then be
 * described like any other. For example, result 10 becomes CertificateDateInvalid, whose number is
 * written "80072F05". The functions keep no state and can be called in any order.
 */
#include "outputs/shared/HttpErrors.h"

namespace kestrune {

// The texts are constants with nothing of the request in them, so no URL can slip into a status
// text through here.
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
    // A code added to httperror without a case above ends up here and has no text, though its
    // number is still usable.
    default:
      return {};
  }
}

// An unknown number is kept with an empty description, so a caller can still show the number.
HttpError httpError(qint32 number) { return {number, httpErrorDescription(number)}; }

// Call this only once a certificate has been refused: 0 is no success here but yields
// CertificateNameInvalid, and every path returns an error.
qint32 certificateErrorNumber(long verifyResult) {
  // The OpenSSL verification results (x509_vfy.h) by what they say of the certificate.
  switch (verifyResult) {
    case 0:   // the chain was fine: the name did not match
    case 1:   // X509_V_ERR_UNSPECIFIED: what curl notes when its own check of the name fails
    case 62:  // X509_V_ERR_HOSTNAME_MISMATCH
    case 64:  // X509_V_ERR_IP_ADDRESS_MISMATCH
      return httperror::CertificateNameInvalid;
    case 2:   // UNABLE_TO_GET_ISSUER_CERT
    // A self-signed certificate counts as one from an unaccepted issuer, not as a damaged one.
    case 18:  // DEPTH_ZERO_SELF_SIGNED_CERT
    case 19:  // SELF_SIGNED_CERT_IN_CHAIN
    case 20:  // UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21:  // UNABLE_TO_VERIFY_LEAF_SIGNATURE
    case 24:  // INVALID_CA
    case 25:  // PATH_LENGTH_EXCEEDED
    case 27:  // CERT_UNTRUSTED
    case 31:  // AKID_ISSUER_SERIAL_MISMATCH
      return httperror::CertificateAuthorityInvalid;
    case 9:   // CERT_NOT_YET_VALID
    case 10:  // CERT_HAS_EXPIRED
    case 13:  // ERROR_IN_CERT_NOT_BEFORE_FIELD
    case 14:  // ERROR_IN_CERT_NOT_AFTER_FIELD
      return httperror::CertificateDateInvalid;
    case 26:  // INVALID_PURPOSE
      return httperror::CertificateWrongUsage;
    case 23:  // CERT_REVOKED
      return httperror::CertificateRevoked;
    case 4:   // UNABLE_TO_DECRYPT_CERT_SIGNATURE
    case 6:   // UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY
    case 7:   // CERT_SIGNATURE_FAILURE
    case 28:  // CERT_REJECTED
      return httperror::CertificateInvalid;
    // Results without a case of their own, such as 3, still give a number that has a description.
    default:
      return httperror::SecurityFailure;
  }
}

// The cast keeps the bit pattern, so the negative Timeout gives "80072EE2", without "0x" or a
// minus sign; 0 gives "0".
QString httpErrorNumberText(qint32 number) { return QString::number(quint32(number), 16).toUpper(); }

}  // namespace kestrune
