#pragma once
// The times at which a widget is painted, for the tests of what is painted at the screen's pace.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace kestrune::test {

// The times (ms on `clock`) of the paint events a widget receives while the object lives.
class PaintTimes : public QObject {
 public:
  PaintTimes(QWidget* widget, const QElapsedTimer& clock) : clock_(clock) { widget->installEventFilter(this); }
  std::vector<qint64> at;

  // The smallest gap between two consecutive paints (a large number for fewer than two).
  qint64 smallestGap() const {
    qint64 gap = 1 << 30;
    for (size_t i = 1; i < at.size(); ++i) gap = std::min(gap, at[i] - at[i - 1]);
    return gap;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) at.push_back(clock_.elapsed());
    return false;
  }

 private:
  const QElapsedTimer& clock_;
};

}  // namespace kestrune::test
