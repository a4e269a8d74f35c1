#include "console/ui/frmService.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include "console/ServiceWindowHost.h"
#include "widgets/DialogMetrics.h"

namespace kestrune {

namespace {
QToolButton* makeButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(false);
  return b;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}
}  // namespace

frmService::frmService(QWidget* parent, const ConsoleOptions& options) : QMdiSubWindow(parent) {
  setObjectName(QStringLiteral("frmService"));
  buildControls();
  console_ = std::make_unique<ServiceConsole>(this, options);
  changesPacer_ = new FramePacer(
      this, [this] { showChanges(); }, kServiceWindowPaceMs);
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) console_->Form_Activate();
    if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) showChangesWhenSeen();
  });
  connect(cmdSettings_, &QToolButton::clicked, this, [this] { console_->EditProperties(); });
  connect(cmdForceUpdate_, &QToolButton::clicked, this, [this] { console_->cmdForceUpdate_Click(); });
  connect(cmdAddOutput_, &QToolButton::clicked, this, [this] { cmdAddOutput_Click(); });
  connectGridEvents();
  resize(twipsToPixelsX(this, kWidthTwips), twipsToPixelsY(this, kHeightTwips));
}

frmService::~frmService() {
  // The console goes first, while the controls it shows through still exist.
  console_.reset();
}

void frmService::buildControls() {
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("content"));
  content_->installEventFilter(this);
  setWidget(content_);

  cmdSettings_ = makeButton(content_, "cmdSettings", QStringLiteral("Settings"), QStringLiteral("Settings"));
  picStatus_ = new QWidget(content_);
  picStatus_->setObjectName(QStringLiteral("picStatus"));
  lblServiceNameDesc_ = makeLabel(picStatus_, "lblServiceNameDesc", QStringLiteral("Name:"));
  lblStationName_ = makeLabel(picStatus_, "lblStationName", QString());
  QFont bold = lblStationName_->font();
  bold.setBold(true);
  lblStationName_->setFont(bold);

  picMain_ = new QWidget(content_);
  picMain_->setObjectName(QStringLiteral("picMain"));
  lblItemsInfoDesc_ = makeLabel(picMain_, "lblItemsInfoDesc", QStringLiteral("Items:"));
  lblOutputsDesc_ = makeLabel(picMain_, "lblOutputsDesc", QStringLiteral("Outputs:"));
  grdItemInfo_ = new ServiceGrid(picMain_);
  grdItemInfo_->setObjectName(QStringLiteral("grdItemInfo"));
  grdOutputs_ = new ServiceGrid(picMain_, true);
  grdOutputs_->setObjectName(QStringLiteral("grdOutputs"));
  cmdAddOutput_ = makeButton(picMain_, "cmdAddOutput", QStringLiteral("Add Output"), QStringLiteral("Add an Output"));
  cmdForceUpdate_ = makeButton(picMain_, "cmdForceUpdate", QStringLiteral("Force Update"),
                               QStringLiteral("Force an Information Update now"));

  StatusBar1_ = new QStatusBar(content_);
  StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1_->setSizeGripEnabled(false);
  for (const auto& [key, stretch] : {std::pair{"netcontrol", 3}, std::pair{"information", 3}, std::pair{"travel", 0}}) {
    auto* panel = new QLabel(StatusBar1_);
    panel->setObjectName(QString::fromLatin1(key));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    if (stretch == 0) panel->setMinimumWidth(twipsToPixelsX(this, 600));
    StatusBar1_->addWidget(panel, stretch);
    panels_.insert(QString::fromLatin1(key), panel);
  }

  pnlServiceDisabled_ = makeLabel(content_, "pnlServiceDisabled", QString());
  pnlServiceDisabled_->setAlignment(Qt::AlignCenter);
  pnlServiceDisabled_->setFrameShape(QFrame::Panel);
  pnlServiceDisabled_->setFrameShadow(QFrame::Raised);
  pnlServiceDisabled_->setAutoFillBackground(true);
  QFont notice = pnlServiceDisabled_->font();
  notice.setBold(true);
  pnlServiceDisabled_->setFont(notice);
  pnlServiceDisabled_->hide();
}

