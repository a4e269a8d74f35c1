/*
 * Runs a DAB link server and turns the texts its clients send into a line of text that scrolls
 * from right to left. Services read from the ini go into both the server control and services_,
 * and slot n of the control goes with services_[n - 1], so the two must grow together. A text
 * arrives through showText, which stores it with its service; a timer then drives scrollStep,
 * which moves the service numbered chosen_ and announces the result in frame_. Buttons, menu and
 * client events change chosen_, the captions or the display mode between steps. Nothing is locked:
 * signals, timer and input are expected on one thread.
 */
#include "displayserver/DisplayServer.h"

#include <QFontMetricsF>
#include <cmath>
#include <map>

#include "common/DebugLog.h"
#include "common/StartRefusal.h"
#include "dablink/Muxgate.h"
#include "displayserver/DisplayGeometry.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

namespace kestrune::displayserver {

const QString& DisplayServer::productCaption() {
  static const QString caption = QStringLiteral("Kestrune Ltd. Muxgate");
  return caption;
}

// The signals are connected before any service is added, because the control raises ClearDLS
// during AddService and the default text would be lost without a receiver.
DisplayServer::DisplayServer(QObject* parent) : QObject(parent), Muxgate1(std::make_unique<Muxgate>()) {
  Muxgate1->setMsgTimeOut(kMsgTimeOut);
  tmrTextScroll.setInterval(kScrollPeriodMs);
  tmrTextScroll.setTimerType(Qt::PreciseTimer);
  connect(&tmrTextScroll, &QTimer::timeout, this, &DisplayServer::scrollStep);
  connect(Muxgate1.get(), &Muxgate::SetDLS, this, &DisplayServer::showText);
  connect(Muxgate1.get(), &Muxgate::ClearDLS, this, &DisplayServer::showText);
  connect(Muxgate1.get(), &Muxgate::ClientLogin, this, &DisplayServer::onClientLogin);
  connect(Muxgate1.get(), &Muxgate::ClientTerminate, this, &DisplayServer::onClientTerminate);
  // DataArrival carries nothing the display needs.
}

DisplayServer::~DisplayServer() {
  tmrTextScroll.stop();
  // The control goes first: it closes its connections without raising events.
  Muxgate1.reset();
}

// The display mode must be restored before startServer, since each service added there takes its
// starting position from the width of the current text area.
bool DisplayServer::start(QWidget* owner, const QString& servicesIniPath) {
  WriteDebugLine(QStringLiteral("Start frmServer:Form_Load"), 10, indent::In);
  setCaption(productCaption());
  tmrTextScroll.setInterval(kScrollPeriodMs);
  const WindowState stored = WindowState::read();
  state_.left = stored.left;
  state_.top = stored.top;
  state_.miniMode = stored.miniMode;
  // Set to false first so that the toggle below ends at true and also emits alwaysOnTopChanged;
  // assigning the stored value directly would leave the window uninformed.
  state_.alwaysOnTop = false;
  if (stored.alwaysOnTop) toggleAlwaysOnTop();
  applyDisplayMode();
  const bool started = startServer(owner, servicesIniPath);
  if (started && serviceCount() > 0) tmrTextScroll.start();
  WriteDebugLine(started ? QStringLiteral("Finish frmServer:Form_Load")
                         : QStringLiteral("Exit frmServer:Form_Load - the server could not be started"),
                 10, indent::Out);
  return started;
}

// Takes the window position in twips and saves it with the display settings. A failed write is
// logged and returned as false. The control is not touched here; it goes with the destructor.
bool DisplayServer::shutDown(int leftTwips, int topTwips) {
  tmrTextScroll.stop();
  state_.left = leftTwips;
  state_.top = topTwips;
  const bool written = state_.write();
  if (!written) WriteDebugLine(QStringLiteral("frmServer:Form_Unload - the window settings could not be written"), 5);
  return written;
}

void DisplayServer::refuseStart(const QString& context, const QString& description) {
  refused_ = true;
  // Logged, and on standard error before the box waits for someone to close it, so that a
  // service manager that starts the program sees why it ends. Where no box can be shown the line
  // is all: the start ends at once.
  const QString report = ShowProblemMessage(context, description, true);
  tellStartRefused(report);
  if (UserInterface::boxesCanBeShown())
    messageBox(report, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title);
}

// Ends in one of three ways: true when listening, false with refusal_ filled when the port or the
// services were not given, or false with refused_ set when refuseStart has already reported the
// problem.
bool DisplayServer::startServer(QWidget* owner, const QString& servicesIniPath) {
  Muxgate1->EndListen();
  Muxgate1->TerminateConnections();
  refused_ = false;
  refusal_.clear();
  ServicesIni ini(servicesIniPath);
  int port = ini.listenPort(owner);
  if (port == 0) {
    refusal_ = QStringLiteral("no TCP port to listen on was given (ListenPort in ") + ini.path() + QLatin1Char(')');
    return false;
  }
  if (port < 1 || port > 65535) {
    refuseStart(QStringLiteral("starting the server"),
                QStringLiteral("The ListenPort %1 in %2 is not a TCP port (1 to 65535).").arg(port).arg(ini.path()));
    return false;
  }
  // The override replaces the port after the ini's own value has passed the checks above, so an
  // ini without a usable port still ends the start.
  if (portOverride_) port = *portOverride_;
  const auto services = ini.services(owner);
  if (!services) {
    refusal_ = QStringLiteral("no service was given (its login name, for ") + ini.path() + QLatin1Char(')');
    return false;
  }
  for (const ServiceEntry& entry : *services) {
    if (entry.name.isEmpty()) {
      // A client could never name it, and the server control would take it for a free slot.
      WriteDebugLine(QStringLiteral("frmServer:StartServer - a service section without a Name is skipped"), 5);
      continue;
    }
    if (!addServiceForDisplay(entry))
      WriteDebugLine(
          QStringLiteral("frmServer:StartServer - the service name '%1' is used twice; the second is skipped")
              .arg(entry.name),
          5);
  }
  Muxgate1->setListenPort(quint16(port));
  if (!Muxgate1->Listen()) {
    refuseStart(QStringLiteral("listening for DAB link clients on TCP port %1").arg(port), Muxgate1->ListenError());
    return false;
  }
  // With a listen port of 0 the system picks a free one, and boundPort() is then what tells the
  // real number.
  WriteDebugLine(QStringLiteral("frmServer:StartServer - listening on port %1 for %2 service(s)")
                     .arg(Muxgate1->boundPort())
                     .arg(serviceCount()),
                 5);
  return true;
}

// The entry must be in services_, and for the first service chosen_ must be 1, before AddService
// is called: the ClearDLS it raises runs showText, which looks the service up and draws a step. If
// the control refuses the service, both changes are undone.
bool DisplayServer::addServiceForDisplay(const ServiceEntry& entry) {
  const bool first = Muxgate1->ServiceCount() == 0;
  const int previousChosen = chosen_;
  if (first) chosen_ = 1;
  DisplayService slot;
  slot.name = entry.name;
  services_.push_back(slot);
  // The control raises ClearDLS from inside AddService, which sets the default text for display.
  if (!Muxgate1->AddService(entry.name, entry.password, entry.defaultText)) {
    services_.pop_back();
    chosen_ = previousChosen;
    return false;
  }
  // The slot was copied into services_, so the text stored by showText is in back(), not in the
  // local. Its position is set again because that first step may have moved it, for example from
  // 7755 to 7705.
  DisplayService& added = services_.back();
  added.position = textArea().width();
  added.caption = productCaption();
  if (serviceCount() == 1) menuChecked_ = 1;
  emit menuChanged();
  return true;
}

QRect DisplayServer::textArea() const { return state_.miniMode ? kMiniTextArea : kFullTextArea; }

int DisplayServer::fontSize() const { return state_.miniMode ? kMiniFontSize : kFullFontSize; }

QFont DisplayServer::fontFor(int size) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  // Size 72 gives 72 * 20 / 15 = 96 pixels and size 26 gives 34.67, rounded to 35. The lower bound
  // of 1 is there because Qt does not accept a pixel size of 0 or less.
  font.setBold(true);
  // A point is 20 twips: at 15 twips to the pixel the size in pixels is fixed whatever the screen.
  font.setPixelSize(std::max(1, int(std::lround(size * 20.0 / kTwipsPerPixel))));
  return font;
}

