#pragma once
// What the update-file dialog (frmGetFileParameters) does, apart from showing it: the fields of
// one update file as the dialog's boxes hold them, which boxes are enabled, the file choosers'
// settings, the checks of OK and the new entry that OK builds. The entry the dialog was given is
// never changed; OK always builds a new one.
#include <QString>
#include <optional>

#include "outputs/file/cFileParameters.h"
#include "platform/UserInterface.h"

namespace kestrune {

class GetFileParametersModel {
 public:
  // ---- The boxes (as designed: all unticked, refresh "30", rules on "Current Item") ----
  QString source;
  QString destination;
  bool multipleVersions = false;
  bool addNoCache = false;
  bool addRefresh = false;
  QString refreshSeconds = QStringLiteral("30");
  bool useRules = false;
  int rulesItem = rulesitem::Current;  // the list's index, 0 to 3
  bool whenAnyTrue = true;             // false: "when there is no item to display"
  qint32 itemFlags = 0;                // updaterule bits of the ticked item boxes
  QString simpleText;
  // True when the destination is on an FTP server (the opener sets it).
  bool ftpMode = false;

  // Fills the boxes from an entry.
  void load(const cFileParameters& entry);

  // ---- Enabling ----
  bool refreshBoxEnabled() const { return addRefresh; }
  bool rulesEnabled() const { return useRules; }  // the options, the list and its label
  bool itemBoxesEnabled() const { return useRules && whenAnyTrue; }
  bool browseDestinationEnabled() const { return !ftpMode; }
  bool itemTicked(qint32 bit) const { return (itemFlags & bit) != 0; }
  void setItemTicked(qint32 bit, bool ticked) { itemFlags = ticked ? (itemFlags | bit) : (itemFlags & ~bit); }

  // ---- File choosers ----
  FileRequest sourceRequest() const;
  FileRequest destinationRequest() const;
  // A chosen source; an empty destination gets its file name (without folder).
  void sourceChosen(const QString& path);
  void destinationChosen(const QString& path);
  // On the first activation: the source chooser when both names are empty, then the
  // destination chooser when a source was chosen and the destination is local.
  bool opensSourceChooser() const { return source.isEmpty() && destination.isEmpty(); }
  bool opensDestinationChooserAfterSource() const { return !source.isEmpty() && browseDestinationEnabled(); }

  // ---- OK ----
  // The text of the first check that fails (shown with the information icon), none when all pass.
  std::optional<QString> problem() const;
  // A new entry from the boxes.
  cFileParametersPtr build() const;

  static constexpr int kMaximumRefreshSeconds = 3600;
};

}  // namespace kestrune