void frmService::Form_Load() {
  setUpGrids();
  console_->Form_Load();
  Form_Resize();
  // The grid's size is known now: the current item's row can go to its top.
  if (console_->ServiceInfo() && console_->ServiceInfo()->ServiceNumber() > 0) selectCurrentItemRow();
}

void frmService::setPanelText(const QString& key, const QString& text) {
  // An update for an item sets the information panel two or three times and often back to what
  // it showed: the panel shows the last text at the window's next step, and is redrawn only if it changed.
  if (!panels_.contains(key)) return;
  panelTexts_.insert(key, text);
  changesPacer_->request();
}

QString frmService::panelText(const QString& key) const {
  if (const auto set = panelTexts_.constFind(key); set != panelTexts_.constEnd()) return set.value();
  QLabel* panel = panels_.value(key);
  return panel ? panel->text() : QString();
}

void frmService::showChanges() {
  // Nobody can see a minimised or hidden window: what changed meanwhile is shown, and painted,
  // when it is shown again.
  if (unseen()) return;
  for (auto it = panelTexts_.cbegin(); it != panelTexts_.cend(); ++it)
    if (QLabel* panel = panels_.value(it.key())) panel->setText(it.value());  // unchanged: not redrawn
  panelTexts_.clear();
  if (outputsStale_) UpdateOutputList();
  if (itemsStale_) UpdateItemsList();
}

void frmService::showChangesWhenSeen() {
  if (itemsStale_ || outputsStale_ || !panelTexts_.isEmpty()) changesPacer_->request();
}

bool frmService::unseen() const { return isMinimised() || !isVisible(); }

void frmService::setStationName(const QString& text) {
  lblStationName_->setText(text);
  const QString name = text.trimmed();
  setWindowTitle(name.isEmpty() ? QStringLiteral("Service %1").arg(ServiceNumber()) : name);
}

QString frmService::stationName() const { return lblStationName_->text(); }

void frmService::showServiceEnabled() {
  pnlServiceDisabled_->hide();
  cmdAddOutput_->setEnabled(true);
  cmdForceUpdate_->setEnabled(true);
  StatusBar1_->show();
}

void frmService::showServiceDisabled(const QString& notice) {
  pnlServiceDisabled_->setText(notice);
  cmdAddOutput_->setEnabled(false);
  cmdForceUpdate_->setEnabled(false);
  pnlServiceDisabled_->show();
  pnlServiceDisabled_->raise();
}

bool frmService::disabledNoticeShown() const { return !pnlServiceDisabled_->isHidden(); }

QString frmService::disabledNotice() const { return pnlServiceDisabled_->text(); }

bool frmService::isMinimised() const { return isMinimized() || window()->isMinimized(); }

void frmService::setBusyPointer(bool busy) {
  if (busy == busyPointer_) return;
  busyPointer_ = busy;
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void frmService::bringToFront(QObject* window) {
  if (auto* w = qobject_cast<QWidget*>(window)) {
    w->raise();
    w->activateWindow();
  }
}

void frmService::closeEvent(QCloseEvent* event) {
  ServiceWindowHost* host = serviceWindowHost();
  if (!host || !host->unloadingServiceWindows()) {
    // The close box keeps the service running: the window only gets out of the way.
    event->ignore();
    showMinimized();
    return;
  }
  event->accept();
  console_->Form_Unload();
  // Out of the main window's list at once; the object itself goes once nothing of the console is
  // on the stack (the close may come while one of its outputs waits).
  if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
  console_->releaseWhenIdle(this);
}

void frmService::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);  // also when the program's window is restored or shown again
  showChangesWhenSeen();
}

void frmService::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  Form_Resize();
}

bool frmService::eventFilter(QObject* watched, QEvent* event) {
  // A click on the window's background lays it out again.
  if (watched == content_ && event->type() == QEvent::MouseButtonPress) Form_Resize();
  if (watched == content_ && event->type() == QEvent::Resize) Form_Resize();
  return QMdiSubWindow::eventFilter(watched, event);
}

}  // namespace kestrune
