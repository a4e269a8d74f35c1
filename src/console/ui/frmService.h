#pragma once
// The service window: a child window of the main window that shows one service and forwards the
// user's commands to its ServiceConsole, which holds all of the window's behaviour. Split by
// concern:
//   frmService.cpp        the controls, the status bar panels, the disabled notice, close and activation
//   frmServiceGrids.cpp   the outputs and items grids
//   frmServiceMouse.cpp   the grids' clicks and keys, the pop-up menus
//   frmServiceLayout.cpp  placing the controls when the window changes size
#include <QHash>
#include <QMdiSubWindow>
#include <array>
#include <memory>
#include <vector>

#include "console/ItemsGridContent.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "console/ui/ServiceGrid.h"
#include "widgets/FramePacer.h"

class QLabel;
class QStatusBar;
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
  void EditOutput() { console_->EditOutput(); }
  void DeleteOutput() { console_->DeleteOutput(); }
  void cmdAddOutput_Click() { console_->cmdAddOutput_Click(); }

  // Rewrites the status cell of one output's row: the output's status colour, or `lngColour` with
  // ForceColour. Nothing when the output has no row.
  void UpdateGridItemStatus(qint32 outputType, int OutputNumber, bool ForceColour, qint32 lngColour);
  // The items grid's row of the current item.
  int CurrentItemRow() const { return currentItemRow_; }

  // ---- iServiceView ----
  void setPanelText(const QString& key, const QString& text) override;
  void setStationName(const QString& text) override;
  void showServiceEnabled() override;
  void showServiceDisabled(const QString& notice) override;
  void UpdateOutputList() override;
  void UpdateItemsList() override;
  void itemsListChanged() override;
  void selectCurrentItemRow() override;
  void outputUpdateProgress(qint32 outputType, int outputNumber, qint32 colour) override;
  void refreshOutputStatus(qint32 outputType, int outputNumber) override;
  OutputRowTexts currentOutputRow() const override;
  bool isMinimised() const override;
  void setBusyPointer(bool busy) override;
  QWidget* dialogOwner() override { return this; }
  void bringToFront(QObject* window) override;

  // ---- For the main window and tests ----
  QString panelText(const QString& key) const;
  QString stationName() const;
  bool disabledNoticeShown() const;
  QString disabledNotice() const;
  ServiceGrid* outputsGrid() const { return grdOutputs_; }
  ServiceGrid* itemsGrid() const { return grdItemInfo_; }
  QToolButton* settingsButton() const { return cmdSettings_; }
  QToolButton* addOutputButton() const { return cmdAddOutput_; }
  QToolButton* forceUpdateButton() const { return cmdForceUpdate_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void setUpGrids();
  void Form_Resize();
  void stretchLastColumn(ServiceGrid* grid);
  // Shows what changed since the last step of the window's pace: the panels' texts, and the refill that
  // itemsListChanged asked for once the window can be seen.
  void showChanges();
  void showChangesWhenSeen();  // the window may have become visible: shows what waited for it
  // Minimised, inside or with the program's window, or hidden.
  bool unseen() const;
  // UpdateGridItemStatus for the outputs grid's row already found (0: the output has no row).
  void writeOutputStatus(int row, qint32 outputType, int OutputNumber, bool ForceColour, qint32 lngColour);
  // The grids' and the window's mouse and keys (frmServiceMouse.cpp).
  void connectGridEvents();
  void grdOutputs_Click(int gridRow, int column);
  void grdOutputs_DblClick();
  void grdOutputs_MouseDown(Qt::MouseButton button, const QPoint& position);
  void Form_MouseDown(Qt::MouseButton button, const QPoint& globalPosition);
  void activateForMenu();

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
  ServiceGrid* grdItemInfo_ = nullptr;
  ServiceGrid* grdOutputs_ = nullptr;
  QToolButton* cmdAddOutput_ = nullptr;
  QToolButton* cmdForceUpdate_ = nullptr;
  QStatusBar* StatusBar1_ = nullptr;
  QHash<QString, QLabel*> panels_;
  bool busyPointer_ = false;
  int currentItemRow_ = 0;     // the items grid's "Current" row (a grid row; 0 before the first fill)
  bool itemsStale_ = false;    // the service's items changed since the items grid was last filled
  bool outputsStale_ = false;  // an output's progress or status came while the window was unseen
  std::vector<std::array<QString, itemsgrid::kColumns>> shownItems_;  // the items grid's texts, row by row
  QHash<QString, QString> panelTexts_;                                // panel texts set since the last step, by key
  FramePacer* changesPacer_ = nullptr;
};

}  // namespace kestrune
