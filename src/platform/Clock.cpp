/*
 * Reports the system's time until a test freezes it; from then on both scales move only through
 * setFixed() and advance(), using state shared by the whole process.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <algorithm>

namespace kestrune {

namespace {
bool g_fixed = false;
QDateTime g_fixedTime;
qint64 g_fixedMono = 0;
qint64 g_monoOffset = 0;  // keeps the monotonic scale from going back when a test releases the clock
QElapsedTimer& monotonic() {
  static QElapsedTimer t;
  if (!t.isValid()) t.start();
  return t;
}
}  // namespace

QDateTime Clock::now() { return g_fixed ? g_fixedTime : QDateTime::currentDateTime(); }

qint64 Clock::monotonicMs() { return g_fixed ? g_fixedMono : monotonic().elapsed() + g_monoOffset; }

void Clock::setFixed(const QDateTime& localTime) {
  // Fixing again changes the date but leaves the monotonic scale where it stood.
  if (!g_fixed) g_fixedMono = monotonic().elapsed() + g_monoOffset;
  g_fixed = true;
  g_fixedTime = localTime;
}

void Clock::advance(qint64 ms) {
  if (!g_fixed) setFixed(QDateTime::currentDateTime());
  g_fixedTime = g_fixedTime.addMSecs(ms);
  g_fixedMono += ms;
}

void Clock::release() {
  // Frozen at 5000 with 1200 elapsed, the offset becomes 3800, so readings continue from 5000.
  if (g_fixed) g_monoOffset = std::max(g_monoOffset, g_fixedMono - monotonic().elapsed());
  g_fixed = false;
}
bool Clock::isFixed() { return g_fixed; }

}  // namespace kestrune
