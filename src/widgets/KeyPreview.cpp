/*
 * Filters the whole application's events down to the key presses of one window and offers each to
 * a handler before the control gets it. The keycode functions translate a Qt key event into
 * Windows key numbers and shift bits.
 */
#include "widgets/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kestrune {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
  // A filter on the window alone would see only keys delivered to the window itself, not those
  // going to its controls.
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
  // The application object may already be gone at shutdown.
  if (qApp) qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  // Qt delivers a key to the native QWindow first; the widget test skips that pass and makes the
  // cast below valid.
  if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  if (receiver->window() != window_) return false;
  // A key the focused control leaves travels on to its parents: the handler has seen it already.
  QWidget* focus = QApplication::focusWidget();
  // When the focus is not in this window, only the window itself counts as the receiver.
  if (receiver != (focus && focus->window() == window_ ? focus : window_.data())) return false;
  return handler_(static_cast<QKeyEvent*>(event));
}

namespace keycode {

qint16 windowsKeyCode(const QKeyEvent* key) {
  const int k = key->key();
  switch (k) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab
      return kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kReturn;
    case Qt::Key_Escape:
      return kEscape;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Space:
      return 32;
    default:
      break;
  }
  // Qt numbers these keys by their capital character, as Windows does: A is 65 in both.
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<qint16>(k);
  // F1 is 112, so F5 becomes 112 + 4 = 116.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<qint16>(112 + (k - Qt::Key_F1));
  return 0;
}

qint16 windowsShiftState(const QKeyEvent* key) {
  const Qt::KeyboardModifiers m = key->modifiers();
  // Ctrl+Shift gives 2 + 1 = 3.
  qint16 state = 0;
  if (m & Qt::ShiftModifier) state |= kShiftMask;
  if (m & Qt::ControlModifier) state |= kCtrlMask;
  if (m & Qt::AltModifier) state |= kAltMask;
  return state;
}

}  // namespace keycode

}  // namespace kestrune
