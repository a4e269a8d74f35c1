#pragma once
// cWinINET: uploads a local file to an FTP server in blocks with progress and cancel, optionally
// under a temporary name that then replaces the destination; downloads a URL to a local file;
// pings a computer; gives the texts of its result codes and the server's last reply. Callers
// create one object per use. While a transfer runs the message loop keeps running; a second
// transfer on the same object from inside the first one is refused.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace kestrune::wininet::detail {
class FtpConnection;
struct SessionSettings;
}  // namespace kestrune::wininet::detail

namespace kestrune {

using wininet::detail::FtpConnection;
using wininet::detail::SessionSettings;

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

  // Without a session the system's default access settings are used (and any given connection
  // ignored); without a connection, Destination is server + "/" + remote path (the server may
  // carry ":port") and a connection is opened with the user name and password, through the
  // session. A connection passed in stays open and is not busy afterwards. In temporary-name
  // mode the file goes up under a unique name beside the destination and then replaces it, so
  // that readers see only the old or the new file.
  int UploadFile(const QString& fName, const QString& Destination, const QString& UserName, const QString& Password,
                 const SessionSettings* session, std::shared_ptr<FtpConnection> connection, bool UploadToTempFile,
                 bool PassiveUpload);

  // Downloads an ftp URL ("ftp://user:password@host:port/path", the path relative to the
  // folder the server logs on in) into fName, which is only replaced once the whole download
  // has arrived. Other schemes cannot be opened (4). UserName, Password, connection and
  // CallingReference are not used; the message loop runs throughout, whatever PeriodicDoevents
  // says.
  int DownloadFile(const QString& source, const QString& fName, qint32 CallingReference = 0,
                   const QString& UserName = {}, const QString& Password = {}, const SessionSettings* session = nullptr,
                   std::shared_ptr<FtpConnection> connection = nullptr, bool PeriodicDoevents = false);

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
  int replaceDestination(FtpConnection& connection, const QString& uploadName, const QString& destination);
  QString temporaryUploadName(FtpConnection& connection, const QString& remotePath) const;
  bool busy_ = false;
};

}  // namespace kestrune
