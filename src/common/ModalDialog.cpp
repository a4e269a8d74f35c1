/*
 * Shows modal dialogs and builds their OK and Cancel buttons. execModal normally runs the dialog's
 * own exec loop, but while a ScopedModalScript has set a function it shows the dialog and lets
 * that function drive it. The function sits in one process-wide slot.
 */
#include "common/ModalDialog.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

namespace kestrune {

namespace {
std::function<void(QDialog&)>& script() {
  static std::function<void(QDialog&)> s;
  return s;
}
}  // namespace

QDialogButtonBox* makeOkCancelButtons(QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QDialogButtonBox;
  ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setObjectName(QStringLiteral("cmdOK"));
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  ok->setDefault(true);
  return buttons;
}

void execModal(QDialog& dialog) {
  if (!script()) {
    dialog.exec();
    return;
  }
  // The script may delete the dialog, so afterwards it is reached only through this guard.
  QPointer<QDialog> guard(&dialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  auto run = script();  // a copy: the script may show another modal dialog
  run(dialog);
  if (guard && guard->isVisible()) guard->hide();
}

ScopedModalScript::ScopedModalScript(std::function<void(QDialog&)> s) : previous_(std::move(script())) {
  script() = std::move(s);
}

// Scopes must end in reverse order, as each puts back what it found.
ScopedModalScript::~ScopedModalScript() { script() = std::move(previous_); }

}  // namespace kestrune
