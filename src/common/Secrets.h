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
// - the value of a query parameter whose name says it is a secret ("?pass=...", "&api_key=...":
//   isSecretParameter), in any value or text: many encoders and web services take their password
//   that way;
// - in texts, besides those and the secrets the caller knows (knownSecrets: each as typed,
//   percent-encoded and decoded, and the Base64 token of each "user:password" that the program
//   sends in a Basic authorisation), the value of any authorisation header a peer quotes back.
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrune::secrets {

// What texts show in place of a secret.
inline constexpr QLatin1StringView kMask{"********"};

// Whether the value of this name is a secret as a whole.
bool isSecretName(const QString& valueName);

// What of a setting may be shown, with `marker` in place of what may not: a secret setting
// becomes the marker, a user and password before a host become the marker ("marker@host"), and
// so does the value of a secret query parameter ("/now?pass=marker&t=").
QString shownSetting(const QString& valueName, const QString& value, const QString& marker = QString(kMask));

// Whether a query parameter of this name carries a secret: the name, or its last word, is one of
// pass, passwd, password, pwd, passphrase, secret, token, key, apikey and auth, in any letter
// case. Words are parted by "_", "-", "." or a small letter followed by a capital, so
// "PASS", "api_key", "access-token" and "clientSecret" are secret, and "monkey", "keyboard",
// "passage", "author" and "token_type" are not.
bool isSecretParameter(const QString& name);

// The user and password a value carries before its host: the whole "user:password", the
// password, and the password decoded when it is percent-encoded; empty when it carries none.
QStringList credentialsIn(const QString& value);

// One setting, by the name it is stored under, and its value as typed.
struct Setting {
  QString name;
  QString value;
};

// A user name and password that the program logs on with (a web request sends them as a Basic
// token).
struct LogOn {
  QString userName;
  QString password;
};

// Every secret that these settings carry, for hideSecrets: the value of each secret setting, the
// user and password before a host and the value of each secret query parameter in any setting,
// the password of each log-on, and the Basic token of each "user:password" that may go to a peer:
// of `logOns`, and of those before a host (as typed and decoded, since the web requests send the
// decoded one). Every output and the support file's upload take theirs from here, over all of
// their settings that can carry a credential.
QStringList knownSecrets(const QList<Setting>& settings, const QList<LogOn>& logOns = {});

// `text` with every one of `secrets` (each as typed, decoded and percent-encoded as a URL carries
// it; those shorter than 3 characters would blank out ordinary words and are left), every user
// and password before a host, every secret query parameter's value and every authorisation
// header's value replaced by `marker`.
QString hideSecrets(QString text, const QStringList& secrets = {}, const QString& marker = QString(kMask));

}  // namespace kestrune::secrets
