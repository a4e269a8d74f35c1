#pragma once
// The Authorization values of a request: Basic, sent with the first request, and the answer to a
// server's challenge (its WWW-Authenticate headers) once it has refused a request: Digest when
// the server offers it, else Basic.
#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrune {

// The Basic authorisation value of a user name and password: Base64 of "user:password" in the
// code page, on one line whatever its length.
QString MakeBasicAuthValue(const QString& userName, const QString& password);

// The whole header value that answers the challenges, for a request with this method and
// target (path and query); null when none of them is one this client can answer.
QByteArray answerChallenge(const QList<QByteArray>& challenges, const QString& userName, const QString& password,
                           const QByteArray& method, const QByteArray& target);

}  // namespace kestrune