int DisplayServer::textWidth(const QString& text) const {
  return int(std::lround(QFontMetricsF(textFont()).horizontalAdvance(text) * kTwipsPerPixel));
}

int DisplayServer::letterHeightTwips(int size) {
  // Asked at every step of the scroll and for every new text, for one of two sizes.
  static std::map<int, int> heights;
  auto known = heights.find(size);
  if (known == heights.end())
    known = heights.emplace(size, int(std::lround(QFontMetricsF(fontFor(size)).height() * kTwipsPerPixel))).first;
  return known->second;
}

// Measures late and once: a measureWith other than 0 is the font size still to measure with, and 0
// means that width is valid. The result is written into the caller's service although the method
// is const.
const DisplayService& DisplayServer::measured(DisplayService& s) const {
  if (s.measureWith != 0) {
    s.width = int(std::lround(QFontMetricsF(fontFor(s.measureWith)).horizontalAdvance(s.text) * kTwipsPerPixel));
    s.measureWith = 0;
  }
  return s;
}

// Returns the slot number counted from 1, or 0 when the name is unknown. The loop stops at the
// smaller of the two counts so that the result can index services_.
int DisplayServer::findService(const QString& name) const {
  const int count = Muxgate1->ServiceCount();
  // This call picks the overload that may write a corrected index back into n; as n stays within 1
  // to count, the loop variable is left as it is.
  for (int n = 1; n <= count && n <= serviceCount(); ++n)
    if (Muxgate1->ServiceName(n) == name) return n;
  return 0;
}

