/*
 * Produces Authorization values for Basic and Digest. For a refused request the server's headers
 * are parsed into a list of challenges, and each Digest entry is tried in the order received until
 * one gives an answer; Basic is the fallback. An empty result from digestAnswer means "cannot
 * answer this one" and moves the search on. No state is kept between calls.
 */
#include "outputs/web/HttpAuthentication.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRandomGenerator>

#include "common/Base64.h"
#include "platform/CodePage.h"

namespace kestrune {

// User "u" with password "p" is joined as "u:p" and becomes "dTpw".
QString MakeBasicAuthValue(const QString& userName, const QString& password) {
  return CBase64().EncodeString(userName + QLatin1Char(':') + password, false);
}

namespace {

// Scheme and names are lowered while parsing, so the lookups below can use lower-case literals.
// When a parameter is repeated within a challenge, the later value replaces the earlier.
struct Challenge {
  QByteArray scheme;                    // lower case
  QMap<QByteArray, QByteArray> params;  // names in lower case
};

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The challenges of WWW-Authenticate values: a scheme, then name=value pairs (values plain or in
// double quotes), with commas between pairs and between challenges.
QList<Challenge> parseChallenges(const QList<QByteArray>& values) {
  // For Basic realm="x", Digest nonce=abc the word Basic is not followed by "=" and opens a
  // challenge, realm joins it, Digest opens the second and nonce joins that one.
  QList<Challenge> out;
  for (const QByteArray& v : values) {
    qsizetype i = 0;
    const qsizetype n = v.size();
    while (i < n) {
      while (i < n && isSeparator(v[i])) ++i;
      const qsizetype start = i;
      while (i < n && !isSeparator(v[i]) && v[i] != '=') ++i;
      const QByteArray token = v.mid(start, i - start);
      // Looks past blanks for "=" without moving i, so that a scheme's first parameter is still
      // unread when no "=" follows.
      qsizetype j = i;
      while (j < n && (v[j] == ' ' || v[j] == '\t')) ++j;
      if (j < n && v[j] == '=' && !out.isEmpty() && !token.isEmpty()) {
        i = j + 1;
        while (i < n && (v[i] == ' ' || v[i] == '\t')) ++i;
        QByteArray value;
        if (i < n && v[i] == '"') {
          for (++i; i < n && v[i] != '"'; ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (v[i] == '\\' && i + 1 < n) ++i;
            value += v[i];
          }
          // Steps over the closing quote. If the quote is missing, i passes n, which the i < n
          // tests tolerate.
          ++i;
        } else {
          const qsizetype from = i;
          while (i < n && !isSeparator(v[i])) ++i;
          value = v.mid(from, i - from);
        }
        out.last().params.insert(token.toLower(), value);
      } else if (!token.isEmpty()) {
        // A new challenge; a token68 after its scheme ("=" padding) is not needed here.
        out.append({token.toLower(), {}});
        while (i < n && v[i] == '=') ++i;
      } else {
        // The token is empty at a stray "=" or at the end of the text; without this step a stray
        // "=" would loop for ever.
        ++i;
      }
    }
  }
  return out;
}

QByteArray quoted(const QByteArray& text) {
  QByteArray out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A quoted value holds no control character but the tab: a CR, LF or NUL that a server put into
// its challenge would otherwise end the Authorization line of the request early.
bool quotable(const QByteArray& text) {
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would count as
  // negative and be refused as control characters.
  for (char c : text)
    if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

QByteArray digestAnswer(const Challenge& c, const QByteArray& user, const QByteArray& password,
                        const QByteArray& method, const QByteArray& target) {
  // A challenge without an algorithm means MD5. The server's own spelling is kept for the reply,
  // and the upper-case copy is used for comparing.
  QByteArray algorithm = c.params.value("algorithm", "MD5");
  const QByteArray name = algorithm.toUpper();
  const bool session = name.endsWith("-SESS");
  QCryptographicHash::Algorithm hash;
  if (name == "MD5" || name == "MD5-SESS")
    hash = QCryptographicHash::Md5;
  else if (name == "SHA-256" || name == "SHA-256-SESS")
    hash = QCryptographicHash::Sha256;
  else
    return {};
  const QList<QByteArray> qops = c.params.value("qop").split(',');
  bool auth = false;
  // The list may offer several kinds: "auth-int, auth" is accepted for its second entry. With no
  // qop at all, auth stays false and the older response form without a counter is used.
  for (const QByteArray& q : qops) auth = auth || q.trimmed().toLower() == "auth";
  if (!auth && c.params.contains("qop")) return {};  // only integrity protection is offered
  auto h = [hash](const QByteArray& text) { return QCryptographicHash::hash(text, hash).toHex(); };
  const QByteArray realm = c.params.value("realm");
  const QByteArray nonce = c.params.value("nonce");
  const QByteArray opaque = c.params.value("opaque");
  // The password is not tested because it enters only the hash and is not written into the header.
  if (!quotable(user) || !quotable(realm) || !quotable(nonce) || !quotable(opaque)) return {};
  const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  const QByteArray nc = "00000001";
  QByteArray ha1 = h(user + ':' + realm + ':' + password);
  if (session) ha1 = h(ha1 + ':' + nonce + ':' + cnonce);
  const QByteArray ha2 = h(method + ':' + target);
  // The nc and cnonce hashed here must be the very values sent below, since the server repeats the
  // calculation with what it receives.
  const QByteArray response =
      auth ? h(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2) : h(ha1 + ':' + nonce + ':' + ha2);
  QByteArray out = "Digest username=" + quoted(user) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce) +
                   ", uri=" + quoted(target) + ", algorithm=" + algorithm + ", response=" + quoted(response);
  // Tests for presence, not content, so an empty opaque is also returned to the server.
  if (c.params.contains("opaque")) out += ", opaque=" + quoted(opaque);
  if (auth) out += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
  return out;
}

}  // namespace

QByteArray answerChallenge(const QList<QByteArray>& challenges, const QString& userName, const QString& password,
                           const QByteArray& method, const QByteArray& target) {
  const QList<Challenge> offered = parseChallenges(challenges);
  for (const Challenge& c : offered) {
    if (c.scheme != "digest") continue;
    // The charset decides the bytes that are hashed: a name with an accented letter gives a
    // different digest in UTF-8 than in the code page.
    const bool utf8 = c.params.value("charset").compare("UTF-8", Qt::CaseInsensitive) == 0;
    const QByteArray user = utf8 ? userName.toUtf8() : codepage::fromUnicode(userName);
    const QByteArray pass = utf8 ? password.toUtf8() : codepage::fromUnicode(password);
    const QByteArray answer = digestAnswer(c, user, pass, method, target);
    if (!answer.isEmpty()) return answer;
  }
  // Reached when no Digest challenge could be answered, for instance because of an unknown
  // algorithm, even if Basic was listed first.
  for (const Challenge& c : offered)
    if (c.scheme == "basic") return "Basic " + MakeBasicAuthValue(userName, password).toLatin1();
  return {};
}

}  // namespace kestrune
