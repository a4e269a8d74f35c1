#pragma once
// What the File/FTP output dialog (frmFileOutputProperties) does, apart from showing it: the
// output's values as the dialog's boxes hold them, the working list of update files with the
// grid's rows and current row, which controls are enabled, the checks of OK and the new output
// that OK builds. The output the dialog was given is never changed: the working list holds its
// entries (the same objects), an edit replaces an entry and a removal only drops it from the list.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "outputs/file/cFileOutput.h"

namespace kestrune {

class FileOutputPropertiesModel {
 public:
  // ---- The boxes (as designed: unticked, proxy port "21") ----
  bool useFtp = false;
  QString serverAddress;
  QString port;
  QString username;
  QString password;
  bool passive = false;
  bool useProxy = false;
  QString proxyName;
  QString proxyPort = QStringLiteral("21");
  bool copyAdditional = false;
  bool alwaysCopy = false;

  // Fills the boxes and the working list from an output.
  void load(const cFileOutput& output);

  // ---- Enabling ----
  bool ftpEnabled() const { return useFtp; }  // server, port, user, password, passive, proxy box
  bool proxyEnabled() const { return useFtp && useProxy; }
  bool alwaysCopyEnabled() const { return copyAdditional; }
  bool removeEnabled() const { return currentRow_ >= 1 && entryCount() >= 1; }

  // ---- The working list and the grid (rows numbered from 1 below the header row 0) ----
  struct GridRow {
    QString number, source, destination, update;
  };
  std::vector<GridRow> gridRows() const;
  // "Always", "No item", or the letters of the item types that update the file.
  static QString updateText(const cFileParameters& entry);
  int entryCount() const { return working_->UpdateFileCount(); }
  cFileParametersPtr entry(int row) const { return working_->UpdateFile(row); }
  int currentRow() const { return currentRow_; }
  void setCurrentRow(int row);
  void add(cFileParametersPtr entry);
  void replace(int row, cFileParametersPtr entry);
  void removeCurrent();

  // ---- OK ----
  struct Problem {
    QString text;
    int icon;  // mb::Exclamation or mb::Information
  };
  std::optional<Problem> problem() const;
  // A new output from the boxes and the working list.
  std::shared_ptr<cFileOutput> build() const;

 private:
  void keepCurrentRowValid();

  std::unique_ptr<cFileOutput> working_ = std::make_unique<cFileOutput>();  // only its list is used
  int currentRow_ = 0;
};

}  // namespace kestrune
