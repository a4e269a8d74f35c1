#pragma once
// Holds the repaints of one top-level window to the screen's pace. Qt paints a window on the
// event loop's next pass after anything in it changed; a window whose content changes on every
// pass (a burst of controller lines, a stream of texts) would be painted on every pass, far more
// often than any screen shows. The pacer lets a repaint through when the window's last one is a
// frame or more ago, and otherwise holds it until that frame has passed; whatever changed
// meanwhile is painted with it. Exposures (a window uncovered or shown) are painted at once, as
// before.
//
// Only repaints that Qt schedules are held: a widget of the window that calls repaint() to be
// painted at once is held too, so the window's content must not rely on that.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace kestrune {

class PaintPacer : public QObject {
 public:
  // Installs itself on `window` (a top-level widget) and lives as its child.
  explicit PaintPacer(QWidget* window);

  // The repaints that reached the window and those held back for a later frame, since it started.
  int painted() const { return painted_; }
  int held() const { return held_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void release();

  QWidget* window_;
  QTimer frame_;
  QElapsedTimer lastPaint_;
  bool releasing_ = false;
  int painted_ = 0;
  int held_ = 0;
};

}  // namespace kestrune