// Serves both SetDLS and ClearDLS. Line breaks are removed without a space in their place, so
// "A\r\nB" becomes "AB". The timer is restarted so that a full period follows the step made here;
// that step moves the chosen service, which need not be the one that got the text.
void DisplayServer::showText(const QString& name, const QString& text) {
  const int n = findService(name);
  if (n == 0) return;
  QString shown = text;
  shown.remove(QLatin1Char('\r'));
  shown.remove(QLatin1Char('\n'));
  tmrTextScroll.stop();
  DisplayService& s = services_[size_t(n - 1)];
  s.text = shown;
  s.width = 0;
  s.measureWith = fontSize();
  s.position = textArea().width();
  scrollStep();
  tmrTextScroll.start();
}

void DisplayServer::scrollStep() {
  if (chosen_ < 1 || chosen_ > serviceCount()) return;
  DisplayService& s = services_[size_t(chosen_ - 1)];
  // Until the text's start has passed the left edge its end cannot have: a new text waits for
  // its width until then.
  if (s.text.isEmpty() || (s.measureWith == 0 && s.width < 1)) return;
  if (s.position < 0 && measured(s).width < 1) return;
  const QRect area = textArea();
  // With a width of 1000 in the full area, the text runs from 7755 down to -1045, where the sum is
  // -45; the next step puts it back to 7755 and draws it at 7705. While the width is still
  // unmeasured it is 0 and the position is not negative, so this cannot trigger early.
  if (s.position + s.width < 0) s.position = area.width();
  s.position -= kScrollStep;
  const int letterHeight = letterHeightTwips(fontSize());
  frame_.text = s.text;
  frame_.x = s.position;
  frame_.y = (area.height() - letterHeight) / 2;
  frame_.fontSize = fontSize();
  ++frame_.serial;
  emit frameChanged();
}

