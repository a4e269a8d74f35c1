#pragma once
// The one clock of the programs. Tests fix it and move it forward; everything whose behaviour
// depends on the time of day or on elapsed time asks it.
#include <QDateTime>

namespace kestrune {

class Clock {
 public:
  // Local date and time (the system's, or the fixed test time).
  static QDateTime now();
  // Milliseconds on a monotonic scale (follows advance() when fixed; never goes back, also not
  // when a test releases a clock it had moved forward).
  static qint64 monotonicMs();

  // Test control.
  static void setFixed(const QDateTime& localTime);
  static void advance(qint64 ms);
  static void release();  // back to the system clock
  static bool isFixed();
};

}  // namespace kestrune
