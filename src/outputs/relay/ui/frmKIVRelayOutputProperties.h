#pragma once
// The relay output's properties dialog: the other copy's computer name and the port number. It
// edits the output in clsOutput in place: after OK clsOutput is the same object with the new
// settings, after Cancel or the close box it is empty. The rules live in
// RelayOutputPropertiesModel; the window shows them and forwards the input.
#include <QDialog>
#include <memory>

#include "service/iKIVOutput.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kestrune {

class cKIVRelayOutput;

class frmKIVRelayOutputProperties : public QDialog {
  Q_OBJECT

 public:
  explicit frmKIVRelayOutputProperties(QWidget* owner = nullptr);

  // The output to edit; handed back after OK, emptied by Cancel.
  std::shared_ptr<cKIVRelayOutput> clsOutput;

  // Fills the port list and shows clsOutput's settings; the opener calls it before showing.
  void Form_Load();

  // The openers' sequence: edits `output` (a relay output) in a modal dialog; returns it after
  // OK, none after Cancel.
  static iKIVOutputPtr EditOutput(const iKIVOutputPtr& output, QWidget* owner);

  // The window's handlers, public so that tests can drive them like the user does.
  void cmdOK_Click();
  void cmdCancel_Click();
  void txtKIVServer_LostFocus();

  QFrame* picOutputType;
  QLabel* imgOutputType;
  QLabel* lblOutputType;
  QTabWidget* tbsOptions;
  QGroupBox* fraConnectionDetails;
  QLabel* lblKIVServer;
  QLineEdit* txtKIVServer;
  QLabel* lblKIVPortNumber;
  QComboBox* comboBouncePort;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 public slots:
  void reject() override;  // Escape and the close box: Cancel

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kestrune
