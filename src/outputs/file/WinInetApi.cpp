#include "outputs/file/WinInetApi.h"

#include <QRegularExpression>
#include <QUrl>
#include <map>
#include <memory>

#include "outputs/file/FtpSession.h"

namespace kestrune::wininet {

using detail::FtpConnection;
using detail::SessionSettings;
using detail::UrlReader;

namespace {

enum class Kind { Session, Connection, FtpFile, Find, Url };

struct Object {
  Kind kind;
  Handle parent = 0;
  SessionSettings settings;                   // sessions
  std::shared_ptr<FtpConnection> connection;  // connections, their files and finds
  std::shared_ptr<UrlReader> url;             // URLs
};

std::map<Handle, std::shared_ptr<Object>>& table() {
  static std::map<Handle, std::shared_ptr<Object>> objects;
  return objects;
}

Handle g_nextHandle = 0x00CC0004;

Handle add(std::shared_ptr<Object> object) {
  Handle h = g_nextHandle;
  g_nextHandle += 4;
  if (g_nextHandle == 0) g_nextHandle = 4;
  table()[h] = std::move(object);
  return h;
}

std::shared_ptr<Object> find(Handle h, Kind kind) {
  auto it = table().find(h);
  if (h == 0 || it == table().end()) {
    detail::setLastError(error::InvalidHandle);
    return nullptr;
  }
  if (it->second->kind != kind) {
    detail::setLastError(error::IncorrectHandleType);
    return nullptr;
  }
  return it->second;
}

bool fail(quint32 code) {
  detail::setLastError(code);
  return false;
}

Handle failHandle(quint32 code) {
  detail::setLastError(code);
  return 0;
}

// A proxy text as the session gets it ("host:port", "http://host:port"): the form curl takes,
// or "" when it cannot be used.
QString proxyUrl(const QString& text) {
  QString t = text.trimmed();
  // A Windows-style list may name a proxy per scheme ("ftp=host:port http=..."): take ours.
  if (t.contains(QLatin1Char('='))) {
    QString chosen;
    for (const QString& part : t.split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts)) {
      const QString key = part.section(QLatin1Char('='), 0, 0).toLower();
      if (key == QLatin1String("ftp") || (chosen.isEmpty() && key == QLatin1String("http")))
        chosen = part.section(QLatin1Char('='), 1);
    }
    t = chosen;
  }
  if (t.isEmpty() || t.contains(QLatin1Char(' '))) return {};
  if (!t.contains(QStringLiteral("://"))) t = QStringLiteral("http://") + t;
  const QUrl url(t, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || url.port() < 1 ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("socks5") && scheme != QLatin1String("socks4")))
    return {};
  return url.toString(QUrl::FullyEncoded);
}

QString noProxyList(const QString& bypass) {
  QStringList hosts;
  for (const QString& h : bypass.split(QRegularExpression(QStringLiteral("[ ;,]")), Qt::SkipEmptyParts)) {
    if (h.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0)
      hosts << QStringLiteral("localhost") << QStringLiteral("127.0.0.1") << QStringLiteral("::1");
    else
      hosts << h;
  }
  return hosts.join(QLatin1Char(','));
}

QString env(const char* lower, const char* upper) {
  QString v = qEnvironmentVariable(lower);
  if (v.isEmpty()) v = qEnvironmentVariable(upper);
  return v;
}

void closeChildren(Handle parent) {
  std::vector<Handle> children;
  for (const auto& [h, object] : table())
    if (object->parent == parent) children.push_back(h);
  for (Handle h : children) InternetCloseHandle(h);
}

}  // namespace

Handle InternetOpen(const QString& agent, int accessType, const QString& proxy, const QString& proxyBypass,
                    quint32 flags) {
  auto object = std::make_shared<Object>();
  object->kind = Kind::Session;
  object->settings.agent = agent;
  switch (accessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      object->settings.proxy = proxyUrl(proxy);
      if (object->settings.proxy.isEmpty()) {
        fail(error::InvalidParameter);
        return 0;
      }
      object->settings.noProxy = noProxyList(proxyBypass);
      break;
    case INTERNET_OPEN_TYPE_PRECONFIG: {
      // The system's setting: the usual proxy variables. A setting that names no usable proxy
      // leaves the session without a way out, as a broken system setting would.
      const QString configured =
          !env("ftp_proxy", "FTP_PROXY").isEmpty() ? env("ftp_proxy", "FTP_PROXY") : env("all_proxy", "ALL_PROXY");
      if (!configured.isEmpty()) {
        object->settings.proxy = proxyUrl(configured);
        if (object->settings.proxy.isEmpty()) {
          fail(error::InvalidParameter);
          return 0;
        }
        object->settings.noProxy = noProxyList(env("no_proxy", "NO_PROXY"));
      }
      break;
    }
    default:
      fail(error::InvalidParameter);
      return 0;
  }
  detail::setLastError(0);
  return add(object);
}

