/*
 * Carries settings from a cFileOutput into plain text boxes and flags, lets a private list be
 * edited, and makes a fresh output from the result. load fills everything, then add, replace and
 * removeCurrent work on working_, and build reads it all back. problem is a separate check that
 * build does not call, so it has to be asked first. Rows count from 1 with 0 meaning no current
 * row, and currentRow_ is brought back into range after each change to the list's length.
 */
#include "outputs/file/FileOutputPropertiesModel.h"

#include <cmath>
#include <limits>

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "platform/UserInterface.h"

namespace kestrune {

namespace {

// The numeric value at the start of a box's text as a whole number; texts that hold none give 0
// and numbers beyond 32 bits the nearest 32-bit one.
qint32 wholeNumber(const QString& text) {
  // Halves round to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
  const double v = std::nearbyint(GeneralTools::Val(text));
  // Only NaN differs from itself. It would slip past both limit checks below and reach the cast.
  if (!(v == v)) return 0;
  // The limits are tested while the value is still a double, because casting one outside the
  // 32-bit range is undefined.
  if (v >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
  if (v <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
  return qint32(v);
}

}  // namespace

void FileOutputPropertiesModel::load(const cFileOutput& output) {
  useFtp = output.UseFTPServer;
  serverAddress = output.FTPServerName;
  port = QString::number(output.FTPServerPort);
  username = output.FTPUsername;
  password = output.FTPPassword;
  useProxy = output.FTPUseProxy != 0;
  proxyName = output.FTPProxyName;
  proxyPort = QString::number(output.FTPProxyPort);
  passive = output.FTPPassiveMode;
  // Entries are added to whatever working_ already holds, so load expects a model that has not
  // been filled before.
  for (int i = 1; i <= output.UpdateFileCount(); ++i) working_->AddUpdateFile(output.UpdateFile(i));
  copyAdditional = output.CopyAdditionalFiles;
  alwaysCopy = output.AlwaysCopyFiles;
  keepCurrentRowValid();
}

// The flags count only when UseUpdateRules is set. Letters follow the table's order, so Song and
// Advert together give "AS".
QString FileOutputPropertiesModel::updateText(const cFileParameters& entry) {
  if (!entry.UseUpdateRules) return QStringLiteral("Always");
  if (entry.UpdateRulesFlags == 0) return QStringLiteral("No item");
  static const struct {
    qint32 bit;
    char letter;
  } letters[] = {{updaterule::Advert, 'A'}, {updaterule::Cart, 'C'}, {updaterule::Jingle, 'J'},
                 {updaterule::News, 'N'},   {updaterule::Song, 'S'}, {updaterule::Voice, 'V'},
                 {updaterule::Unknown, 'U'}};
  QString text;
  for (const auto& l : letters)
    if (entry.UpdateRulesFlags & l.bit) text += QLatin1Char(l.letter);
  return text;
}

std::vector<FileOutputPropertiesModel::GridRow> FileOutputPropertiesModel::gridRows() const {
  std::vector<GridRow> rows;
  for (int i = 1; i <= entryCount(); ++i) {
    const cFileParameters& e = *working_->UpdateFile(i);
    rows.push_back({QString::number(i), FileSystemTools::FileNameOf(e.SourceFileName()),
                    FileSystemTools::FileNameOf(e.DestinationFileName()), updateText(e)});
  }
  return rows;
}

void FileOutputPropertiesModel::setCurrentRow(int row) {
  currentRow_ = row;
  keepCurrentRowValid();
}

// Like the grid's own current row: never past the last row, and on the first data row once
// there is one.
void FileOutputPropertiesModel::keepCurrentRowValid() {
  // The empty list is handled apart because std::clamp needs its lower bound not to exceed the
  // upper. After removing row 3 of 3, the current row becomes 2.
  if (entryCount() == 0)
    currentRow_ = 0;
  else
    currentRow_ = std::clamp(currentRow_, 1, entryCount());
}

void FileOutputPropertiesModel::add(cFileParametersPtr entry) {
  if (!entry) return;
  working_->AddUpdateFile(std::move(entry));
  keepCurrentRowValid();
}

void FileOutputPropertiesModel::replace(int row, cFileParametersPtr entry) {
  // A null entry or a row outside the list is ignored silently. The length stays the same, so the
  // current row needs no check.
  if (!entry || row < 1 || row > entryCount()) return;
  working_->setUpdateFile(row, std::move(entry));
}

void FileOutputPropertiesModel::removeCurrent() {
  if (currentRow_ < 1) return;
  working_->RemoveUpdateFile(currentRow_);
  keepCurrentRowValid();
}

// Reports just the first failure found; nullopt means the values passed.
std::optional<FileOutputPropertiesModel::Problem> FileOutputPropertiesModel::problem() const {
  if (entryCount() == 0) return Problem{QStringLiteral("You have not added any files."), mb::Exclamation};
  if (useFtp) {
    if (serverAddress.isEmpty() || !(GeneralTools::Val(port) > 0) || username.isEmpty())
      return Problem{QStringLiteral("You must enter a valid FTP Server, Username and Password"), mb::Exclamation};
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char(' ')}) {
      if (serverAddress.contains(c))
        return Problem{QStringLiteral("The FTP Server name is not valid - it must not contain any of the following "
                                      "characters: /\\<space>:\n\n"
                                      "Make sure you have only entered the name or IP address of the FTP Server, and "
                                      "have not entered the folder (i.e /upload/)\n\n"
                                      "You also do not need to add the ftp:// prefix"),
                       mb::Exclamation};
    }
  }
  if (useProxy && (proxyName.isEmpty() || !(GeneralTools::Val(proxyPort) > 0)))
    return Problem{QStringLiteral("You must give the details of the Proxy server to use"), mb::Information};
  return std::nullopt;
}

std::shared_ptr<cFileOutput> FileOutputPropertiesModel::build() const {
  auto o = std::make_shared<cFileOutput>();
  for (int i = 1; i <= entryCount(); ++i) o->AddUpdateFile(working_->UpdateFile(i));
  o->UseFTPServer = useFtp;
  o->FTPServerName = serverAddress;
  o->FTPServerPort = wholeNumber(port);
  o->FTPUsername = username;
  o->FTPPassword = password;
  // load takes any non-zero value as ticked, so a stored 2 comes back as 1.
  o->FTPUseProxy = useProxy ? 1 : 0;
  o->FTPProxyName = proxyName;
  o->FTPProxyPort = wholeNumber(proxyPort);
  o->FTPPassiveMode = passive;
  o->CopyAdditionalFiles = copyAdditional;
  o->AlwaysCopyFiles = alwaysCopy;
  return o;
}

}  // namespace kestrune
