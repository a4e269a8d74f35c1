// Places the service window's controls whenever the window changes size: the name strip and the
// Settings button along the top, the items grid and the outputs grid side by side sharing the
// width left of the Add Output and Force Update buttons, the status bar along the bottom.
#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include "common/DialogMetrics.h"
#include "console/frmService.h"

namespace kestrune {

void frmService::Form_Resize() {
  if (!content_ || isMinimised()) return;
  auto px = [this](int twips) { return twipsToPixelsX(this, twips); };
  auto py = [this](int twips) { return twipsToPixelsY(this, twips); };
  const int width = content_->width();
  const int height = content_->height();
  if (width <= px(1000) || height <= py(2000)) return;

  // The three buttons share one width, so the disabled notice ends just left of them.
  const int buttonWidth = std::max({cmdSettings_->sizeHint().width(), cmdAddOutput_->sizeHint().width(),
                                    cmdForceUpdate_->sizeHint().width()});
  const QSize settings(buttonWidth, cmdSettings_->sizeHint().height());
  cmdSettings_->setGeometry(width - px(60) - settings.width(), py(60), settings.width(), settings.height());
  const int stripHeight = std::max(settings.height(), lblStationName_->sizeHint().height());
  picStatus_->setGeometry(px(60), py(60), std::max(0, cmdSettings_->x() - px(60) - px(60)), stripHeight);
  lblServiceNameDesc_->setGeometry(0, 0, px(700), stripHeight);
  lblStationName_->setGeometry(px(720), 0, std::max(0, picStatus_->width() - px(60) - px(720)), stripHeight);

  const int statusHeight = StatusBar1_->sizeHint().height();
  StatusBar1_->setGeometry(0, height - statusHeight, width, statusHeight);
  pnlServiceDisabled_->setGeometry(px(60), py(60), std::max(0, cmdSettings_->x() - px(90)),
                                   std::max(0, height - statusHeight - py(90)));

  const int mainTop = std::max(py(480), picStatus_->geometry().bottom() + py(60));
  picMain_->setGeometry(px(60), mainTop, std::max(0, width - 2 * px(60)),
                        std::max(0, height - statusHeight - mainTop - py(90)));
  const int labelHeight = std::max(py(300), lblItemsInfoDesc_->sizeHint().height());
  const int x = picMain_->width() - buttonWidth;
  cmdAddOutput_->setGeometry(x, labelHeight, buttonWidth, cmdAddOutput_->sizeHint().height());
  const int gridWidth = std::max(0, (x - px(60)) / 2);
  const int gridHeight = std::max(0, picMain_->height() - labelHeight);
  lblItemsInfoDesc_->setGeometry(0, 0, gridWidth, labelHeight);
  grdItemInfo_->setGeometry(0, labelHeight, gridWidth, gridHeight);
  grdOutputs_->setGeometry(gridWidth + px(60), labelHeight, gridWidth, gridHeight);
  lblOutputsDesc_->setGeometry(grdOutputs_->x(), 0, gridWidth, labelHeight);
  const int forceHeight = cmdForceUpdate_->sizeHint().height();
  cmdForceUpdate_->setGeometry(x, labelHeight + gridHeight - py(30) - forceHeight, buttonWidth, forceHeight);
  // The last visible column of each grid takes what is left of its width.
  grdOutputs_->horizontalHeader()->setStretchLastSection(true);
  grdItemInfo_->horizontalHeader()->setStretchLastSection(true);
  if (!pnlServiceDisabled_->isHidden()) pnlServiceDisabled_->raise();
}

}  // namespace kestrune
