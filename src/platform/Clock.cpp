#include "platform/Clock.h"

#include <QElapsedTimer>

namespace kestrune {

namespace {
bool g_fixed = false;
QDateTime g_fixedTime;
qint64 g_fixedMono = 0;
QElapsedTimer& monotonic() {
  static QElapsedTimer t;
  if (!t.isValid()) t.start();
  return t;
}
}  // namespace

QDateTime Clock::now() { return g_fixed ? g_fixedTime : QDateTime::currentDateTime(); }

qint64 Clock::monotonicMs() { return g_fixed ? g_fixedMono : monotonic().elapsed(); }

void Clock::setFixed(const QDateTime& localTime) {
  if (!g_fixed) g_fixedMono = monotonic().elapsed();
  g_fixed = true;
  g_fixedTime = localTime;
}

void Clock::advance(qint64 ms) {
  if (!g_fixed) setFixed(QDateTime::currentDateTime());
  g_fixedTime = g_fixedTime.addMSecs(ms);
  g_fixedMono += ms;
}

void Clock::release() { g_fixed = false; }
bool Clock::isFixed() { return g_fixed; }

}  // namespace kestrune
