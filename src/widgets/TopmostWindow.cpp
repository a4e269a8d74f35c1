/*
 * Switches a widget's stay-on-top flag and, if it was visible, shows it again at its old position
 * without activating it.
 */
#include "widgets/TopmostWindow.h"

#include <QWidget>

namespace kestrune {

bool isTopmost(const QWidget* window) { return window && (window->windowFlags() & Qt::WindowStaysOnTopHint); }

void setTopmost(QWidget* window, bool on) {
  if (!window || isTopmost(window) == on) return;
  // Visibility and position are read first, because setWindowFlag hides the window.
  const bool visible = window->isVisible();
  const QPoint at = window->pos();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (!visible) return;
  const bool noActivate = window->testAttribute(Qt::WA_ShowWithoutActivating);
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->move(at);
  window->show();
  window->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
}

}  // namespace kestrune
