#include "outputs/shared/ServerName.h"

#include <QHostAddress>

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

}  // namespace kestrune
