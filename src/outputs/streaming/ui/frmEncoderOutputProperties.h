#pragma once
// The streaming-server output dialog: server kind, server, port, mount point, password, the two
// update options and the template (through the Format Creator). The opener puts the output in
// clsOutput; OK writes the fields into that very output and hands it back, Cancel and the close
// box hand back none and change nothing. The behaviour lives in EncoderOutputPropertiesModel.
#include <memory>

#include "outputs/shared/ui/WebRequestDialog.h"
#include "outputs/streaming/EncoderOutputPropertiesModel.h"

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace kestrune {

class cEncoderOutput;
class uListSettings;

class frmEncoderOutputProperties : public WebRequestDialog {
  Q_OBJECT

 public:
  explicit frmEncoderOutputProperties(std::shared_ptr<cEncoderOutput> output, QWidget* owner = nullptr);

  // The service window's add and edit flows (the dialog table's entry).
  static iKIVOutputPtr editOutput(const iKIVOutputPtr& output, QWidget* owner);

  // The output being edited; none after Cancel or the close box.
  std::shared_ptr<cEncoderOutput> clsOutput;

  EncoderOutputPropertiesModel fields() const;

  void comboEncoderType_Click();
  void txtCastMountpoint_LostFocus();
  void cmdOK_Click() override;
  void cmdCancel_Click() override;

  QComboBox* comboEncoderType;
  QGroupBox* fraCastServer;
  QLineEdit* txtCastServer;
  QLineEdit* txtCastPort;
  QLabel* lblCastMountpointDesc;
  QLineEdit* txtCastMountpoint;
  QLineEdit* txtCastPassword;
  uListSettings* ctlOptions;
  QLabel* lblSimpleText;

 protected:
  void boxLeft(QObject* box) override;

 private:
  void buildControls();
  void Form_Load();
};

}  // namespace kestrune
