#pragma once
// Work that follows the screen's pace: asked for any number of times, it runs once, from the event
// loop, and never sooner than one frame of the screen after its previous run. Changes that come
// within one frame are shown together, and a burst of them costs one run per frame. A request
// after a quiet spell runs on the event loop's next pass, as a posted event: before the repaint
// that the changes of the same pass asked for, so both are painted together. A pacer may be given
// a longer least interval than the frame, for what is read rather than watched move: a request
// that comes that long after the previous run runs on the next pass, and one that comes sooner
// waits for such a request, or for twice the interval at most.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace kestrune {

class FramePacer : public QObject {
 public:
  // `window` gives the screen whose refresh rate sets the pace (none, or a screen that does not
  // say: 60 Hz). The pacer is a child of `window` when one is given. Runs are at least
  // `leastMs` apart when that is longer than a frame.
  FramePacer(QWidget* window, std::function<void()> work, int leastMs = 0);

  void request();
  bool pending() const { return posted_ || timer_.isActive(); }
  void cancel() {
    posted_ = false;
    timer_.stop();
  }

  // One frame of the widget's screen, in milliseconds (rounded up).
  static int frameMs(const QWidget* window);

 private:
  void run();

  QWidget* window_;
  std::function<void()> work_;
  int leastMs_;
  QTimer timer_;
  QElapsedTimer lastRun_;
  qint64 frame_ = 0;     // frameMs of the window, taken at the first request after a run
  bool posted_ = false;  // a run on the event loop's next pass is on its way
};

}  // namespace kestrune
