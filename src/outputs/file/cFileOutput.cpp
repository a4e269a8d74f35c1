#include "outputs/file/cFileOutput.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <QFile>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/HtmlHeader.h"
#include "common/ProgramSwitches.h"
#include "common/TextTools.h"
#include "outputs/file/FtpSession.h"
#include "outputs/shared/ServerName.h"
#include "platform/CodePage.h"
#include "platform/FileWriting.h"
#include "platform/Paths.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "templates/TemplateFileCache.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace {

const QChar LF = QLatin1Char('\n');

// The system's temporary folder for the local pages' temporary files, looked up again only when
// TMPDIR changes (the look-up resolves every folder of the path).
QString localTempFolder() {
  static std::mutex m;
  static QByteArray setting;
  static QString folder;
  std::lock_guard lock(m);
  const QByteArray now = qgetenv("TMPDIR");
  if (folder.isEmpty() || now != setting) {
    setting = now;
    folder = tempFolder().left(1023).trimmed();
  }
  return folder;
}

// Two names match by their full paths, or else by their file names, without regard to case.
bool NamesMatch(const QString& a, const QString& b, bool compareFullPaths) {
  if (compareFullPaths) return a.compare(b, Qt::CaseInsensitive) == 0;
  return FileSystemTools::FileNameOf(a).compare(FileSystemTools::FileNameOf(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

cFileOutput::~cFileOutput() { CloseConnection(); }

cFileOutput::WaitingForServer::WaitingForServer(cFileOutput* o, qint32 shown) : o(o) {
  if (o->waiting_++ > 0) return;
  o->statusBeforeWaiting_ = o->status_;
  o->status_ = shown;
  o->showStatus();
}

cFileOutput::WaitingForServer::~WaitingForServer() {
  if (--o->waiting_ > 0) return;
  // A failure decided meanwhile stays; otherwise the status is what it was. The window reads it
  // after the step, when the outcome of the call is known too.
  if (o->status_ == outputstatus::Connecting || o->status_ == filestatus::Waiting) o->status_ = o->statusBeforeWaiting_;
}

void cFileOutput::showStatus() { callback_.UpdateStatusDisplay(this); }

qint32 cFileOutput::outputType() const { return outputtype::FileFTP; }

// ---- Update files ---------------------------------------------------------------------------

int cFileOutput::AddUpdateFile(cFileParametersPtr entry) {
  files_.push_back(std::move(entry));
  return UpdateFileCount();
}

void cFileOutput::RemoveUpdateFile(int number) {
  if (number < 1 || number > UpdateFileCount()) return;
  files_.erase(files_.begin() + (number - 1));
}

cFileParametersPtr cFileOutput::UpdateFile(int number) const {
  if (number < 1 || number > UpdateFileCount()) return nullptr;
  return files_[size_t(number - 1)];
}

void cFileOutput::setUpdateFile(int number, cFileParametersPtr entry) {
  RemoveUpdateFile(number);
  if (number >= 1 && number <= UpdateFileCount())
    files_.insert(files_.begin() + (number - 1), std::move(entry));
  else
    files_.push_back(std::move(entry));
}

QString cFileOutput::DeleteFileName(int index) const {
  return index >= 1 && index <= NumberDeleteFiles() ? deleteFiles_[index - 1] : QString();
}

void cFileOutput::setDeleteFileName(int index, const QString& name) {
  if (index >= 1 && index <= NumberDeleteFiles()) deleteFiles_[index - 1] = name;
}

// ---- Status ---------------------------------------------------------------------------------

QString cFileOutput::GetStatusString(qint32& StatusColor) const {
  StatusColor = statuscolour::Red;
  switch (status_) {
    case outputstatus::Off:
      StatusColor = statuscolour::Yellow;
      return QStringLiteral("Off");
    case outputstatus::Connecting:
    case outputstatus::Connected:
    case outputstatus::OK:
      StatusColor = statuscolour::White;
      return standardStatusText(status_);
    case outputstatus::LoggingOn:
      StatusColor = statuscolour::White;
      return QStringLiteral("Logging on");
    case filestatus::Waiting:
      StatusColor = statuscolour::White;
      return QStringLiteral("Waiting for server");
    case outputstatus::Error:
      return QStringLiteral("Error");
    case filestatus::SourceFileProblem:
      return QStringLiteral("Source File Prob.");
    case filestatus::TransferFailed:
    case filestatus::NoConnection:
      return LastErrorText;
    default:
      return QStringLiteral("Unknown");
  }
}

QString cFileOutput::GetInformationString() const {
  const int n = UpdateFileCount();
  if (n == 0) return QStringLiteral("No files to update");
  return QStringLiteral("Update ") + QString::number(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// ---- Update cycle ---------------------------------------------------------------------------

bool cFileOutput::PrepareOutput(cKIVService*, qint32) {
  // The pictures of the last update are up for deletion until this update names them again.
  for (const QString& f : std::as_const(additionalFiles_))
    if (!f.isEmpty()) AddDeleteFile(f, true);
  additionalFiles_.clear();
  published_ = false;

  CloseConnection();
  if (!UseFTPServer) return true;

  const QString agent = QStringLiteral("Kestrune KIV File Output");
  // An IPv6 address as the proxy name ("::1") is the same host as in its brackets ("[::1]"): the
  // port after it must not read as its last group.
  const std::optional<SessionSettings> session =
      FTPUseProxy != 0 ? SessionSettings::throughProxy(
                             agent, urlHost(FTPProxyName) + QLatin1Char(':') + QString::number(FTPProxyPort))
                       : SessionSettings::direct(agent);
  if (!session) {
    wininet::detail::setLastError(wininet::detail::error::InvalidParameter);
    LastErrorText = QStringLiteral("Couldn't connect to Internet - no Internet Connection available");
    status_ = filestatus::NoConnection;
    return false;
  }

  {
    WaitingForServer waiting(this, outputstatus::Connecting);
    connection_ = FtpConnection::open(*session, FTPServerName, FTPServerPort, FTPUsername, FTPPassword, FTPPassiveMode);
  }
  if (!connection_) {
    // A proxy that failed is named, not the server, which was never reached.
    const QString what = wininet::detail::lastFailureAtProxy() ? QStringLiteral("Couldn't connect To Proxy : ")
                                                               : QStringLiteral("Couldn't connect To Server : ");
    LastErrorText = what + LF + LF + GetLastFTPResponse();
    // A user and password before the host's name are hidden by the log itself.
    WriteDebugLine(QStringLiteral("Couldn't connect to FTP server ") + FTPServerName + QLatin1Char(' ') + LastErrorText,
                   -1, indent::None);
    status_ = filestatus::NoConnection;
    return false;
  }
  return true;
}

bool cFileOutput::UpdateOutput(cKIVService* ParentService, qint32) {
  WriteDebugLine(QStringLiteral("Start cFileOutput:iKIVOutput_UpdateOutput"), 5, indent::In);
  if (files_.empty()) {
    WriteDebugLine(QStringLiteral("Exit cFileOutput:iKIVOutput_UpdateOutput - No Files to update"), 5, indent::Out);
    status_ = filestatus::SourceFileProblem;
    return false;
  }
  if (UseFTPServer && !connection_) {
    WriteDebugLine(QStringLiteral("Exit cFileOutput:iKIVOutput_UpdateOutput - No Internet Connection handle"), 5,
                   indent::Out);
    status_ = filestatus::NoConnection;
    return false;
  }
  if (!ParentService) {
    WriteDebugLine(QStringLiteral("Exit cFileOutput:iKIVOutput_UpdateOutput - No service"), 5, indent::Out);
    return false;
  }

  // One list for the whole update: every file adds the pictures its page names.
  QStringList extraFiles;
  bool processedAny = false;
  // The entries are held for the whole update, also if a dialog replaced the list meanwhile.
  const std::vector<cFileParametersPtr> files = files_;
  for (const cFileParametersPtr& entry : files) {
    WriteDebugLine(QStringLiteral("Processing file - ") + entry->SourceFileName(), 10);
    if (FileSystemTools::FileLength(entry->SourceFileName()) <= 0) {
      entry->UpdateMe = false;
    } else {
      const bool process = ShouldProcess(*entry, *ParentService);
      status_ = outputstatus::OK;
      if (!process) {
        entry->UpdateMe = false;
      } else {
        WriteDebugLine(QStringLiteral("Information has changed, so must process and upload"), 10);
        processedAny = true;
        entry->UpdateMe = true;
        ProcessFile(*entry, *ParentService, extraFiles);
      }
    }
    if (status_ != outputstatus::OK) break;
  }

  if (status_ != outputstatus::OK) {
    qint32 colour = 0;
    WriteDebugLine(
        QStringLiteral("Exit cFileOutput:iKIVOutput_UpdateOutput - Output Status is not OK:") + GetStatusString(colour),
        5, indent::Out);
    return false;
  }

  if (CopyAdditionalFiles && processedAny) SendAdditionalFiles();
  RenamePages();
  published_ = processedAny && status_ == outputstatus::OK;

  WriteDebugLine(QStringLiteral("Finish cFileOutput:iKIVOutput_UpdateOutput"), 5, indent::Out);
  return status_ == outputstatus::OK;
}

bool cFileOutput::ShouldProcess(const cFileParameters& entry, cKIVService& service) const {
  if (!entry.UseUpdateRules) return true;
  PlayoutItemPtr item;
  switch (entry.UpdateRulesUsingItem) {
    case rulesitem::Current:
      item = service.CurrentItem();
      break;
    case rulesitem::FirstNext:
      item = service.NextItem(1);
      break;
    case rulesitem::FirstPrevious:
      item = service.PreviousItem(1);
      break;
    case rulesitem::ComingSoon:
      item = service.ComingSoonItem();
      break;
    default:
      break;
  }
  if (!item) return true;
  switch (item->itemType) {
    case itemtype::kEmpty:
      return entry.UpdateRulesFlags == 0;
    case itemtype::kSong:
      return entry.UpdateIfSong();
    case itemtype::kAdvert:
    case itemtype::kLegacyAdvert:
      return entry.UpdateIfAdvert();
    case itemtype::kCart:
    case itemtype::kLegacyCart:
      return entry.UpdateIfCart();
    case itemtype::kJingle:
    case itemtype::kLegacyJingle:
      return entry.UpdateIfJingle();
    case itemtype::kNewsStory:
    case itemtype::kNewsAudio:
      return entry.UpdateIfNews();
    case itemtype::kVoice:
      return entry.UpdateIfVoiceCustom();
    default:
      return entry.UpdateIfUnknown();
  }
}

// Loads, renders, writes and sends one page under its temporary name. Leaves the status at 4
// when the page is on its way.
void cFileOutput::ProcessFile(cFileParameters& entry, cKIVService& service, QStringList& extraFiles) {
  WriteDebugLine(QStringLiteral("Loading file - ") + entry.SourceFileName(), 10);
  QString page;
  if (std::optional<QString> source = TemplateFileCache::instance().load(entry.SourceFileName())) {
    page = std::move(*source);
    if (entry.AddNoCache || entry.RefreshTagSeconds > 0)
      page = AddHTMLHeaderInfo(page, entry.RefreshTagSeconds, entry.AddNoCache ? -1 : 0);
  } else {
    status_ = filestatus::SourceFileProblem;  // gone since it was looked at
  }
  if (status_ != outputstatus::OK) return;

  WriteDebugLine(QStringLiteral("Processing Tags"), 10);
  const int mode = IsXmlPage(page) ? rendermode::Xml : rendermode::Plain;
  // A page is written in the code page, but a UTF-8 XML page as what it declares: an XML parser
  // stops at the first accented letter of a page that is not.
  const bool utf8 = mode == rendermode::Xml && IsUtf8XmlPage(page);
  page = RenderFormatText(page, service, entry.SimpleTextFormat, extraFiles, mode);

  if (CopyAdditionalFiles) {
    WriteDebugLine(QStringLiteral("Adding any additional files"), 10);
    for (const QString& f : std::as_const(extraFiles)) AddAdditionalFile(f, true);
  }

  const QByteArray bytes = utf8 ? codepage::toUtf8(page) : codepage::fromUnicode(page);
  QString localTemp;
  int localTempFd = -1;  // a local page's temporary file, kept open for its copy
  if (UseFTPServer) {
    localTemp = GetTempFile(QString(), QStringLiteral("TMP"));
    if (localTemp.isEmpty() || !FileSystemTools::WriteFile(localTemp, bytes)) status_ = filestatus::SourceFileProblem;
  } else {
    localTempFd = OpenNewTempFile(localTempFolder(), QStringLiteral("TMP"), &localTemp);
    if (localTempFd < 0 || !writeAll(localTempFd, bytes)) status_ = filestatus::SourceFileProblem;
  }

  if (status_ == outputstatus::OK) {
    const QString number = QString::number(service.LastUpdateOnServerIndex);
    const QString destination = entry.DestinationFileName();
    const QString extension = FileSystemTools::ExtensionOf(destination);
    QString finalName = FileSystemTools::PathWithoutExtension(destination);
    if (entry.UseMultipleVersions) finalName += number;
    if (!extension.isEmpty()) finalName += QLatin1Char('.') + extension;
    entry.FinalDestinationFileName = finalName;
    entry.TempFilename = finalName + (entry.UseMultipleVersions ? number : QString()) + QStringLiteral(".tmp");

    WriteDebugLine(QStringLiteral("Uploading Temp File to ") + entry.TempFilename, 10);
    if (!(localTempFd >= 0 ? CopyToLocalDestination(localTempFd, entry.TempFilename)
                           : SendFileToDestination(localTemp, entry.TempFilename))) {
      LastErrorText = QStringLiteral("Couldn't upload file to temp file : ") + LF + LF + GetLastFTPResponse();
      WriteDebugLine(LastErrorText, 10);
      status_ = filestatus::TransferFailed;
    }
  }

  if (localTempFd >= 0 && ::close(localTempFd) != 0 && status_ == outputstatus::OK)
    status_ = filestatus::SourceFileProblem;  // the system could not keep what was written
  if (!PreserveTempFiles() && !localTemp.isEmpty()) {
    WriteDebugLine(QStringLiteral("Deleting the Temp File"), 10);
    if (::remove(QFile::encodeName(localTemp).constData()) != 0) {
      const int error = errno;
      WriteDebugLine(QStringLiteral("Error Deleting the Temp File: ") + QString::number(error) + QStringLiteral(" - ") +
                         QString::fromLocal8Bit(std::strerror(error)),
                     10);
      status_ = filestatus::SourceFileProblem;
    }
  }
}

// Sends the pictures of this update into the first update file's folder, each under a temporary
// name that is renamed once all are sent. A failure marks the status and the others go on.
void cFileOutput::SendAdditionalFiles() {
  const QString folder = files_.front()->DestinationPath;
  WriteDebugLine(QStringLiteral("Uploading any Additional Files"), 10);
  std::vector<bool> sent(size_t(additionalFiles_.size()), false);
  for (qsizetype i = 0; i < additionalFiles_.size(); ++i) {
    const QString& file = additionalFiles_[i];
    const QString destination = folder + FileSystemTools::FileNameOf(file);
    bool send = true;
    if (!AlwaysCopyFiles) {
      WriteDebugLine(QStringLiteral("Checking to see if file already uploaded : ") + destination, 10);
      if (DestinationFileExists(destination)) {
        WriteDebugLine(QStringLiteral("File Exists, so no need to upload"), 10);
        send = false;
      }
    }
    if (!send) continue;
    WriteDebugLine(QStringLiteral("Uploading additional file ") + file + QStringLiteral(" to ") + destination +
                       QStringLiteral(".tmp"),
                   10);
    if (SendFileToDestination(file, destination + QStringLiteral(".tmp"))) {
      sent[size_t(i)] = true;
    } else {
      LastErrorText =
          QStringLiteral("Couldn't upload additional files to temp files : ") + LF + LF + GetLastFTPResponse();
      WriteDebugLine(LastErrorText, 10);
      status_ = filestatus::TransferFailed;
    }
  }
  for (qsizetype i = 0; i < additionalFiles_.size(); ++i) {
    if (!sent[size_t(i)]) continue;
    const QString destination = folder + FileSystemTools::FileNameOf(additionalFiles_[i]);
    WriteDebugLine(
        QStringLiteral("Renaming uploading Temp File : ") + destination + QStringLiteral(".tmp to ") + destination, 10);
    if (!RenameDestinationFile(destination + QStringLiteral(".tmp"), destination)) {
      LastErrorText = QStringLiteral("Couldn't rename additional temp files : ") + LF + LF + GetLastFTPResponse();
      WriteDebugLine(LastErrorText, 10);
      status_ = filestatus::TransferFailed;
    }
  }
}

// Gives every page of this update its final name, in list order, after all were sent.
void cFileOutput::RenamePages() {
  const std::vector<cFileParametersPtr> files = files_;
  for (const cFileParametersPtr& entry : files) {
    if (!entry->UpdateMe) continue;
    WriteDebugLine(QStringLiteral("Renaming uploaded page - ") + entry->TempFilename + QStringLiteral(" to ") +
                       entry->FinalDestinationFileName,
                   10);
    if (!RenameDestinationFile(entry->TempFilename, entry->FinalDestinationFileName)) {
      LastErrorText = QStringLiteral("Couldn't rename temp file to final name - ") + LF + LF + GetLastFTPResponse();
      WriteDebugLine(LastErrorText, 10);
      status_ = filestatus::TransferFailed;
    }
    entry->TempFilename.clear();
  }
}

bool cFileOutput::FinishOutput(cKIVService*, qint32) {
  // Pictures are deleted only after pages without them have been published; with no update file
  // there is no folder to delete from.
  if (published_ && !files_.empty()) {
    const QString folder = files_.front()->DestinationPath;
    for (const QString& f : std::as_const(deleteFiles_))
      if (!f.isEmpty()) DeleteDestinationFile(folder + FileSystemTools::FileNameOf(f));
    deleteFiles_.clear();
  } else if (files_.empty()) {
    deleteFiles_.clear();
  }
  CloseConnection();
  return true;
}

void cFileOutput::CloseConnection() {
  // A call still running on it (further up the stack, which holds its own copy) ends early.
  if (connection_) connection_->close();
  connection_.reset();
}

// ---- Picture lists ---------------------------------------------------------------------------

void cFileOutput::AddAdditionalFile(const QString& file, bool compareFullPaths) {
  RemoveDeleteFile(file, compareFullPaths);  // still in use: not to be deleted
  for (const QString& f : std::as_const(additionalFiles_))
    if (NamesMatch(f, file, compareFullPaths)) return;
  additionalFiles_.append(file);
}

void cFileOutput::AddDeleteFile(const QString& file, bool compareFullPaths) {
  for (const QString& f : std::as_const(deleteFiles_))
    if (NamesMatch(f, file, compareFullPaths)) return;
  deleteFiles_.append(file);
}

void cFileOutput::RemoveDeleteFile(const QString& file, bool compareFullPaths) {
  for (QString& f : deleteFiles_)
    if (NamesMatch(f, file, compareFullPaths)) f.clear();
}

}  // namespace kestrune
