/*
 * Offers the services in a combo box and has the model remove the chosen one. The constructor
 * builds the controls and then calls Form_Load(), which fills the list from the model. OK closes
 * the dialog only when the model reports success; otherwise it stays open with the same list.
 */
#include "shell/frmRemoveService.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/DialogMetrics.h"
#include "widgets/Localisation.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmRemoveService::frmRemoveService(frmMain& main, QWidget* owner) : QDialog(owner), model_(main) {
  setObjectName(QStringLiteral("frmRemoveService"));
  setWindowTitle(QStringLiteral("Remove Service"));
  lblRemoveServiceDesc = new QLabel(QStringLiteral("Which Service to you want to remove?"));
  lblRemoveServiceDesc->setObjectName(QStringLiteral("lblRemoveServiceDesc"));
  comboServices = new QComboBox;
  comboServices->setObjectName(QStringLiteral("comboServices"));
  lblRemoveServiceDesc->setBuddy(comboServices);
  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblRemoveServiceDesc);
  layout->addWidget(comboServices);
  layout->addStretch(1);
  layout->addLayout(buttons.row);
  resize(twipsToPixelsX(this, 4500), twipsToPixelsY(this, 1600));
  // Comes last because it uses the combo box and the OK button created above.
  Form_Load();
}

void frmRemoveService::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  comboServices->clear();
  // With no services OK is disabled, and nothing in this dialog enables it again.
  comboServices->addItems(model_.services());
  if (comboServices->count() > 0)
    comboServices->setCurrentIndex(0);
  else
    cmdOK->setEnabled(false);
}

void frmRemoveService::cmdOK_Click() {
  if (comboServices->currentIndex() < 0) return;
  // Combo rows count from 0 but the model is given a position from 1, so the first service is
  // passed as 1.
  if (model_.remove(comboServices->currentIndex() + 1, comboServices->currentText(), this)) accept();
}

void frmRemoveService::cmdCancel_Click() { reject(); }

}  // namespace kestrune
