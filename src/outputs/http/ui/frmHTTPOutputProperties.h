#pragma once
// The HTTP output dialog: server, scheme, port, path, request type, authentication, the three
// update options, the template (through the Format Creator) and the append characters. The
// opener puts the output in clsOutput; OK writes the fields into that very output and hands it
// back, Cancel and the close box hand back none and change nothing. Also the dialog of a custom
// output's HTTP base, which gives it its caption and icon. The behaviour lives in
// HTTPOutputPropertiesModel; the window shows it.
#include <memory>

#include "outputs/http/HTTPOutputPropertiesModel.h"
#include "outputs/shared/ui/WebRequestDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrune {

class cHTTPOutput;
class uListSettings;

class frmHTTPOutputProperties : public WebRequestDialog {
  Q_OBJECT

 public:
  // Loads the dialog for `output` (set as clsOutput).
  explicit frmHTTPOutputProperties(std::shared_ptr<cHTTPOutput> output, QWidget* owner = nullptr);

  // The service window's add and edit flows (the dialog table's entry).
  static iKIVOutputPtr editOutput(const iKIVOutputPtr& output, QWidget* owner);

  // The output being edited; none after Cancel or the close box.
  std::shared_ptr<cHTTPOutput> clsOutput;

  // The controls' values as the model sees them.
  HTTPOutputPropertiesModel fields() const;

  void chkAuthentication_Click();
  void txtServerName_LostFocus();
  void cmdOK_Click() override;
  void cmdCancel_Click() override;

  QComboBox* comboServerType;
  QComboBox* comboRequestType;
  QLineEdit* txtServerName;
  QLineEdit* txtServerPort;
  QLineEdit* txtURL;
  QCheckBox* chkAuthentication;
  QLineEdit* txtUsername;
  QLabel* lblPassword;
  QLineEdit* txtPassword;
  uListSettings* ctlOptions;
  QLineEdit* txtAppendChars;

 protected:
  void boxLeft(QObject* box) override;

 private:
  void buildControls();
  void Form_Load();
};

}  // namespace kestrune
