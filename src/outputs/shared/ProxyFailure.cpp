/*
 * Finds the proxy the environment names for a URL, reduces it to a host and port fit for display,
 * and decides whether a failed or silent transfer is that proxy's doing. A caller passes the
 * result of environmentProxy through shownProxy, then hands it to one of the two text functions
 * together with the curl handle. Those read the handle's last transfer, so they must run before it
 * starts another. Nothing is cached: the environment is read anew at each lookup.
 */
#include "outputs/shared/ProxyFailure.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "outputs/shared/ServerName.h"

namespace kestrune {

namespace {

// An unset variable and an empty one both read as "", so callers need only test for emptiness.
QString variable(const char* name) { return qEnvironmentVariable(name); }

// An address of the list: the address itself, or with "/bits" its network.
bool addressMatches(const QHostAddress& host, QString entry) {
  int bits = -1;
  if (const qsizetype slash = entry.indexOf(QLatin1Char('/')); slash >= 0) {
    bool ok = false;
    bits = entry.mid(slash + 1).toInt(&ok);
    if (!ok) return false;
    entry.truncate(slash);
  }
  // Brackets go after the "/bits" part is cut off: "[fe80::]/10" is "[fe80::]" by now and becomes
  // "fe80::", which QHostAddress can parse.
  if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']'))) entry = entry.mid(1, entry.size() - 2);
  const QHostAddress network(entry);
  if (network.isNull() || network.protocol() != host.protocol()) return false;
  if (bits <= 0) return network.isEqual(host);
  return host.isInSubnet(network, bits);
}

}  // namespace

bool proxyBypassed(const QString& hostName, const QString& noProxy) {
  const QString list = noProxy.trimmed();
  if (hostName.isEmpty() || list.isEmpty()) return false;
  // "*" has this meaning only as the whole list; beside other entries it is compared like a name.
  if (list == QLatin1String("*")) return true;
  QString host = hostName;
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  const QHostAddress address(host);
  if (address.isNull() && host.endsWith(QLatin1Char('.'))) host.chop(1);
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  for (QString entry : list.split(separators, Qt::SkipEmptyParts)) {
    if (!address.isNull()) {
      if (addressMatches(address, entry)) return true;
      continue;
    }
    if (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
    if (entry.endsWith(QLatin1Char('.'))) entry.chop(1);
    if (entry.isEmpty()) continue;
    if (host.compare(entry, Qt::CaseInsensitive) == 0) return true;
    if (host.size() > entry.size() && host.endsWith(entry, Qt::CaseInsensitive) &&
        host.at(host.size() - entry.size() - 1) == QLatin1Char('.'))
      return true;
  }
  return false;
}

QString environmentProxy(const QString& scheme, const QString& host) {
  QString noProxy = variable("no_proxy");
  if (noProxy.isEmpty()) noProxy = variable("NO_PROXY");
  if (proxyBypassed(host, noProxy)) return {};
  const QByteArray lower = scheme.toLower().toLatin1() + "_proxy";
  QString proxy = variable(lower.constData());
  // http_proxy is read in lower case only: a CGI program's HTTP_PROXY comes from its client.
  if (proxy.isEmpty() && lower != "http_proxy") proxy = variable(lower.toUpper().constData());
  if (proxy.isEmpty()) proxy = variable("all_proxy");
  if (proxy.isEmpty()) proxy = variable("ALL_PROXY");
  return proxy.trimmed();
}

QString shownProxy(const QString& proxy) {
  QString text = proxy.trimmed();
  if (text.isEmpty()) return {};
  // Without a scheme QUrl would not see "proxy:3128" as a host and port.
  if (!text.contains(QLatin1String("://"))) text = QStringLiteral("http://") + text;
  const QUrl url(text);
  if (!url.isValid() || url.host().isEmpty()) return {};
  // curl's own port for a proxy that names none.
  return urlHost(url.host()) + QLatin1Char(':') + QString::number(url.port(1080));
}

QString proxyFailureText(CURL* easy, CURLcode result, const QString& proxy) {
  if (result == CURLE_COULDNT_RESOLVE_PROXY)
    return QStringLiteral("Could not resolve proxy: ") + proxy.section(QLatin1Char(':'), 0, -2);
  if (result == CURLE_OK || proxy.isEmpty()) return {};
  long connectCode = 0;
  if (easy) curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  // The code is 0 without a CONNECT answer and 2xx once the tunnel stands; a later failure is then
  // not put down to the proxy.
  if (connectCode >= 300)
    return QStringLiteral("The proxy %1 answered: CONNECT tunnel failed, response %2").arg(proxy).arg(connectCode);
  if (result == CURLE_COULDNT_CONNECT) return QStringLiteral("Failed to connect to the proxy %1").arg(proxy);
  return {};
}

QString silentProxyText(CURL* easy, const QString& proxy, double seconds) {
  if (!easy || proxy.isEmpty()) return {};
  long connectCode = 0;
  long responseCode = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  if (connectCode != 0 || responseCode != 0) return {};
  return QStringLiteral("The proxy %1 did not answer within %2 s").arg(proxy, QString::number(seconds));
}

}  // namespace kestrune
