#pragma once
// The one rule for what of a setting, or of a text built from settings and peers' answers, may be
// shown: in the debug log, the outputs grid, status texts, quoted error pages and the support
// file. Stored settings are never changed by it; only what leaves them for a reader is.
//
// Secret are:
// - every value whose name holds "Password" (in any letter case) and the posting programs'
//   authorisation references ("...AppAuthRef"), as a whole;
// - the user and password written before a host in any value ("user:password@host",
//   "ftp://user:password@host/folder/"), plain or percent-encoded ("u%3Ap%40ss@host"); a user
//   alone before the host ("user@host", an e-mail address) holds no password and stays;
// - in texts, besides those and the secrets the caller knows (each as typed, percent-encoded and
//   decoded, and the Base64 of "user:password" that a Basic authorisation carries), the value of
//   any authorisation header a peer quotes back.
#include <QString>
#include <QStringList>

namespace kestrune::secrets {

// What texts show in place of a secret.
inline constexpr QLatin1StringView kMask{"********"};

// Whether the value of this name is a secret as a whole.
bool isSecretName(const QString& valueName);

// What of a setting may be shown, with `marker` in place of what may not: a secret setting
// becomes the marker, a user and password before a host become the marker ("marker@host").
QString shownSetting(const QString& valueName, const QString& value, const QString& marker = QString(kMask));

// The user and password a value carries before its host: the whole "user:password", the
// password, and the password decoded when it is percent-encoded; empty when it carries none.
QStringList credentialsIn(const QString& value);

// The forms a user name and password take in an "Authorization: Basic" header, for texts that
// quote the header back.
QStringList basicAuthForms(const QString& userName, const QString& password);

// `text` with every one of `secrets` (each as typed, decoded and percent-encoded as a URL carries
// it; those shorter than 3 characters would blank out ordinary words and are left), every user
// and password before a host and every authorisation header's value replaced by `marker`.
QString hideSecrets(QString text, const QStringList& secrets = {}, const QString& marker = QString(kMask));

}  // namespace kestrune::secrets
