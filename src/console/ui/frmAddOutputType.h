#pragma once
// The add-output dialog: the user picks the kind of output to add (the entries of
// AddOutputTypeList); the opener reads the choice from Tag once the dialog has hidden itself. OK
// with an entry selected, Cancel (Esc) and the close box end it; OK without a selection asks the
// user to choose first.
#include <QDialog>
#include <QHash>
#include <QIcon>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestrune {

class frmAddOutputType : public QDialog {
  Q_OBJECT

 public:
  explicit frmAddOutputType(QWidget* parent = nullptr);

  // The result: the chosen entry's key without its group letter ("15", "2 ICECAST2", "Sign.ini"),
  // "0" when the user gave up.
  QString Tag = QStringLiteral("0");

  // Fills and lays out the list; the first entry is selected.
  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

  // The opener's sequence: load, show modally, read Tag. "0" when the user gave up.
  static QString chooseOutputType(QWidget* owner);
  // True when the file holds a picture in a format the dialog reads (a definition's own picture).
  static bool canShowPicture(const QString& file);

  QLabel* lblWhatSort = nullptr;
  QListWidget* lvwOutputType = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  // The pictures by key: the built-in ones, and each custom definition's own under its file name.
  QHash<QString, QIcon> imgListIcons;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();
};

// Makes frmAddOutputType the dialog that the service windows open to add an output.
void installAddOutputTypeDialog();

}  // namespace kestrune
