#include "widgets/PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "widgets/FramePacer.h"

namespace kestrune {

PaintPacer::PaintPacer(QWidget* window) : QObject(window), window_(window) {
  frame_.setSingleShot(true);
  frame_.setTimerType(Qt::PreciseTimer);
  connect(&frame_, &QTimer::timeout, this, &PaintPacer::release);
  window_->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
  if (releasing_) {
    releasing_ = false;
  } else {
    const qint64 frame = FramePacer::frameMs(window_);
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : frame;
    if (since < frame) {
      // Qt sends no further request while this one is outstanding: the one released at the frame
      // paints everything marked until then.
      ++held_;
      if (!frame_.isActive()) frame_.start(int(frame - since));
      return true;
    }
  }
  frame_.stop();
  lastPaint_.start();
  ++painted_;
  return false;
}

void PaintPacer::release() {
  releasing_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  releasing_ = false;
}

}  // namespace kestrune
