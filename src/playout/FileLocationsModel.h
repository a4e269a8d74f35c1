#pragma once
// What the file-locations dialog shows and changes: one row per folder number of the general
// interface, with the folder in force. A changed folder is stored as the text value of its
// number; a folder emptied, or set back to its default, drops the value so the default applies.
#include <QString>
#include <vector>

namespace kestrune {

class FileLocationsModel {
 public:
  struct Row {
    int number = 0;
    QString description;  // "Cart store data", "Audio", ...
    QString folder;       // as shown and edited
    QString original;     // in force when the model was made
  };

  FileLocationsModel();  // reads the folders in force

  const std::vector<Row>& rows() const { return rows_; }
  void setFolder(size_t row, const QString& folder);
  // True when some row differs from the folder in force (blanks around a folder do not count).
  bool changed() const;
  // Stores the changed rows in one registry write. Returns true when something changed and was
  // stored; false when nothing changed or the registry could not be written.
  bool apply();

  static QString description(int number);

 private:
  std::vector<Row> rows_;
};

}  // namespace kestrune
