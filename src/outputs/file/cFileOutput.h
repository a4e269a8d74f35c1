#pragma once
// The File/FTP output: publishes files, as a rule web pages, that show what a service is playing.
//
// Each update file (cFileParameters) names a local template and a destination. In every update
// the output decides for each file, by the file's item-type rules, whether to make it; a file
// that is made is loaded, given the HTML header block when asked, rendered against the service,
// written to a local temporary file and sent to the destination under a temporary name. Only when
// every file has been sent are they renamed to their final names, so a reader of the destination
// never gets a half-written page. Destinations are local or network paths, or paths on an FTP
// server (one connection from PrepareOutput to FinishOutput of each update). The cart pictures
// the pages name can be sent into the folder of the first update file, and pictures no page names
// any longer are deleted there again.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "outputs/file/cFileParameters.h"
#include "service/OutputStorageRoles.h"
#include "service/iKIVOutput.h"
#include "service/iKIVOutputCallback.h"

namespace kestrune::wininet::detail {
class FtpConnection;
}  // namespace kestrune::wininet::detail

namespace kestrune {

// Status codes of this output beside the shared ones (outputstatus::...).
namespace filestatus {
constexpr qint32 SourceFileProblem = 6;  // no update files, or a page that could not be made locally
constexpr qint32 TransferFailed = 7;     // a send or a rename at the destination failed
constexpr qint32 NoConnection = 8;       // no FTP session or connection
constexpr qint32 Waiting = 13;           // a call to the FTP server is waiting for its answer
}  // namespace filestatus

class cFileOutput : public iKIVOutput, public iKIVFileOutput {
 public:
  cFileOutput() = default;
  ~cFileOutput() override;
  cFileOutput(const cFileOutput&) = delete;
  cFileOutput& operator=(const cFileOutput&) = delete;

  // ---- Settings (stored by SaveSettings) ----
  bool UseFTPServer = false;  // destinations are paths on the FTP server
  QString FTPServerName;
  qint32 FTPServerPort = 21;
  QString FTPUsername;
  QString FTPPassword;
  qint16 FTPUseProxy = 0;  // not 0: connect through FTPProxyName:FTPProxyPort
  QString FTPProxyName;
  qint32 FTPProxyPort = 21;
  bool FTPPassiveMode = true;
  bool CopyAdditionalFiles = true;  // send the cart pictures that the pages name
  bool AlwaysCopyFiles = false;     // send them even when the destination already has them

  // ---- Update files (numbered from 1) ----
  // Appends the entry; returns the new count, which is the entry's number.
  int AddUpdateFile(cFileParametersPtr entry);
  // Removes entry `number` (nothing when there is none); the later entries move up.
  void RemoveUpdateFile(int number);
  // The entry, or none when there is no such number.
  cFileParametersPtr UpdateFile(int number) const;
  // Replaces entry `number` in place; a number above the count appends.
  void setUpdateFile(int number, cFileParametersPtr entry);
  int UpdateFileCount() const { return int(files_.size()); }

  // True when the destination has a file of that name (locally, an empty file counts as absent).
  bool DestinationFileExists(const QString& fileName);

  // The pictures of the previous update that are to be deleted unless this update names them.
  int NumberDeleteFiles() const { return int(deleteFiles_.size()); }
  QString DeleteFileName(int index) const;
  void setDeleteFileName(int index, const QString& name);

  // ---- iKIVFileOutput ----
  bool ReadLegacyFileInfo() const override { return readLegacyFileInfo_; }
  void setReadLegacyFileInfo(bool value) override { readLegacyFileInfo_ = value; }

  // ---- iKIVOutput ----
  // Each update file has its own simple-text template: the output's own is always "".
  QString SimpleTextFormat() const override { return {}; }
  void setSimpleTextFormat(const QString&) override {}
  // The window reads the status after each step; the callback is kept only to show, while a
  // call waits for the FTP server, that the output is waiting.
  bool StartOutput(iKIVOutputCallback* Callback) override {
    callback_.reset(Callback);
    return true;
  }
  bool StopOutput() override {
    callback_.reset();
    return true;
  }
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool FinishOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return status_; }
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("File/FTP"); }
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // The most tries at finding a free temporary name on the server before the operation fails.
  static constexpr int kTemporaryNameTries = 100;

 private:
  // Update cycle (cFileOutput.cpp).
  bool ShouldProcess(const cFileParameters& entry, cKIVService& service) const;
  void ProcessFile(cFileParameters& entry, cKIVService& service, QStringList& extraFiles);
  void SendAdditionalFiles();
  void RenamePages();
  void CloseConnection();
  // While one lives, the status reads "Connecting" (the log-on) or "Waiting for server" (any
  // other call to the server), and the window is told when that begins and ends.
  struct WaitingForServer {
    WaitingForServer(cFileOutput* o, qint32 shown);
    ~WaitingForServer();
    WaitingForServer(const WaitingForServer&) = delete;
    WaitingForServer& operator=(const WaitingForServer&) = delete;
    cFileOutput* o;
  };
  void showStatus();

  // Settings (cFileOutputSettings.cpp).
  bool ReadLegacySettings(int ServiceNumber, int OutputNumber);

  // Destination operations (cFileOutputDestination.cpp): on the FTP server when UseFTPServer is
  // set, else on local or network paths.
  bool SendFileToDestination(const QString& localFile, const QString& destinationName);
  // A local destination's copy of the open local temporary file `fromFd` (local paths only).
  bool CopyToLocalDestination(int fromFd, const QString& destinationName);
  bool DeleteDestinationFile(const QString& name);
  bool RenameDestinationFile(const QString& from, const QString& to);
  QString GetLastFTPResponse() const;
  QString FreeServerTemporaryName(const QString& name);
  void NoteLocalFailure(const QString& description, int number);

  // Picture lists.
  void AddAdditionalFile(const QString& file, bool compareFullPaths);
  void AddDeleteFile(const QString& file, bool compareFullPaths);
  void RemoveDeleteFile(const QString& file, bool compareFullPaths);

  std::vector<cFileParametersPtr> files_;
  bool readLegacyFileInfo_ = false;
  qint32 status_ = 0;
  QString LastErrorText;
  OutputCallbackRef callback_;
  int waiting_ = 0;  // WaitingForServer scopes running
  qint32 statusBeforeWaiting_ = 0;
  // The FTP connection from PrepareOutput to FinishOutput. Every use holds a copy while it calls
  // the server: an event handled meanwhile may close the connection, which ends the call and
  // makes the calls after it fail, but never deletes it under them.
  std::shared_ptr<wininet::detail::FtpConnection> connection_;
  QStringList additionalFiles_;
  QStringList deleteFiles_;
  // True once this update has put all its pages in place: only then are the pictures that no page
  // names any longer deleted (pages left as they were may still show them).
  bool published_ = false;
  QString localResponse_;  // what the last failed local file operation said
  QString keptResponse_;   // the server's reply that decided a failed send or rename, when later calls replaced it
};

}  // namespace kestrune
