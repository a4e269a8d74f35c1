#pragma once
// One update file of a File/FTP output: the local template it is made from, where it goes, the
// web-page options, the item-type rules that decide in which updates it is made, and its own
// simple-text template. Entries are shared objects: the output's list and its properties dialog
// hold the same entries, and the dialogs never change an entry in place (an edit replaces it).
#include <QString>
#include <memory>

namespace kestrune {

// Bits of cFileParameters::UpdateRulesFlags: the item types that make the file be updated.
namespace updaterule {
constexpr qint32 Advert = 1;
constexpr qint32 Cart = 2;
constexpr qint32 Jingle = 4;
constexpr qint32 Song = 8;
constexpr qint32 Voice = 16;
constexpr qint32 Unknown = 32;
constexpr qint32 News = 64;
}  // namespace updaterule

// Which of the service's items the rules look at (cFileParameters::UpdateRulesUsingItem).
namespace rulesitem {
constexpr qint32 Current = 0;
constexpr qint32 FirstNext = 1;
constexpr qint32 FirstPrevious = 2;
constexpr qint32 ComingSoon = 3;
}  // namespace rulesitem

class cFileParameters {
 public:
  // The simple-text template of a new entry.
  static QString DefaultSimpleTextFormat();

  // Set while an update processes the entry: the name it is sent under, emptied after the final
  // rename, and whether the present update processed it (so that it is renamed at the end).
  QString TempFilename;
  bool UpdateMe = false;

  bool UseUpdateRules = false;       // false: the file is made in every update
  qint32 UpdateRulesFlags = 0;       // updaterule bits; 0 with the rules on: only an empty item
  qint32 UpdateRulesUsingItem = 0;   // rulesitem::...; any other value looks at no item
  bool UseMultipleVersions = false;  // the service's update number goes into the destination name
  qint32 RefreshTagSeconds = 0;      // the HTML refresh line's seconds; 0 or less: none
  bool AddNoCache = true;            // the HTML no-cache lines
  QString SimpleTextFormat = DefaultSimpleTextFormat();
  QString DestinationPath;           // folder part of DestinationFileName, with its separator ("" for none)
  QString SourcePath;                // folder part of SourceFileName, likewise
  QString FinalDestinationFileName;  // the name the page gets at the end of the present update

  // Each is true when the rules are off or the type's bit is set.
  bool UpdateIfAdvert() const { return ruleAllows(updaterule::Advert); }
  bool UpdateIfCart() const { return ruleAllows(updaterule::Cart); }
  bool UpdateIfJingle() const { return ruleAllows(updaterule::Jingle); }
  bool UpdateIfNews() const { return ruleAllows(updaterule::News); }
  bool UpdateIfSong() const { return ruleAllows(updaterule::Song); }
  bool UpdateIfVoiceCustom() const { return ruleAllows(updaterule::Voice); }
  bool UpdateIfUnknown() const { return ruleAllows(updaterule::Unknown); }

  // Full path of the local source template; writing sets SourcePath.
  QString SourceFileName() const { return sourceFileName_; }
  void setSourceFileName(const QString& name);
  // The destination: a local or network path, or a path on the FTP server; writing sets
  // DestinationPath.
  QString DestinationFileName() const { return destinationFileName_; }
  void setDestinationFileName(const QString& name);

  // The longest beginning of the name that ends with "\" or "/", "" when it holds neither.
  static QString GetPathPart(const QString& name);

 private:
  bool ruleAllows(qint32 bit) const { return !UseUpdateRules || (UpdateRulesFlags & bit) != 0; }

  QString sourceFileName_;
  QString destinationFileName_;
};

using cFileParametersPtr = std::shared_ptr<cFileParameters>;

}  // namespace kestrune
