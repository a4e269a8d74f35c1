#include "widgets/ModalDialog.h"

#include <QPointer>

#include "platform/UserInterface.h"

namespace kestrune {

namespace {
std::function<void(QDialog&)>& script() {
  static std::function<void(QDialog&)> s;
  return s;
}
}  // namespace

void execModal(QDialog& dialog) {
  // Nobody answers once the system closes the program: the dialog is cancelled unseen.
  if (UserInterface::unattended()) {
    dialog.reject();
    return;
  }
  if (!script()) {
    dialog.exec();
    return;
  }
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

ScopedModalScript::~ScopedModalScript() { script() = std::move(previous_); }

}  // namespace kestrune
