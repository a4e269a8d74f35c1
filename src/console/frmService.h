#pragma once
// The service window: a child window of the main window that shows one service and forwards the
// user's commands to its ServiceConsole, which holds all of the window's behaviour. Split by
// concern:
//   frmService.cpp        the controls, the status bar panels, the disabled notice, close and activation
//   frmServiceGrids.cpp   the outputs and items grids
//   frmServiceLayout.cpp  placing the controls when the window changes size
#include <QHash>
#include <QMdiSubWindow>
#include <memory>

#include "console/ServiceConsole.h"
#include "console/ServiceView.h"

class QLabel;
class QStatusBar;
class QTableWidget;
class QToolButton;

namespace kestrune {

class frmService : public QMdiSubWindow, public iServiceView {
  Q_OBJECT

 public:
  // Service window width and height as designed, in twips.
  static constexpr int kWidthTwips = 12000;
  static constexpr int kHeightTwips = 3370;

  explicit frmService(QWidget* parent = nullptr, const ConsoleOptions& options = {});
  ~frmService() override;

  ServiceConsole& console() { return *console_; }
  qint16 ServiceNumber() const { return console_->ServiceNumber; }
  void setServiceNumber(qint16 number) { console_->ServiceNumber = number; }
  cKIVService* ServiceInfo() const { return console_->ServiceInfo(); }
  bool bUnloaded() const { return console_->bUnloaded; }

  // The window's load: the grids' columns, then the console's load (service object, settings).
  void Form_Load();
  // Menu commands of the main window reach the active window by these names.
  void EditProperties() { console_->EditProperties(); }

  // ---- iServiceView ----
  void setPanelText(const QString& key, const QString& text) override;
  void setStationName(const QString& text) override;
  void showServiceEnabled() override;
  void showServiceDisabled(const QString& notice) override;
  void UpdateOutputList() override;
  void UpdateItemsList() override;
  void selectCurrentItemRow() override;
  void outputUpdateProgress(qint32 outputType, int outputNumber, qint32 colour) override;
  void refreshOutputStatus(qint32 outputType, int outputNumber) override;
  bool isMinimised() const override;
  void setBusyPointer(bool busy) override;
  QWidget* dialogOwner() override { return this; }

  // ---- For the main window and tests ----
  QString panelText(const QString& key) const;
  QString stationName() const;
  bool disabledNoticeShown() const;
  QString disabledNotice() const;
  QTableWidget* outputsGrid() const { return grdOutputs_; }
  QTableWidget* itemsGrid() const { return grdItemInfo_; }
  QToolButton* settingsButton() const { return cmdSettings_; }
  QToolButton* addOutputButton() const { return cmdAddOutput_; }
  QToolButton* forceUpdateButton() const { return cmdForceUpdate_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void setUpGrids();
  void Form_Resize();
  void cmdAddOutput_Click();

  std::unique_ptr<ServiceConsole> console_;
  QWidget* content_ = nullptr;
  QToolButton* cmdSettings_ = nullptr;
  QWidget* picStatus_ = nullptr;
  QLabel* lblServiceNameDesc_ = nullptr;
  QLabel* lblStationName_ = nullptr;
  QLabel* pnlServiceDisabled_ = nullptr;
  QWidget* picMain_ = nullptr;
  QLabel* lblItemsInfoDesc_ = nullptr;
  QLabel* lblOutputsDesc_ = nullptr;
  QTableWidget* grdItemInfo_ = nullptr;
  QTableWidget* grdOutputs_ = nullptr;
  QToolButton* cmdAddOutput_ = nullptr;
  QToolButton* cmdForceUpdate_ = nullptr;
  QStatusBar* StatusBar1_ = nullptr;
  QHash<QString, QLabel*> panels_;
  bool busyPointer_ = false;
  int currentItemRow_ = -1;  // the "Current" row of the items grid
};

// Sets a grid column's heading, width (twips; below 15 hides the column) and alignment (1: left,
// vertically centred).
void SetColumnProperties(QTableWidget* GridControl, int ColumnNumber, const QString& Caption, int ColumnWidth,
                         int ColumnAlignment);

}  // namespace kestrune
