#pragma once
// cWinINET: uploads a local file to an FTP server in blocks with progress and cancel, optionally
// under a temporary name that then replaces the destination; downloads a URL to a local file;
// pings a computer; gives the texts of its result codes and the server's last reply. Callers
// create one object per use. While a transfer runs the message loop keeps running; a second
// transfer on the same object from inside the first one is refused.
#include <QObject>
#include <QString>
#include <optional>

#include "outputs/file/WinInetApi.h"

namespace kestrune {

class cWinINET : public QObject {
  Q_OBJECT
 public:
  // Upload result codes.
  enum UploadResult {
    UploadSuccessful = 0,
    NoInternetConnection = 1,
    UnableToConnect = 2,
    UnableToWriteDestination = 3,
    UnableToReadSource = 4,
    UserCancelled = 5,
  };

  explicit cWinINET(QObject* parent = nullptr);

  // With hInternet 0 a session of the system's default access type is opened (and any given
  // connection ignored); with hConnection 0, Destination is server + "/" + remote path (the
  // server may carry ":port") and a connection is opened with the user name and password.
  // Handles passed in stay open. In temporary-name mode the file goes up under a unique name
  // beside the destination and then replaces it, so that readers see only the old or the new
  // file.
  int UploadFile(const QString& fName, const QString& Destination, const QString& UserName, const QString& Password,
                 wininet::Handle hInternet, wininet::Handle hConnection, bool UploadToTempFile, bool PassiveUpload);

  // Downloads an http, https or ftp URL into fName, which is only replaced once the whole
  // download has arrived. UserName, Password, hConnection and CallingReference are not used.
  int DownloadFile(const QString& source, const QString& fName, qint32 CallingReference = 0,
                   const QString& UserName = {}, const QString& Password = {}, wininet::Handle hInternet = 0,
                   wininet::Handle hConnection = 0, bool PeriodicDoevents = false);

  // Percent-encoding for URLs (blanks as "+" when ReplaceSpaces).
  QString URLEncode(const QString& SourceString, bool ReplaceSpaces) const;
  QString URLEncode2(const QString& sWork) const;
  QString URLEncodeB2(const QByteArray& sWork) const;
  QString URLDecode2(const QString& sWork) const;
  std::optional<QByteArray> URLDecodeB2(const QString& sWork) const;

  // The server's last reply lines (at most 1024 characters; never holds a password).
  QString GetLastInternetResponse() const;

  // Round-trip milliseconds of one echo, -255 without a reply, -1 when it cannot be sent.
  qint32 PingComputer(const QString& strComputerName) const;

  static QString GetUploadResultDescription(int eResult);

 signals:
  // After each block: percentage sent (0..100); set cancel to stop the upload.
  void UploadProgress(int percentage, bool& cancel);
  // Every 100 ms while the server, after the last block, takes in what is still on its way
  // and confirms the file (a slow line can take long): set cancel to stop the upload there.
  void UploadConfirming(bool& cancel);

 private:
  int replaceDestination(wininet::Handle connection, const QString& uploadName, const QString& destination);
  QString temporaryUploadName(wininet::Handle connection, const QString& remotePath) const;
  bool busy_ = false;
};

}  // namespace kestrune
