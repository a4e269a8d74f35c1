#include "common/Secrets.h"

#include <QRegularExpression>
#include <QUrl>

#include "common/Base64.h"
#include "common/UrlCoding.h"

namespace kestrune::secrets {

namespace {

// Very short secrets would blank out ordinary words; they hide nothing anyway.
constexpr qsizetype kShortestHidden = 3;
// How the posting programs' authorisation references are named ("ServiceTwitterAppAuthRef").
constexpr QLatin1StringView kAuthReference{"AppAuthRef"};

bool holdsColon(QStringView userInfo) {
  return userInfo.contains(QLatin1Char(':')) || userInfo.contains(QLatin1String("%3A"), Qt::CaseInsensitive);
}

// Where the user and password of `value` lie: [start, end) before the "@" that ends them.
struct UserInfo {
  qsizetype start = -1;
  qsizetype end = -1;
  bool found() const { return end >= 0; }
};

UserInfo userInfoOf(const QString& value) {
  qsizetype start = 0;
  qsizetype end = value.size();
  static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*://"));
  if (const QRegularExpressionMatch m = scheme.match(value); m.hasMatch()) {
    start = m.capturedEnd();
    // In a URL the user and password end before the path (a "/" in them is percent-encoded).
    for (qsizetype i = start; i < value.size(); ++i) {
      const QChar c = value.at(i);
      if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
        end = i;
        break;
      }
    }
  }
  // The last "@": a password may hold one of its own.
  const qsizetype at = value.lastIndexOf(QLatin1Char('@'), end - 1);
  if (at < start) return {};
  if (!holdsColon(QStringView(value).mid(start, at - start))) return {};
  return {start, at};
}

QStringList formsOf(const QString& secret) {
  QStringList forms{secret};
  const QString decoded = QUrl::fromPercentEncoding(secret.toUtf8());
  if (decoded != secret) forms << decoded;
  for (const QString& plain : QStringList(forms)) {
    for (const QString& encoded : {URLEncodeQueryValue(plain), URLEncode(plain, false), URLEncode(plain, true),
                                   QString::fromLatin1(QUrl::toPercentEncoding(plain))}) {
      if (!forms.contains(encoded)) forms << encoded;
    }
  }
  return forms;
}

// Base64 as a Basic value writes it, told from a word ("Basic realm", "Basic username"): whole
// groups of four, and a digit, "+", "/", "=" or a capital after a small letter in it.
bool looksLikeBase64(QStringView token) {
  if (token.size() < 8 || token.size() % 4 != 0) return false;
  for (qsizetype i = 0; i < token.size(); ++i) {
    const QChar c = token.at(i);
    if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('/') || c == QLatin1Char('=')) return true;
    if (i > 0 && c.isUpper() && token.at(i - 1).isLower()) return true;
  }
  return false;
}

QString hideBasicValues(const QString& text, const QString& mask) {
  static const QRegularExpression basic(QStringLiteral("\\bBasic\\s+([A-Za-z0-9+/]+={0,2})(?![A-Za-z0-9+/=])"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype done = 0;
  for (QRegularExpressionMatchIterator it = basic.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!looksLikeBase64(m.capturedView(1))) continue;
    out += QStringView(text).mid(done, m.capturedStart(1) - done);
    out += mask;
    done = m.capturedEnd(1);
  }
  if (done == 0) return text;
  out += QStringView(text).mid(done);
  return out;
}

// A query parameter's name and its "=": preceded by nothing, a blank, "?", "&", ";", a quote,
// "(" or ",", so that "monkey=" holds no "key=". Only the name is matched: a value that holds a
// URL of its own is searched too.
const QRegularExpression& parameterName() {
  static const QRegularExpression name(QStringLiteral("(?<![^\\s?&;\"'(,])([A-Za-z][A-Za-z0-9_.-]*)="));
  return name;
}

// Where a parameter's value that begins at `from` ends.
qsizetype parameterValueEnd(const QString& text, qsizetype from) {
  static const QLatin1StringView ends{"&#\"'<>"};
  qsizetype end = from;
  while (end < text.size() && !text.at(end).isSpace() && !ends.contains(text.at(end))) ++end;
  return end;
}

// Calls `found` with the start and end of each secret query parameter's value in `text`.
template <typename Found>
void forEachSecretParameter(const QString& text, Found found) {
  if (!text.contains(QLatin1Char('='))) return;
  qsizetype from = 0;
  while (from < text.size()) {
    const QRegularExpressionMatch m = parameterName().match(text, from);
    if (!m.hasMatch()) return;
    from = m.capturedEnd();
    if (!isSecretParameter(m.captured(1))) continue;
    const qsizetype end = parameterValueEnd(text, from);
    if (end > from) found(from, end);
    from = end;
  }
}

QString hideSecretParameters(const QString& text, const QString& mask) {
  QString out;
  qsizetype done = 0;
  forEachSecretParameter(text, [&](qsizetype start, qsizetype end) {
    out += QStringView(text).mid(done, start - done);
    out += mask;
    done = end;
  });
  if (done == 0) return text;
  out += QStringView(text).mid(done);
  return out;
}

QStringList basicAuthForms(const QString& userName, const QString& password) {
  if (password.isEmpty()) return {};
  const QString joined = userName + QLatin1Char(':') + password;
  return {CBase64().EncodeString(joined, false)};
}

}  // namespace

