#pragma once
// FTP over libcurl: the settings of how the network is reached, and a connection to a server
// that stays logged on between calls.
//
// A connection drives one curl easy handle in a multi handle of its own. While a call waits for
// the network it keeps the message loop running (nothing ever blocks it); a second call on the
// same connection while one is running (from an event handled meanwhile), or any call but the
// upload's own while a file is open for writing on it, is refused with
// error::TransferInProgress, because curl must never be re-entered. Closing a connection from
// such an event ends the running call early, and every later call fails with
// error::InvalidHandle. Holders keep it in a shared_ptr and hold a copy of that while they call
// it, so that a close from inside the call never deletes it under its own feet.
#include <curl/curl.h>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "outputs/file/FtpReplyReader.h"
#include "outputs/shared/CurlTransfer.h"

namespace kestrune::wininet::detail {

constexpr int kDefaultFtpPort = 21;

// How long connecting and the server's greeting may take (30 s; tests change it), and the reply
// limit (setReplyTimeLimit), the shorter of the two.
constexpr int kDefaultGreetingTimeLimit = 30;
void setGreetingTimeLimit(int seconds);
int greetingTimeLimit();

// Error numbers of lastError() (the values the Windows program knew).
namespace error {
constexpr quint32 InvalidHandle = 6;  // the connection was closed, or no file is open on it
constexpr quint32 InvalidParameter = 87;
constexpr quint32 Timeout = 12002;
constexpr quint32 ExtendedError = 12003;  // the server refused: see the last response
constexpr quint32 InternalError = 12004;
constexpr quint32 InvalidUrl = 12005;
constexpr quint32 UnrecognizedScheme = 12006;
constexpr quint32 NameNotResolved = 12007;
constexpr quint32 LoginFailure = 12015;
constexpr quint32 OperationCancelled = 12017;
constexpr quint32 CannotConnect = 12029;
constexpr quint32 ConnectionAborted = 12030;
constexpr quint32 TransferInProgress = 12110;
}  // namespace error

// The error number and the server's reply lines (each ended by CR LF) of the last call on this
// thread. A password never appears in the text.
void setLastError(quint32 error);
quint32 lastError();
void setLastResponse(const QString& text);
QString lastResponse();
// The last failure was the proxy's (lastResponse() names it and what it answered), not the
// server's.
bool lastFailureAtProxy();

// How connections reach the network.
struct SessionSettings {
  QString agent;
  QString proxy;    // "http://host:port"; empty for a direct connection
  QString noProxy;  // hosts reached directly, comma separated

  static SessionSettings direct(const QString& agent);
  // Through the named proxy ("host:port", "http://host:port", or a per-scheme list such as
  // "ftp=host:port http=..."), except for the hosts of `bypass`. Nothing when the text names
  // no usable proxy.
  static std::optional<SessionSettings> throughProxy(const QString& agent, const QString& proxy,
                                                     const QString& bypass = {});
  // The system's setting: ftp_proxy or all_proxy, and no_proxy. Nothing when it names no usable
  // proxy, as a broken system setting leaves no way out.
  static std::optional<SessionSettings> systemDefault(const QString& agent);
};

struct FtpFindResult {
  QString fileName;
  qint64 size = -1;
  QDateTime lastWriteTime;
};

// An FTP control connection that stays logged on between calls (curl reconnects by itself when
// the server has dropped it in the meantime).
class FtpConnection {
 public:
  // Connects and logs on (an empty user name logs on anonymously, port 0 means 21, and
  // "user:password@host" carries its own user and password); nothing when that failed, and
  // lastError() and lastResponse() say why.
  static std::shared_ptr<FtpConnection> open(const SessionSettings& session, const QString& host, int port,
                                             const QString& user, const QString& password, bool passive);

  FtpConnection(const SessionSettings& session, const QString& host, int port, const QString& user,
                const QString& password, bool passive);
  ~FtpConnection();
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;

  bool login();
  // Existence check of one remote file (MDTM, or a name listing on servers without it).
  bool exists(const QString& name, FtpFindResult* found = nullptr);
  bool rename(const QString& from, const QString& to);
  bool remove(const QString& name);

  // Upload: open (the server has accepted the STOR), write blocks, close (the server has
  // confirmed the whole file). One file at a time. Closing while a write of it is still
  // running (from an event handled meanwhile) ends the upload there and fails with
  // error::OperationCancelled; closing a file that a failure has already ended succeeds.
  bool openUpload(const QString& name);
  bool write(const char* data, qint64 length);
  bool closeUpload();
  bool uploadOpen() const { return uploadOpen_; }

  // Fetches one remote file, handing its bytes to `take` as they come; `take` returns false to
  // stop (the call then fails).
  bool download(const QString& name, const std::function<bool(const QByteArray&)>& take);

  bool busy() const { return busy_ > 0; }
  // Ends the running call (from an event handled meanwhile) and keeps the connection, which
  // logs on again for its next call. False when none is running.
  bool abortCall();
  // Ends any running call and refuses every later one.
  void close();
  bool closed() const { return closed_; }

  // Hides the password wherever a text could carry it (server replies that echo it).
  QString scrub(const QString& text) const;

 private:
  friend struct FtpCallbacks;
  struct BusyScope;

  void prepareCommandTransfer();
  bool runCommands(const QList<QByteArray>& commands, QList<FtpReply>* replies);
  bool perform();
  void startTransfer();
  QByteArray pathUrl(const QByteArray& remotePath) const;
  bool encodeName(const QString& name, QByteArray* bytes);
  void noteReply(const FtpReply& reply);
  void endUpload();
  void failFromCurl(CURLcode code);
  bool available(bool forUpload = false);
  void abandon() {
    abandoned_ = true;
    transfer_.wake();
  }

  SessionSettings session_;
  QByteArray baseUrl_;  // "ftp://host:port/"
  QString badHost_;     // the host of the name when it was no host name or address
  QByteArray user_;
  QByteArray password_;
  QStringList secrets_;  // every password given, before the server's or the proxy's name too, for scrub
  bool passive_ = true;
  CurlTransfer transfer_;
  curl_slist* quote_ = nullptr;

  FtpReplyReader reader_;      // the replies of the running call
  QElapsedTimer started_;      // since the running call began (curl's limit of connecting and logging on)
  QElapsedTimer lastCommand_;  // since its last command went out (the reply limit)

  // Upload state.
  bool uploadOpen_ = false;
  bool uploadStarted_ = false;  // the read callback has been asked for data
  bool uploadEof_ = false;
  bool uploadPaused_ = false;
  bool uploadEndHeld_ = false;    // the last byte is out: waiting for the server's answer
  bool uploadEndPassed_ = false;  // curl may end the upload
  QByteArray uploadBuffer_;
  qint64 uploadOffset_ = 0;

  QByteArray listing_;                               // data of a name listing
  std::function<bool(const QByteArray&)> download_;  // where a download's data goes

  int busy_ = 0;
  bool abandoned_ = false;
  bool closed_ = false;
};

}  // namespace kestrune::wininet::detail

namespace kestrune {
using wininet::detail::FtpConnection;
using wininet::detail::SessionSettings;
}  // namespace kestrune
