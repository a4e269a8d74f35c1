#pragma once
// The display monitors of the desktop, from Qt's screens. Coordinates are Qt's device-independent
// pixels of the virtual desktop; right and bottom are exclusive (width = right - left).
// A monitor's handle is its 1-based position in QGuiApplication::screens(); 0 means none.
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace kestrune {

class clsMonitor {
 public:
  qint32 HANDLE() const { return handle_; }
  void setHANDLE(qint32 v) { handle_ = v; }
  qint32 Height() const { return height_; }
  void setHeight(qint32 v) { height_ = v; }
  qint32 Width() const { return width_; }
  void setWidth(qint32 v) { width_ = v; }
  qint32 Left() const { return left_; }
  void setLeft(qint32 v) { left_ = v; }
  qint32 Right() const { return right_; }
  void setRight(qint32 v) { right_ = v; }
  qint32 Top() const { return top_; }
  void setTop(qint32 v) { top_ = v; }
  qint32 Bottom() const { return bottom_; }
  void setBottom(qint32 v) { bottom_ = v; }
  qint32 WorkLeft() const { return workLeft_; }
  void setWorkLeft(qint32 v) { workLeft_ = v; }
  qint32 WorkRight() const { return workRight_; }
  void setWorkRight(qint32 v) { workRight_ = v; }
  qint32 WorkTop() const { return workTop_; }
  void setWorkTop(qint32 v) { workTop_ = v; }
  qint32 WorkBottom() const { return workBottom_; }
  void setWorkBottom(qint32 v) { workBottom_ = v; }
  qint32 WorkHeight() const { return workHeight_; }
  void setWorkHeight(qint32 v) { workHeight_ = v; }
  qint32 WorkWidth() const { return workWidth_; }
  void setWorkWidth(qint32 v) { workWidth_ = v; }

 private:
  qint32 handle_ = 0, left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, width_ = 0, height_ = 0;
  qint32 workLeft_ = 0, workRight_ = 0, workTop_ = 0, workBottom_ = 0, workWidth_ = 0, workHeight_ = 0;
};

class clsMonitors {
 public:
  constexpr static qint32 MONITOR_DEFAULTTONULL = 0;
  constexpr static qint32 MONITOR_DEFAULTTOPRIMARY = 1;

  // Each entry keyed by the decimal text of its handle.
  using MonitorList = std::vector<std::pair<QString, std::shared_ptr<clsMonitor>>>;
  MonitorList Monitors;

  clsMonitors();  // runs Refresh

  qint32 DesktopLeftPx() const;
  qint32 DesktopTopPx() const;
  qint32 DesktopWidthPx() const;
  qint32 DesktopHeightPx() const;

  // The monitor of a window (the one holding the larger part of it); with flag 0 a window on no
  // monitor gives 0, with flag 1 the primary monitor.
  qint32 GetMonitorFromWindow(const QWidget* window, qint32 dwFlags) const;
  // Centres the form on the work area of the monitor of `referenceForm`, or of the primary
  // monitor; always 0.
  qint16 CenterFormOnMonitor(QWidget* formToCenter, QWidget* referenceForm = nullptr) const;
  qint32 GetMonitorFromXYPoint(qint32 x, qint32 y, qint32 dwFlags) const;

  // Rebuilds the list: every screen Qt reports, whatever its size, ordered as a scan of the
  // desktop meets them (by top edge, then by left edge).
  void Refresh();
  qint16 Count() const { return qint16(Monitors.size()); }
  // The entry at 1-based `index`, or none.
  std::shared_ptr<clsMonitor> Monitor(qint16 index) const;

 private:
  qint32 LoadMonitorInfo(qint32 handle, clsMonitor& monitor) const;
};

}  // namespace kestrune
