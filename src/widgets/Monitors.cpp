/*
 * Describes the screens Qt reports as a list of monitor records and answers which monitor holds a
 * point or a window. Handles are positions in Qt's current screen list, and lookups consult that
 * list directly, while the Monitors list is a snapshot that changes only through Refresh. Centring
 * a form goes from a reference window to a handle, then to the screen and its work area.
 */
#include "widgets/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kestrune {

namespace {
QList<QScreen*> screens() {
  // Without a GUI application there are no screens to ask for; the empty list makes the lookups
  // yield 0 or null.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  return QGuiApplication::screens();
}
// A handle is valid only while Qt's screen list keeps its order, so do not store one across a
// screen change.
QScreen* screenOf(qint32 handle) {
  const QList<QScreen*> all = screens();
  return handle >= 1 && handle <= all.size() ? all[handle - 1] : nullptr;
}
qint32 handleOf(QScreen* s) {
  const QList<QScreen*> all = screens();
  const qsizetype i = all.indexOf(s);
  return i < 0 ? 0 : qint32(i + 1);
}
QRect virtualDesktop() {
  // Starts as a null rectangle, which united() ignores; with no screens the width and height are
  // 0.
  QRect r;
  for (QScreen* s : screens()) r = r.united(s->geometry());
  return r;
}
}  // namespace

clsMonitors::clsMonitors() { Refresh(); }

qint32 clsMonitors::DesktopLeftPx() const { return virtualDesktop().left(); }
qint32 clsMonitors::DesktopTopPx() const { return virtualDesktop().top(); }
qint32 clsMonitors::DesktopWidthPx() const { return virtualDesktop().width(); }
qint32 clsMonitors::DesktopHeightPx() const { return virtualDesktop().height(); }

qint32 clsMonitors::GetMonitorFromXYPoint(qint32 x, qint32 y, qint32 dwFlags) const {
  for (QScreen* s : screens())
    if (s->geometry().contains(x, y)) return handleOf(s);
  if (dwFlags == MONITOR_DEFAULTTOPRIMARY) return handleOf(QGuiApplication::primaryScreen());
  return 0;
}

qint32 clsMonitors::GetMonitorFromWindow(const QWidget* window, qint32 dwFlags) const {
  if (window) {
    const QRect frame = window->frameGeometry();
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : screens()) {
      const QRect part = s->geometry().intersected(frame);
      const qint64 area = qint64(part.width()) * part.height();
      // A tie keeps the screen listed first. With 400 columns of a window on one screen and 600 on
      // the next, equally high, the second wins.
      if (!part.isEmpty() && area > bestArea) {
        best = s;
        bestArea = area;
      }
    }
    if (best) return handleOf(best);
  }
  if (dwFlags == MONITOR_DEFAULTTOPRIMARY && !screens().isEmpty()) return handleOf(QGuiApplication::primaryScreen());
  return 0;
}

qint32 clsMonitors::LoadMonitorInfo(qint32 handle, clsMonitor& m) const {
  QScreen* s = screenOf(handle);
  if (!s) return 0;
  const QRect g = s->geometry();
  const QRect w = s->availableGeometry();
  m.setHANDLE(handle);
  m.setLeft(g.left());
  // QRect::right() would be one less: a screen 1920 wide at 0 gives 1920 here, not 1919.
  m.setRight(g.left() + g.width());
  m.setTop(g.top());
  m.setBottom(g.top() + g.height());
  m.setHeight(g.height());
  m.setWidth(g.width());
  m.setWorkLeft(w.left());
  m.setWorkRight(w.left() + w.width());
  m.setWorkTop(w.top());
  m.setWorkBottom(w.top() + w.height());
  m.setWorkHeight(w.height());
  m.setWorkWidth(w.width());
  return 1;
}

void clsMonitors::Refresh() {
  Monitors.clear();
  QList<QScreen*> all = screens();
  std::stable_sort(all.begin(), all.end(), [](QScreen* a, QScreen* b) {
    const QRect ga = a->geometry(), gb = b->geometry();
    return ga.top() != gb.top() ? ga.top() < gb.top() : ga.left() < gb.left();
  });
  for (QScreen* s : all) {
    auto m = std::make_shared<clsMonitor>();
    // The handle comes from Qt's order, not the sorted one, so Monitor(1) may well carry handle 2.
    const qint32 handle = handleOf(s);
    LoadMonitorInfo(handle, *m);
    Monitors.emplace_back(QString::number(handle), m);
  }
}

std::shared_ptr<clsMonitor> clsMonitors::Monitor(qint16 index) const {
  if (index < 1 || index > Count()) return nullptr;
  return Monitors[size_t(index - 1)].second;
}

qint16 clsMonitors::CenterFormOnMonitor(QWidget* formToCenter, QWidget* referenceForm) const {
  if (!formToCenter) return 0;
  // Without a reference form the monitor containing the point (1, 1) is taken, and the primary one
  // only if none does.
  const qint32 handle = referenceForm ? GetMonitorFromWindow(referenceForm, MONITOR_DEFAULTTOPRIMARY)
                                      : GetMonitorFromXYPoint(1, 1, MONITOR_DEFAULTTOPRIMARY);
  QScreen* s = screenOf(handle);
  if (!s) return 0;
  // Centred on the work area itself, so a task bar along the left or top edge does not push the
  // form off the middle of what is visible.
  const QRect work = s->availableGeometry();
  // The frame size is used because move() places the frame too. An 800 wide form on a 1920 wide
  // work area at 0 goes to x = 560.
  const QSize size = formToCenter->frameGeometry().size();
  formToCenter->move(work.left() + (work.width() - size.width()) / 2, work.top() + (work.height() - size.height()) / 2);
  return 0;
}

}  // namespace kestrune
