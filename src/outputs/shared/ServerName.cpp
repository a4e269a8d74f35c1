#include "outputs/shared/ServerName.h"

#include <QHostAddress>
#include <QUrl>

namespace kestrune {

namespace {
qsizetype userInfoEnd(const QString& serverName) { return serverName.lastIndexOf(QLatin1Char('@')); }
}  // namespace

QString serverHost(const QString& serverName) { return serverName.mid(userInfoEnd(serverName) + 1); }

QString urlHost(const QString& host) {
  // Without its brackets a URL would take an IPv6 address's last group for the port.
  if (QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol) return QLatin1Char('[') + host + QLatin1Char(']');
  return host;
}

QString urlServer(const QString& serverName) {
  const qsizetype at = userInfoEnd(serverName);
  return serverName.left(at + 1) + urlHost(serverName.mid(at + 1));
}

QStringList serverCredentials(const QString& serverName) {
  const qsizetype at = userInfoEnd(serverName);
  if (at < 0) return {};
  const QString userInfo = serverName.left(at);
  QStringList secrets{userInfo};
  const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    const QString password = userInfo.mid(colon + 1);
    secrets << password << QUrl::fromPercentEncoding(password.toUtf8());
  }
  return secrets;
}

}  // namespace kestrune
