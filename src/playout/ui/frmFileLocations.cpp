/*
 * Builds one text box for each row of the FileLocationsModel and passes the user's edits to the
 * model as they are typed. OK calls the model's apply() and keeps its result, which showLocations
 * returns; Cancel closes the dialog without that call.
 */
#include "playout/ui/frmFileLocations.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "playout/PlayoutGeneralInterface.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmFileLocations::frmFileLocations(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Olvane File Locations"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("Folders of the playout system. Leave a folder empty to use its default."));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  for (size_t i = 0; i < model_.rows().size(); ++i) {
    const auto& row = model_.rows()[i];
    auto* box = new QLineEdit(row.folder);
    box->setObjectName(QStringLiteral("txtFolder%1").arg(row.number));
    box->setMinimumWidth(360);
    // The lambda keeps the row's index, not row.number, because setFolder is called by index.
    // textEdited reports typing only, so text set by code does not reach the model.
    connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) { model_.setFolder(i, text); });
    form->addRow(row.description + QLatin1Char(':'), box);
    boxes_.push_back(box);
  }
  layout->addLayout(form);
  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK_ = buttons.ok;
  cmdCancel_ = buttons.cancel;
  layout->addLayout(buttons.row);
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    // Set before accept() ends the modal loop; after Cancel it is still false.
    stored_ = model_.apply();
    accept();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmFileLocations::showLocations(QWidget* owner, bool floating) {
  frmFileLocations dialog(owner);
  if (floating) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  execModal(dialog);
  return dialog.stored_;
}

void installFileLocationsDialog() {
  // The opener gets its arguments in the opposite order to showLocations.
  PlayoutGeneralInterface::setFileLocationsOpener(
      [](bool floating, QWidget* owner) { return frmFileLocations::showLocations(owner, floating); });
}

}  // namespace kestrune
