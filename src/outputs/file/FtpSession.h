#pragma once
// The objects behind the Internet client handles of WinInetApi.h, built on libcurl.
//
// Every object drives one curl easy handle in a multi handle of its own. While a call waits for
// the network it keeps the message loop running (nothing ever blocks it); a second call on the
// same object while one is running (from an event handled meanwhile) is refused, because curl
// must never be re-entered. Closing an object from such an event ends the running call early.
#include <curl/curl.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "outputs/file/FtpReplyReader.h"
#include "outputs/shared/CurlTransfer.h"

namespace kestrune::wininet::detail {

// The error number and the server's reply of the last call on this thread.
void setLastError(quint32 error);
quint32 lastError();
void setLastResponse(const QString& text);
QString lastResponse();

// How a session reaches the network.
struct SessionSettings {
  QString agent;
  QString proxy;    // "http://host:port"; empty for a direct connection
  QString noProxy;  // hosts reached directly, comma separated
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
  FtpConnection(const SessionSettings& session, const QString& host, int port, const QString& user,
                const QString& password, bool passive);
  ~FtpConnection();

  bool login();
  bool exists(const QString& name, FtpFindResult* found);
  bool rename(const QString& from, const QString& to);
  bool remove(const QString& name);

  // Upload: open (the server has accepted the STOR), write blocks, close (the server has
  // confirmed the whole file).
  bool openUpload(const QString& name);
  bool write(const char* data, qint64 length);
  bool closeUpload();
  bool uploadOpen() const { return uploadOpen_; }

  bool busy() const { return busy_ > 0; }
  // Ends a running call; the object is released by its last user.
  void abandon() {
    abandoned_ = true;
    transfer_.wake();
  }
  bool abandoned() const { return abandoned_; }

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

  SessionSettings session_;
  QByteArray baseUrl_;  // "ftp://host:port/"
  QByteArray user_;
  QByteArray password_;
  QString passwordText_;
  bool passive_ = true;
  CurlTransfer transfer_;
  curl_slist* quote_ = nullptr;

  FtpReplyReader reader_;  // the replies of the running call

  // Upload state.
  bool uploadOpen_ = false;
  bool uploadStarted_ = false;  // the read callback has been asked for data
  bool uploadEof_ = false;
  bool uploadPaused_ = false;
  bool uploadEndHeld_ = false;    // the last byte is out: waiting for the server's answer
  bool uploadEndPassed_ = false;  // curl may end the upload
  QByteArray uploadBuffer_;
  qint64 uploadOffset_ = 0;

  QByteArray listing_;  // data of a name listing

  int busy_ = 0;
  bool abandoned_ = false;
};

// A URL opened for reading (http, https or ftp).
class UrlReader {
 public:
  explicit UrlReader(const SessionSettings& session);
  bool open(const QString& url);
  // false: the transfer failed; true with 0 bytes: the end.
  bool read(char* buffer, qint64 size, qint64* bytesRead);
  bool busy() const { return busy_; }
  void abandon() {
    abandoned_ = true;
    transfer_.wake();
  }

 private:
  friend struct UrlCallbacks;
  SessionSettings session_;
  CurlTransfer transfer_;
  QByteArray buffer_;
  bool paused_ = false;
  bool busy_ = false;
  bool abandoned_ = false;
};

}  // namespace kestrune::wininet::detail
