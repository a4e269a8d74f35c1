#pragma once
// The support-file window: what goes into a support file for Kestrune Technical Support, and
// making, saving and sending it. Shown without waiting over the main window; the behaviour is
// SupportFileModel's, the window shows its controls and forwards what the user does.
#include <QDialog>
#include <memory>

#include "shell/SupportFileView.h"
#include "supportfile/SupportFileGenerator.h"

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kestrune {

class CartStore;
class PlayoutGeneralInterface;
class SupportFileModel;

class frmSupportFile : public QDialog, public iSupportFileView {
  Q_OBJECT
 public:
  explicit frmSupportFile(QWidget* owner = nullptr, std::unique_ptr<SupportFileGenerator> generator = nullptr,
                          PlayoutGeneralInterface* general = nullptr, CartStore* store = nullptr);
  ~frmSupportFile() override;

  // The program's window: created over `owner` and shown, or brought to the front when open.
  static frmSupportFile* showWindow(QWidget* owner);

  SupportFileModel& model() { return *model_; }

  // The user closes the window (Esc): refused, with a message, while busy.
  void userClose();

  QLabel* lblSupportIDDesc;
  QLabel* lblSupportIDPrefix;
  QLineEdit* txtSupportID;
  QLabel* Label1;
  QTabWidget* tbsOptions;
  QGroupBox* fraInformation;
  QCheckBox* chkLogFiles;
  QLabel* lblStartDate;
  QDateEdit* dtpStartDate;
  QLabel* lblEndDate;
  QDateEdit* dtpEndDate;
  QCheckBox* chkSoundrack;
  QCheckBox* chkSendDirectory;
  QCheckBox* chkSendCart;
  QListWidget* listCarts;
  QToolButton* cmdAddCart;
  QToolButton* cmdRemoveCart;
  QCheckBox* chkSendLog;
  QPushButton* cmdSelectStationDatabase;
  QLabel* lblStationDBFileName;
  QLabel* lblStationDatabaseDescription;
  QGroupBox* fraReason;
  QPlainTextEdit* txtReason;
  QPushButton* cmdMakeFile;
  QPushButton* cmdEditPerson;
  QFrame* pnlStatus;
  QLabel* lblStatus;
  QProgressBar* prgProgress;
  QPushButton* cmdStop;

  // iSupportFileView
  void refresh() override;
  void setFocusTo(Control control) override;
  void setBusyPointer(bool busy) override;
  void scrollCartToTop(int index) override;
  QWidget* dialogOwner() override { return this; }
  void letEventsRun() override;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void connectControls();
  void makeFile();
  void placeStatusPanel();

  std::unique_ptr<SupportFileModel> model_;
  bool busyPointer_ = false;
  bool closeWhenIdle_ = false;
  bool refreshing_ = false;
};

// Makes the main window's "Create Kestrune Support File" entry open this window.
void installSupportFileWindow();

}  // namespace kestrune
