#pragma once
// A window that sees every key pressed in any of its controls before that control does (the
// Windows forms' key preview). The handler gets each key press once, while the window's control
// with the focus (or the window itself) is about to receive it, and returns true to keep the key
// from going further.
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

class QKeyEvent;
class QWidget;

namespace kestrune {

class KeyPreview : public QObject {
 public:
  using Handler = std::function<bool(QKeyEvent* key)>;
  // Lives as long as the window (it is the window's child).
  KeyPreview(QWidget* window, Handler handler);
  ~KeyPreview() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  Handler handler_;
};

// A key as the Windows program's key handlers took it: the virtual key code (Tab 9, Enter 13,
// Escape 27, letters and digits as their capital character; 0 for a key without one) and the
// shift state (1 Shift, 2 Ctrl, 4 Alt, added together).
namespace keycode {
constexpr qint16 kTab = 9;
constexpr qint16 kReturn = 13;
constexpr qint16 kEscape = 27;
constexpr qint16 kShiftMask = 1;
constexpr qint16 kCtrlMask = 2;
constexpr qint16 kAltMask = 4;
qint16 windowsKeyCode(const QKeyEvent* key);
qint16 windowsShiftState(const QKeyEvent* key);
}  // namespace keycode

}  // namespace kestrune