bool isSecretParameter(const QString& name) {
  static const QStringList secretWords{
      QStringLiteral("pass"),       QStringLiteral("passwd"), QStringLiteral("password"), QStringLiteral("pwd"),
      QStringLiteral("passphrase"), QStringLiteral("secret"), QStringLiteral("token"),    QStringLiteral("key"),
      QStringLiteral("apikey"),     QStringLiteral("auth")};
  qsizetype lastWord = 0;
  for (qsizetype i = 1; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
      lastWord = i + 1;
    else if (c.isUpper() && name.at(i - 1).isLower())
      lastWord = i;
  }
  return secretWords.contains(name.mid(lastWord).toLower());
}

bool isSecretName(const QString& valueName) {
  return valueName.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
         (valueName.size() > kAuthReference.size() && valueName.endsWith(kAuthReference, Qt::CaseInsensitive));
}

QString shownSetting(const QString& valueName, const QString& value, const QString& marker) {
  if (isSecretName(valueName)) return marker;
  const UserInfo info = userInfoOf(value);
  const QString shown = info.found() ? value.left(info.start) + marker + value.mid(info.end) : value;
  return hideSecretParameters(shown, marker);
}

QStringList credentialsIn(const QString& value) {
  const UserInfo info = userInfoOf(value);
  if (!info.found()) return {};
  const QString userInfo = value.mid(info.start, info.end - info.start);
  QStringList out{userInfo};
  const QString decoded = QUrl::fromPercentEncoding(userInfo.toUtf8());
  const qsizetype colon = decoded.indexOf(QLatin1Char(':'));
  const qsizetype rawColon = userInfo.indexOf(QLatin1Char(':'));
  if (rawColon >= 0) out << userInfo.mid(rawColon + 1);
  if (colon >= 0) out << decoded.mid(colon + 1);
  out.removeDuplicates();
  return out;
}

QStringList knownSecrets(const QList<Setting>& settings, const QList<LogOn>& logOns) {
  QStringList out;
  const auto add = [&out](const QString& secret) {
    if (!secret.isEmpty() && !out.contains(secret)) out << secret;
  };
  QList<LogOn> sent = logOns;
  for (const Setting& setting : settings) {
    if (isSecretName(setting.name)) add(setting.value);
    const QStringList credentials = credentialsIn(setting.value);
    for (const QString& credential : credentials) add(credential);
    if (!credentials.isEmpty()) {
      const QString& typed = credentials.first();
      for (const QString& userInfo : {typed, QUrl::fromPercentEncoding(typed.toUtf8())}) {
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        if (colon >= 0) sent.append({userInfo.left(colon), userInfo.mid(colon + 1)});
      }
    }
    forEachSecretParameter(setting.value,
                           [&](qsizetype start, qsizetype end) { add(setting.value.mid(start, end - start)); });
  }
  for (const LogOn& logOn : logOns) add(logOn.password);
  for (const LogOn& logOn : std::as_const(sent))
    for (const QString& token : basicAuthForms(logOn.userName, logOn.password)) add(token);
  return out;
}

QString hideSecrets(QString text, const QStringList& secrets, const QString& marker) {
  if (text.isEmpty()) return text;
  const QString& mask = marker;
  for (const QString& secret : secrets) {
    if (secret.size() < kShortestHidden) continue;
    for (const QString& form : formsOf(secret)) {
      if (form.size() >= kShortestHidden) text.replace(form, mask, Qt::CaseSensitive);
    }
  }
  text = hideSecretParameters(text, mask);
  const bool mayHoldUserInfo = text.contains(QLatin1Char('@'));
  const bool mayHoldHeader = text.contains(QLatin1String("authoriz"), Qt::CaseInsensitive) ||
                             text.contains(QLatin1String("basic"), Qt::CaseInsensitive);
  if (mayHoldUserInfo) {
    // "user:password@host" anywhere in a text, a URL's or a bare one; the password may hold an
    // "@" of its own, so the last one before the host ends it.
    static const QRegularExpression userInfo(
        QStringLiteral("(?<![^\\s\"'<>(\\[=,;])(?:[A-Za-z][A-Za-z0-9+.-]*://)?\\K[^\\s/@\"'<>]*(?::|%3[Aa])[^\\s/"
                       "\"'<>]*(?=@[\\w\\[])"));
    text.replace(userInfo, mask);
  }
  if (mayHoldHeader) {
    // What a peer quotes back of an authorisation header: the rest of its line.
    static const QRegularExpression header(
        QStringLiteral("((?:proxy-)?authori[sz]ation[\"']?\\s*[:=]\\s*[\"']?)[^\\r\\n<]+"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(header, QStringLiteral("\\1") + mask);
    // A Basic value on its own (a page that lays the header out in a table).
    text = hideBasicValues(text, mask);
  }
  return text;
}

}  // namespace kestrune::secrets
