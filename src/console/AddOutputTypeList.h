#pragma once
// What the add-output dialog offers: the nine built-in kinds, then one entry per custom output
// definition found in the program folder's "Outputs" folder. Each entry's key is a group letter
// ("o" a built-in kind, "s" a streaming-server kind, "c" a custom definition) followed by the
// result the dialog hands back when it is chosen: the type number, "2 SHOUTCAST" / "2 ICECAST2",
// or the definition's file name.
#include <QString>
#include <functional>
#include <vector>

namespace kestrune {

struct AddOutputEntry {
  QString key;
  QString caption;
  QString iconKey;   // a built-in picture's key, "question", or the definition's file name
  QString iconFile;  // a definition's own picture (with iconKey its file name); empty for none
};

// Whether a file holds a picture the dialog can show (the windows know the picture formats).
using PictureCheck = std::function<bool(const QString& file)>;

// The entries in the dialog's order. Definitions that do not load are left out, and a definition's
// own picture is used only where `canShowPicture` takes it; the dialog's trace lines are written
// as the list is built.
std::vector<AddOutputEntry> addOutputEntries(const PictureCheck& canShowPicture);

}  // namespace kestrune
