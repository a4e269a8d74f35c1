#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QPointer>

#include "platform/UserInterface.h"
#include "widgets/TopmostWindow.h"

namespace kestrune {

namespace {
std::function<void(QDialog&)>& script() {
  static std::function<void(QDialog&)> s;
  return s;
}
// A dialog that comes up while another window of the program stays in front of all others (the
// splash during start-up) stays in front too: beneath it, nobody could see or answer it.
void keepAnswerable(QDialog& dialog) {
  if (isTopmost(&dialog)) return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* window : windows) {
    if (window != &dialog && window->isVisible() && isTopmost(window)) {
      dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
      return;
    }
  }
}

}  // namespace

void execModal(QDialog& dialog) {
  // Nobody answers once the system closes the program, nor where nobody sees the windows: the
  // dialog is cancelled unseen.
  if (!UserInterface::boxesCanBeShown()) {
    dialog.reject();
    return;
  }
  keepAnswerable(dialog);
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
