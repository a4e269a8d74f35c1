#include "displayserver/frmServer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QShortcut>

#include "dablink/Muxgate.h"
#include "displayserver/DisplayGeometry.h"
#include "displayserver/ReceiverPicture.h"
#include "displayserver/TextArea.h"
#include "widgets/PaintPacer.h"

namespace kestrune::displayserver {

namespace {
QRect toPixels(const QRect& twips) {
  return QRect(displayserver::toPixels(twips.left()), displayserver::toPixels(twips.top()),
               displayserver::toPixels(twips.width()), displayserver::toPixels(twips.height()));
}
}  // namespace

frmServer::frmServer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmServer"));
  setWindowTitle(DisplayServer::productCaption());
  setWindowIcon(QIcon(QPixmap::fromImage(ReceiverArtwork::icon())));
  picDABFrontEnd_ = new ReceiverPicture(this);
  picDABFrontEnd_->move(0, 0);
  picText_ = new TextArea(this);
  picText_->raise();
  redraw_ = new FramePacer(this, [this] { redrawText(); });
  // A client may send texts back to back: the window is painted at most once per frame.
  new PaintPacer(this);

  mnuPopup_ = new QMenu(this);
  mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
  mnuMiniMode_ = mnuPopup_->addAction(QStringLiteral("Mini-Mode"));
  mnuMiniMode_->setCheckable(true);
  mnuAlwaysOnTop_ = mnuPopup_->addAction(QStringLiteral("Always On Top"));
  mnuAlwaysOnTop_->setCheckable(true);
  mnuCaptionSeparator_ = mnuPopup_->addSeparator();
  mnuCaptionSeparator_->setVisible(false);
  mnuShowCaption_ = mnuPopup_->addAction(QStringLiteral("Show Caption"));
  mnuShowCaption_->setCheckable(true);
  mnuShowCaption_->setChecked(true);
  mnuShowCaption_->setVisible(false);
  mnuServicesSeparator_ = mnuPopup_->addSeparator();
  connect(mnuMiniMode_, &QAction::triggered, &model_, &DisplayServer::toggleMiniMode);
  connect(mnuAlwaysOnTop_, &QAction::triggered, &model_, &DisplayServer::toggleAlwaysOnTop);
  connect(mnuShowCaption_, &QAction::triggered, &model_, &DisplayServer::toggleShowCaption);

  auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(altF4, &QShortcut::activated, this, &QWidget::close);

  connect(&model_, &DisplayServer::captionChanged, this, &QWidget::setWindowTitle);
  connect(&model_, &DisplayServer::frameChanged, this, &frmServer::scheduleRedraw);
  connect(&model_, &DisplayServer::displayModeChanged, this, &frmServer::layoutForMode);
  connect(&model_, &DisplayServer::alwaysOnTopChanged, this, &frmServer::applyAlwaysOnTop);
  connect(&model_, &DisplayServer::buttonDrawn, picDABFrontEnd_, &ReceiverPicture::drawButton);
  connect(&model_, &DisplayServer::popupRequested, this, &frmServer::openPopup);
  connect(&model_, &DisplayServer::menuChanged, this, &frmServer::syncMenu);
  connect(picDABFrontEnd_, &ReceiverPicture::mouseDown, &model_, &DisplayServer::mouseDown);
  connect(picDABFrontEnd_, &ReceiverPicture::mouseUp, &model_, &DisplayServer::mouseUp);
  connect(picText_, &TextArea::rightMouseDown, this, &frmServer::openPopup);
  layoutForMode();
}

frmServer::~frmServer() = default;

bool frmServer::start(const QString& servicesIniPath) {
  // The stored place is known only once the model has read it; the modes follow the same way.
  const bool started = model_.start(this, servicesIniPath);
  const WindowState& state = model_.startState();
  move(displayserver::toPixels(state.left), displayserver::toPixels(state.top));
  return started;
}

void frmServer::layoutForMode() {
  const bool mini = model_.miniMode();
  picDABFrontEnd_->setVisible(!mini);
  const QRect area = toPixels(model_.textArea());
  picText_->place(area);
  setFixedSize(mini ? area.size() : picDABFrontEnd_->size());
  redrawText();
}

void frmServer::scheduleRedraw() {
  // The drawing runs from the event loop, after the handler that changed the frame (the answer to
  // a client's new text goes out first), and at most once per frame of the screen: frames that
  // come meanwhile are drawn once, the latest, so a client's texts sent back to back are read and
  // answered without a drawing between each two.
  redraw_->request();
}

void frmServer::redrawText() {
  const TextFrame& f = model_.frame();
  if (f.serial == 0) return;
  picText_->draw(f.text, f.x, f.y, DisplayServer::fontFor(f.fontSize));
}

void frmServer::syncMenu() {
  mnuMiniMode_->setChecked(model_.miniMode());
  mnuAlwaysOnTop_->setChecked(model_.alwaysOnTop());
  mnuShowCaption_->setChecked(model_.captionShown());
  while (int(mnuServices_.size()) < model_.serviceCount()) {
    const int number = int(mnuServices_.size()) + 1;
    QAction* entry = mnuPopup_->addAction(model_.service(number).name);
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, &model_, [this, number] { model_.chooseFromMenu(number); });
    mnuServices_.push_back(entry);
  }
  for (size_t i = 0; i < mnuServices_.size(); ++i)
    mnuServices_[i]->setChecked(int(i) + 1 == model_.checkedMenuService());
}

void frmServer::applyAlwaysOnTop(bool on) {
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
  const bool visible = isVisible();
  const QPoint at = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides a shown window
  if (visible) {
    // Back in the same place, and without taking the focus from whatever has it.
    const bool noActivate = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    move(at);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
  }
}

void frmServer::openPopup() { mnuPopup_->popup(QCursor::pos()); }

void frmServer::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    model_.shutDown(displayserver::toTwips(x()), displayserver::toTwips(y()));
    emit windowClosed();
  }
  event->accept();
}

}  // namespace kestrune::displayserver
