/*
 * Carries one update file's settings between a stored entry and the plain fields that a dialog
 * edits. load copies an entry into the fields, the request methods turn them into chooser
 * settings, and the chosen methods take the picked paths back. problem then checks the fields and
 * build writes them to a new entry. build does no checking of its own, so problem must have
 * returned nothing first.
 */
#include "outputs/file/GetFileParametersModel.h"

#include <cmath>

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "common/PathConverter.h"

namespace kestrune {

namespace {

// The HTML documents take in XHTML pages (.xhtml), such as the shipped example page.
const QString kFilter = QStringLiteral(
    "Active Server Page (*.asp *.ASP);;HTML Document (*.ht* *.HT* *.xht* *.XHT*);;Text Files (*.txt *.TXT);;"
    "Web Information Files (*.win *.WIN);;XML File (*.xml *.XML);;All Files (*)");
// Must stay the same text as the HTML entry in kFilter, because chooserFor passes it as the
// selected one of those filters.
const QString kHtmlFilter = QStringLiteral("HTML Document (*.ht* *.HT* *.xht* *.XHT*)");

FileRequest chooserFor(const QString& boxText, const QString& title, bool save) {
  FileRequest r;
  r.title = title;
  r.fileName = boxText.trimmed().isEmpty() ? QStringLiteral("*.ht*") : boxText;
  r.folder = FileSystemTools::FolderOf(boxText, 0);
  r.filter = kFilter;
  r.selectedFilter = kHtmlFilter;
  r.defaultSuffix = QStringLiteral("htm");
  r.save = save;
  return r;
}

}  // namespace

// Meant for a freshly made model: a refresh time of 0 or an unlisted rules item leaves the present
// field values standing instead of resetting them.
void GetFileParametersModel::load(const cFileParameters& entry) {
  source = entry.SourceFileName();
  destination = entry.DestinationFileName();
  useRules = entry.UseUpdateRules;
  multipleVersions = entry.UseMultipleVersions;
  addNoCache = entry.AddNoCache;
  if (entry.RefreshTagSeconds > 0) {
    addRefresh = true;
    refreshSeconds = QString::number(entry.RefreshTagSeconds);
  }
  // A hand-edited choice outside the list leaves it on "Current Item".
  if (entry.UpdateRulesUsingItem >= rulesitem::Current && entry.UpdateRulesUsingItem <= rulesitem::ComingSoon)
    rulesItem = entry.UpdateRulesUsingItem;
  // Flags of 0 are the stored form of "when there is no item to display"; build writes that choice
  // back the same way.
  whenAnyTrue = entry.UpdateRulesFlags != 0;
  // Bits that belong to none of these item kinds are dropped here, so build cannot write them
  // back.
  itemFlags = entry.UpdateRulesFlags & (updaterule::Advert | updaterule::Cart | updaterule::Jingle | updaterule::Song |
                                        updaterule::Voice | updaterule::Unknown | updaterule::News);
  simpleText = entry.SimpleTextFormat;
}

FileRequest GetFileParametersModel::sourceRequest() const {
  return chooserFor(source, QStringLiteral("Select the Source File you want to use:"), false);
}

FileRequest GetFileParametersModel::destinationRequest() const {
  return chooserFor(destination, QStringLiteral("Select the name of the file that you want to be written:"), true);
}

void GetFileParametersModel::sourceChosen(const QString& path) {
  if (path.isEmpty()) return;
  source = PathConverter::ConvertPath(path);
  if (destination.trimmed().isEmpty()) destination = FileSystemTools::FileNameOf(source);
}

void GetFileParametersModel::destinationChosen(const QString& path) {
  if (!path.isEmpty()) destination = PathConverter::ConvertPath(path);
}

// The refresh text counts only while its box is ticked, so a bad number left in a disabled box
// does not block OK.
std::optional<QString> GetFileParametersModel::problem() const {
  if (addRefresh) {
    const double seconds = GeneralTools::Val(refreshSeconds);
    // Written as a negated comparison so that a NaN is refused too.
    if (!(seconds > 0) || seconds > kMaximumRefreshSeconds)
      return QStringLiteral("You can only give a number from 1 to 3600 seconds (1 Hour) for the Auto-Refresh");
  }
  // Destinations use "/" on FTP servers and on this system's disks alike.
  if (destination.contains(QLatin1Char('\\'))) {
    if (ftpMode)
      return QStringLiteral(
          "You cannot use the \"\\\" character in the destination file name.\n"
          "Web/WAP servers use a \"/\" instead");
    return QStringLiteral(
        "You cannot use the \"\\\" character in the destination file name.\n"
        "Files use the \"/\" character instead");
  }
  if (source.isEmpty()) return QStringLiteral("You must choose a Source file to use.");
  if (destination.isEmpty()) return QStringLiteral("You must choose the Destination file to write to.");
  // Compares the texts as they stand, case included: "Page.htm" and "page.htm" pass as different.
  if (destination == source)
    return QStringLiteral("The Source and Destination filenames cannot be the same in the same directory.");
  return std::nullopt;
}

cFileParametersPtr GetFileParametersModel::build() const {
  auto entry = std::make_shared<cFileParameters>();
  entry->setSourceFileName(source);
  entry->setDestinationFileName(destination);
  entry->UseUpdateRules = useRules;
  entry->UseMultipleVersions = multipleVersions;
  entry->AddNoCache = addNoCache;
  // Rounds to a whole second, by default with halves going to the even number: 2.5 gives 2 and 3.5
  // gives 4. The upper limit in problem keeps the cast within range.
  entry->RefreshTagSeconds = addRefresh ? qint32(std::nearbyint(GeneralTools::Val(refreshSeconds))) : 0;
  entry->UpdateRulesUsingItem = rulesItem;
  entry->UpdateRulesFlags = whenAnyTrue ? itemFlags : 0;
  entry->SimpleTextFormat = simpleText;
  return entry;
}

}  // namespace kestrune