Handle InternetConnect(Handle session, const QString& server, int port, const QString& user, const QString& password,
                       int service, quint32 flags, quintptr context) {
  auto s = find(session, Kind::Session);
  if (!s) return 0;
  if (service != INTERNET_SERVICE_FTP || server.trimmed().isEmpty()) {
    fail(error::InvalidParameter);
    return 0;
  }
  auto connection = std::make_shared<FtpConnection>(s->settings, server.trimmed(), port, user, password,
                                                    (flags & INTERNET_FLAG_PASSIVE) != 0);
  if (!connection->login()) return 0;
  // The session may have been closed while the log-on ran.
  if (!table().count(session)) return failHandle(error::OperationCancelled);
  auto object = std::make_shared<Object>();
  object->kind = Kind::Connection;
  object->parent = session;
  object->connection = connection;
  return add(object);
}

bool InternetCloseHandle(Handle handle) {
  auto it = table().find(handle);
  if (handle == 0 || it == table().end()) return fail(error::InvalidHandle);
  std::shared_ptr<Object> object = it->second;
  table().erase(it);
  closeChildren(handle);
  switch (object->kind) {
    case Kind::Connection:
      // A call still running on it (from further up the stack) ends early.
      if (object->connection->busy()) object->connection->abandon();
      break;
    case Kind::FtpFile:
      if (object->connection->busy()) {
        object->connection->abandon();
        return fail(error::OperationCancelled);
      }
      if (object->connection->uploadOpen()) return object->connection->closeUpload();
      break;
    case Kind::Url:
      if (object->url->busy()) object->url->abandon();
      break;
    default:
      break;
  }
  detail::setLastError(0);
  return true;
}

Handle FtpOpenFile(Handle connection, const QString& fileName, quint32 access, quint32 flags, quintptr context) {
  auto c = find(connection, Kind::Connection);
  if (!c) return 0;
  if (c->connection->busy() || c->connection->uploadOpen()) return failHandle(error::TransferInProgress);
  if (access != GENERIC_WRITE) return failHandle(error::InvalidParameter);
  if (!c->connection->openUpload(fileName)) return 0;
  if (!table().count(connection)) return failHandle(error::OperationCancelled);
  auto object = std::make_shared<Object>();
  object->kind = Kind::FtpFile;
  object->parent = connection;
  object->connection = c->connection;
  return add(object);
}

bool InternetWriteFile(Handle file, const char* data, qint64 length, qint64* written) {
  if (written) *written = 0;
  auto f = find(file, Kind::FtpFile);
  if (!f) return false;
  if (f->connection->busy()) return fail(error::TransferInProgress);
  if (length <= 0) return true;
  if (!f->connection->write(data, length)) return false;
  if (written) *written = length;
  return true;
}

bool InternetReadFile(Handle file, char* buffer, qint64 size, qint64* read) {
  if (read) *read = 0;
  auto u = find(file, Kind::Url);
  if (!u) return false;
  if (u->url->busy()) return fail(error::TransferInProgress);
  qint64 got = 0;
  const bool ok = u->url->read(buffer, size, &got);
  if (read) *read = got;
  return ok;
}

Handle FtpFindFirstFile(Handle connection, const QString& fileName, FindData* found, quint32 flags, quintptr context) {
  auto c = find(connection, Kind::Connection);
  if (!c) return 0;
  if (c->connection->busy() || c->connection->uploadOpen()) return failHandle(error::TransferInProgress);
  detail::FtpFindResult result;
  if (!c->connection->exists(fileName, &result)) return 0;
  if (found) {
    found->fileName = result.fileName;
    found->size = result.size;
    found->lastWriteTime = result.lastWriteTime;
  }
  auto object = std::make_shared<Object>();
  object->kind = Kind::Find;
  object->parent = connection;
  object->connection = c->connection;
  return add(object);
}

bool FtpAbortCall(Handle connection) {
  auto c = find(connection, Kind::Connection);
  if (!c) return false;
  if (!c->connection->busy()) return fail(error::InvalidParameter);
  c->connection->abandon();
  detail::setLastError(0);
  return true;
}

bool FtpRenameFile(Handle connection, const QString& from, const QString& to) {
  auto c = find(connection, Kind::Connection);
  if (!c) return false;
  if (c->connection->busy() || c->connection->uploadOpen()) return fail(error::TransferInProgress);
  return c->connection->rename(from, to);
}

bool FtpDeleteFile(Handle connection, const QString& fileName) {
  auto c = find(connection, Kind::Connection);
  if (!c) return false;
  if (c->connection->busy() || c->connection->uploadOpen()) return fail(error::TransferInProgress);
  return c->connection->remove(fileName);
}

Handle InternetOpenUrl(Handle session, const QString& url, const QString& headers, quint32 flags, quintptr context) {
  auto s = find(session, Kind::Session);
  if (!s) return 0;
  auto reader = std::make_shared<UrlReader>(s->settings);
  if (!reader->open(url)) return 0;
  if (!table().count(session)) return failHandle(error::OperationCancelled);
  auto object = std::make_shared<Object>();
  object->kind = Kind::Url;
  object->parent = session;
  object->url = reader;
  return add(object);
}

bool InternetGetLastResponseInfo(quint32* errorNumber, QString* text) {
  if (errorNumber) *errorNumber = detail::lastError();
  if (text) *text = detail::lastResponse();
  return true;
}

quint32 LastInternetError() { return detail::lastError(); }

}  // namespace kestrune::wininet