// The button image is drawn even without services. The choice wraps round: with three services,
// left from 1 gives 0 and so 3, right from 3 gives 4 and so 1.
void DisplayServer::pressButton(bool left) {
  const ButtonImage image = left ? ButtonImage::LeftDown : ButtonImage::RightDown;
  emit buttonDrawn(image, left ? kLeftButtonPixel : kRightButtonPixel);
  (left ? leftPressed_ : rightPressed_) = true;
  const int count = serviceCount();
  if (count == 0) return;
  const int old = chosen_;
  int next = left ? chosen_ - 1 : chosen_ + 1;
  if (next < 1) next = count;
  if (next > count) next = 1;
  chosen_ = next;
  DisplayService& now = services_[size_t(chosen_ - 1)];
  setCaption(now.caption);
  // The new text carries on from where the old one stood instead of entering again from the right.
  if (old >= 1 && old <= count) now.position = services_[size_t(old - 1)].position;
}

void DisplayServer::mouseDown(Qt::MouseButton button, QPoint twips) {
  if (button == Qt::RightButton) {
    emit popupRequested();
    return;
  }
  if (button != Qt::LeftButton) return;
  // Both bounds count as hits; a click at x 10300 falls in the gap between the buttons and presses
  // neither.
  const bool rows = twips.y() >= kButtonTop && twips.y() <= kButtonBottom;
  if (rows && twips.x() >= kLeftButtonLeft && twips.x() <= kLeftButtonRight)
    pressButton(true);
  else if (rows && twips.x() >= kRightButtonLeft && twips.x() <= kRightButtonRight)
    pressButton(false);
}

// Goes by the flags set in pressButton, not by the pointer, so a button is drawn released even
// when the mouse has left it.
void DisplayServer::mouseUp() {
  if (leftPressed_) {
    emit buttonDrawn(ButtonImage::LeftUp, kLeftButtonPixel);
    leftPressed_ = false;
  }
  if (rightPressed_) {
    emit buttonDrawn(ButtonImage::RightUp, kRightButtonPixel);
    rightPressed_ = false;
  }
}

void DisplayServer::chooseFromMenu(int number) {
  if (number < 1 || number > serviceCount()) return;
  menuChecked_ = number;
  chosen_ = number;
  emit menuChanged();
}

void DisplayServer::toggleMiniMode() {
  state_.miniMode = !state_.miniMode;
  applyDisplayMode();
  emit menuChanged();
}

void DisplayServer::toggleAlwaysOnTop() {
  state_.alwaysOnTop = !state_.alwaysOnTop;
  emit alwaysOnTopChanged(state_.alwaysOnTop);
  emit menuChanged();
}

void DisplayServer::toggleShowCaption() {
  captionShown_ = !captionShown_;
  setCaption(captionShown_ ? productCaption() : QString());
  emit menuChanged();
}

// Going from full to mini pulls a text at 6000 back to 4800, the new right edge. Going to full
// changes no position, as 4800 lies within 7755.
void DisplayServer::applyDisplayMode() {
  const int width = textArea().width();
  for (DisplayService& s : services_)
    if (s.position > width) s.position = width;
  emit displayModeChanged();
}

void DisplayServer::setCaption(const QString& caption) {
  caption_ = caption;
  emit captionChanged(caption_);
}

// The caption is kept with the service, so pressButton can show it again later, and is also put on
// the window at once, whichever service is on display.
void DisplayServer::onClientLogin(const QString& service, bool ok, const QString& ip, const QString& host) {
  const int n = findService(service);
  if (n == 0) return;
  DisplayService& s = services_[size_t(n - 1)];
  if (ok) {
    s.clientLoggedOn = true;
    s.caption = productCaption() + QStringLiteral(" - ") + host + QLatin1Char('(') + ip + QStringLiteral(") connected");
  } else {
    // A refused client leaves a client that is logged on to the service, and its caption, alone.
    if (s.clientLoggedOn) return;
    s.caption = productCaption();
  }
  setCaption(s.caption);
}

void DisplayServer::onClientTerminate(const QString& service) {
  const int n = findService(service);
  if (n == 0) return;
  DisplayService& s = services_[size_t(n - 1)];
  s.clientLoggedOn = false;
  s.caption = productCaption();
  setCaption(s.caption);
}

}  // namespace kestrune::displayserver
