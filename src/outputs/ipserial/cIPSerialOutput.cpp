#include "outputs/ipserial/cIPSerialOutput.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "outputs/ipserial/uComm3.h"
#include "outputs/shared/AlternateStrings.h"
#include "outputs/shared/DailyLog.h"
#include "outputs/shared/PacedSender.h"
#include "outputs/shared/frmControlHolder.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

const QString cIPSerialOutput::kDefaultTemplate = QStringLiteral(
    "[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>...<KIV_NOW_NOTES>]"
    "[(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>]"
    "[(<KIV_COMING_ARTISTNAMES>!=)(Coming soon, <KIV_COMING_ARTISTNAMES>)]");

namespace {

int g_connectWaitMs = 5000;
int g_sendWaitMs = 5000;

// Slow send: pieces of this many characters, each followed by a pause of this length (the half
// second plus a hundredth that devices fed by the older program are used to).
constexpr int kPieceLength = 8;
constexpr int kPieceGapMs = 510;

// The longest text the output sends (longer ones are cut, between whole characters): more than
// any device shows, and the most MaxNumberChars can ask for.
constexpr qsizetype kMaxTextLength = 32767;

void trace(const QString& text, int indentAction = indent::None, int level = 5) {
  WriteDebugLine(text, level, indentAction);
}

// Lines that open an operation indent, lines that end it (also early) outdent.
void traceStart(const char* text) { trace(QString::fromLatin1(text), indent::In); }
void traceEnd(const char* text) { trace(QString::fromLatin1(text), indent::Out); }

}  // namespace

void cIPSerialOutput::setWaitPeriods(int connectMs, int sendMs) {
  g_connectWaitMs = connectMs;
  g_sendWaitMs = sendMs;
}

cIPSerialOutput::cIPSerialOutput() {
  trace(QStringLiteral("Creating Control Holder"), indent::None, 10);
  holder_ = std::make_unique<frmControlHolder>();
  commControl_ = holder_->krCommControl();
  receiver_ = std::make_unique<QObject>();
  QObject* r = receiver_.get();
  // A device may send without pause: what it sends is made printable only for a line that is
  // written, and its lines share a budget in the log.
  auto deviceLines = std::make_shared<DebugLineBudget>(QStringLiteral("what a device sent"));
  QObject::connect(commControl_, &uComm3::DataRecieved, r, [deviceLines](const QString& text, qint32) {
    deviceLines->write(10, [&] {
      return QStringLiteral("cIPSerialOutput:commControl_DataRecieved: ") + GeneralTools::MakePrintable(text);
    });
  });
  QObject::connect(commControl_, &uComm3::DataSent, r, [this](const QString&, qint32) { sendFinished_ = true; });
  QObject::connect(commControl_, &uComm3::SendComplete, r, [this](qint32) { sendFinished_ = true; });
  QObject::connect(commControl_, &uComm3::SendLost, r, [this](bool acknowledged) { sendLost(acknowledged); });
  // From the event loop: the send below may wait, and the link is in the middle of its event.
  QObject::connect(
      commControl_, &uComm3::LinkUp, r, [this] { linkUp(); }, Qt::QueuedConnection);
  paced_ = std::make_unique<PacedSender>(
      kPieceLength, kPieceGapMs, [this](const QString& piece) { return sendPiece(piece); },
      [this] { slowSendEnded(); });
}

cIPSerialOutput::~cIPSerialOutput() {
  paced_.reset();     // what is left of a slow send is dropped
  receiver_.reset();  // no event of the link reaches this object any more
  if (commControl_ && commControl_->PortOpen()) commControl_->ClosePort();
  commControl_ = nullptr;
  holder_.reset();
}

// ---- Status ------------------------------------------------------------------------------------

qint32 cIPSerialOutput::Status() const {
  if (!commControl_) return outputstatus::Off;
  if (commControl_->PortOpen()) return commControl_->Connected() ? outputstatus::OK : outputstatus::Connecting;
  return storedStatus_;
}

QString cIPSerialOutput::GetStatusString(qint32& StatusColor) const {
  const qint32 s = Status();
  switch (s) {
    case outputstatus::Off:
      StatusColor = statuscolour::Yellow;
      break;
    case outputstatus::Connecting:
    case outputstatus::Connected:
    case outputstatus::LoggingOn:
    case outputstatus::OK:
      StatusColor = statuscolour::White;
      break;
    default:
      StatusColor = statuscolour::Red;
      break;
  }
  if (s >= outputstatus::Off && s <= outputstatus::Error) return standardStatusText(s);
  return QStringLiteral("Unknown");
}

QString cIPSerialOutput::GetInformationString() const {
  return (SerialMode != 0 ? QStringLiteral("IP: ") : QStringLiteral("Port: ")) + SerialAddress;
}

// ---- The link ----------------------------------------------------------------------------------

bool cIPSerialOutput::StartOutput(iKIVOutputCallback* Callback) {
  traceStart("Started Serial.StartOutput");
  callback_.reset(Callback);
  if (!commControl_) {
    traceEnd("Exit cIPSerialOutput:iKIVOutput_StartOutput - no CommControl");
    return false;
  }
  paced_->cancel();
  closeWhenSent_ = false;
  // A start (an edit, say) sends nothing of its own, nor what an earlier address lost: the next
  // update does.
  onAir_.clear();
  resetsAfterReading_ = false;  // the address may be another device's now
  if (commControl_->PortOpen()) {
    commControl_->ClosePort();
    storedStatus_ = outputstatus::Off;
  }
  if (!commControl_->PortOpen()) {
    commControl_->setAddress(SerialAddress);
    commControl_->setSettings(Settings);
    commControl_->setHandshaking(HandShaking);
    if (!CloseAfterSend) {
      if (!commControl_->OpenPort()) {
        trace(QStringLiteral("Serial: Error opening Port ") + commControl_->ErrorDescription());
        storedStatus_ = outputstatus::Error;
      } else {
        trace(QStringLiteral("Serial: Port Opened OK"));
        storedStatus_ = outputstatus::OK;
      }
    }
  }
  traceEnd("Finished Serial.StartOutput");
  return true;
}

bool cIPSerialOutput::StopOutput() {
  traceStart("Started Serial.StopOutput");
  // A stop (also the program's close) does not wait for the rest of a slow send.
  paced_->cancel();
  closeWhenSent_ = false;
  if (commControl_ && commControl_->PortOpen()) commControl_->ClosePort();
  storedStatus_ = outputstatus::Off;
  callback_.reset();
  traceEnd("Finished Serial.StopOutput");
  return true;
}

void cIPSerialOutput::sendLost(bool acknowledged) {
  if (onAir_.isEmpty()) return;
  // A device that resets the connection after each text it reads looks like one that threw the
  // text away. Once the text on air, sent again after such a reset, meets a reset again, the
  // device is taken for one of those: its resets no longer count as lost texts (until the next
  // start), so it gets each text once, not again on every comeback.
  if (acknowledged && resetsAfterReading_) return;
  if (acknowledged && onAirResentAfterReset_) {
    trace(
        QStringLiteral("Serial: the device resets the connection after each text it reads; "
                       "its resets no longer count as lost texts"));
    resetsAfterReading_ = true;
    return;
  }
  onAirLost_ = true;
  onAirLostToReset_ = acknowledged;
}

void cIPSerialOutput::linkUp() {
  if (preparing_ || !onAirLost_ || onAir_.isEmpty() || !commControl_ || !commControl_->Connected()) return;
  trace(QStringLiteral("Serial: the link is back, sending the text on air again"));
  if (onAirLostToReset_) onAirResentAfterReset_ = true;
  traceStart("Started Serial.SendString");
  sendText(onAirLoggingPath_, onAir_, true);
}

bool cIPSerialOutput::PrepareOutput(cKIVService*, qint32) {
  traceStart("Started Serial.PrepareOutput");
  preparing_ = true;
  closeWhenSent_ = false;  // this update's own finish decides the close
  // An open link is left as it is, so a second preparation in the same update costs nothing.
  if (commControl_ && !commControl_->PortOpen()) {
    trace(QStringLiteral("Serial: Port is closed, attempting to open"));
    if (!commControl_->OpenPort()) {
      trace(QStringLiteral("Serial: failed to open: ") + commControl_->ErrorDescription());
      storedStatus_ = outputstatus::Error;
    } else {
      uComm3* link = commControl_;
      const WaitResult waited = waitUntil([link] { return link->Connected(); }, g_connectWaitMs, link, 5);
      if (waited == WaitResult::GuardDestroyed) return false;
      storedStatus_ = outputstatus::OK;
    }
  }
  preparing_ = false;
  traceEnd("Finished Serial.PrepareOutput");
  return false;
}

bool cIPSerialOutput::FinishOutput(cKIVService*, qint32) {
  traceStart("Started Serial.FinishOutput");
  // A closed link is left as it is, so a second finish in the same update is harmless. A slow
  // send still under way closes the link when its last piece has gone.
  if (CloseAfterSend && commControl_ && commControl_->PortOpen()) {
    if (paced_->busy())
      closeWhenSent_ = true;
    else
      commControl_->ClosePort();
  }
  traceEnd("Finished Serial.FinishOutput");
  return false;
}

// ---- Sending -----------------------------------------------------------------------------------

bool cIPSerialOutput::UpdateOutput(cKIVService* ParentService, qint32) {
  traceStart("Started Serial.UpdateOutput");
  if (!ParentService) {
    traceEnd("Exit as no ParentService");
    return false;
  }
  if (!commControl_ || !commControl_->PortOpen()) {
    traceEnd("Exit as Port closed");
    return false;
  }
  QStringList extraFiles;
  const QString mainText =
      RenderFormatText(simpleTextFormat_, *ParentService, QString(), extraFiles, rendermode::Plain);
  const std::optional<QString> chosen = ChooseCandidateText(mainText, AlternateStrings, AlternateStringsWhenEmpty,
                                                            simpleTextFormat_, *ParentService, extraFiles);
  if (!chosen) {
    traceEnd("Exit as no strings to choose from");
    return false;
  }
  if (chosen->isEmpty()) {
    traceEnd("Exit as nothing to send");
    return false;
  }
  onAir_ = LimitAndAppend(*chosen, MaxNumberChars, AppendCharsFormat);
  onAirLoggingPath_ = ParentService->LoggingPath;
  onAirLogged_ = false;
  onAirLostToReset_ = false;
  onAirResentAfterReset_ = false;
  traceStart("Started Serial.SendString");
  sendText(onAirLoggingPath_, onAir_, true);
  traceEnd("Finished Serial.UpdateOutput");
  return false;
}

QString cIPSerialOutput::LogFolder(const QString& loggingPath, const QString& address) {
  QString name = address;
  static const QRegularExpression number(QStringLiteral("^\\d+$"));
  if (number.match(name).hasMatch() && name.size() < 2) name = name.rightJustified(2, QLatin1Char('0'));
  name.replace(QLatin1Char(':'), QLatin1Char('_'));
  return dailylog::LogFolder(loggingPath, QStringLiteral("Serial-") + name);
}

bool cIPSerialOutput::SendString(cKIVService* ParentService, const QString& strString) {
  traceStart("Started Serial.SendString");
  if (!ParentService) {
    traceEnd("Exit as no ParentService");
    return false;
  }
  return sendText(ParentService->LoggingPath, strString, false);
}

bool cIPSerialOutput::sendText(const QString& loggingPath, const QString& strString, bool onAir) {
  if (!commControl_) {
    traceEnd("Exit as no CommControl");
    return false;
  }
  if (!commControl_->PortOpen()) {
    traceEnd("Exit as Port Closed");
    return false;
  }
  bool result = false;
  if (!strString.isEmpty()) {
    if (onAir) onAirLost_ = false;
    QString text = strString;
    if (text.size() > kMaxTextLength) {
      qsizetype end = kMaxTextLength;
      if (text[end - 1].isHighSurrogate()) --end;
      trace(QStringLiteral("Text of %1 characters cut to %2").arg(text.size()).arg(end));
      text.truncate(end);
    }
    const QString printable = GeneralTools::MakePrintable(text);
    // The daily log has each text once, when it went out: the text on air sent again after a loss
    // is not logged again.
    const bool log = !loggingPath.isEmpty() && !(onAir && onAirLogged_);
    const auto addToLog = [&] {
      if (onAir) onAirLogged_ = true;
      if (!log) return;
      trace(QStringLiteral("Adding to Log File"));
      const QString folder = LogFolder(loggingPath, commControl_->Address());
      trace(QStringLiteral("Checking Log File Path ") + folder);
      // A log that cannot be written is no reason to keep the text from the device.
      if (!dailylog::AppendToToday(folder, printable))
        trace(QStringLiteral("Problem adding to Log File: ") + dailylog::LogFileOfToday(folder) +
              QStringLiteral(" could not be written"));
    };
    if (UseSlowSend) {
      // Its pieces go over the next seconds: logged as it starts.
      addToLog();
      trace(QStringLiteral("Slow sending Serial '") + printable + QLatin1Char('\''));
      // The first piece goes now, the others from a timer: the program goes on meanwhile. A new
      // text replaces what is left of this one.
      // A text cut short by a newer one still ends with the appended characters (its line end).
      const QString ending = AppendCharsFormat.isEmpty() ? QString() : GeneralTools::DecodeEscapes(AppendCharsFormat);
      pacedOnAir_ = onAir;
      result = paced_->start(text, ending);
    } else {
      trace(QStringLiteral("Sending serial '") + printable + QLatin1Char('\''));
      // A slow send of an earlier text (the setting was just changed) gives way to this one.
      paced_->cancel();
      sendFinished_ = false;
      if (!commControl_->SendText(text)) {
        // Nothing went out, so there is no completion to wait for.
        trace(QStringLiteral("Problem sending string: ") + commControl_->ErrorDescription());
      } else {
        addToLog();  // before the wait, in which the next update may start
        uComm3* link = commControl_;
        waitUntil([this] { return sendFinished_; }, g_sendWaitMs, link, 1);
        result = true;
      }
    }
    trace(QStringLiteral("Finished serial send."));
    // A text on air that did not go out goes again once the link is back (as does one that the
    // link loses later, even while the wait above runs: SendLost).
    if (onAir && !result) {
      onAirLost_ = true;
      onAirLostToReset_ = false;
    }
  }
  traceEnd("Finished Serial.SendString");
  return result;
}

PacedSender::Piece cIPSerialOutput::sendPiece(const QString& piece) {
  if (!commControl_ || !commControl_->PortOpen()) {
    trace(QStringLiteral("Slow send stopped: the port is closed"));
    return PacedSender::Piece::Abandon;
  }
  // Each piece is judged by its own result: one failed piece does not mark the later ones.
  if (!commControl_->SendText(piece)) {
    trace(QStringLiteral("Problem sending string: ") + commControl_->ErrorDescription());
    if (pacedOnAir_) onAirLost_ = true;
    return PacedSender::Piece::Failed;
  }
  return PacedSender::Piece::Sent;
}

void cIPSerialOutput::slowSendEnded() {
  if (!closeWhenSent_) return;
  closeWhenSent_ = false;
  if (commControl_ && commControl_->PortOpen()) commControl_->ClosePort();
}

void cIPSerialOutput::sendTravelText(cKIVService* ParentService, const QString& format, const char* name) {
  QStringList extraFiles;
  const QString text = ParentService ? RenderFormatText(GeneralTools::DecodeEscapes(format), *ParentService, QString(),
                                                        extraFiles, rendermode::Plain)
                                     : QString();
  if (!text.isEmpty()) {
    PrepareOutput(ParentService, updatemode::NewInformation);
    SendString(ParentService, text);
    FinishOutput(ParentService, updatemode::NewInformation);
  }
  traceEnd(name);
}

void cIPSerialOutput::TravelActivateFlag(cKIVService* ParentService) {
  traceStart("Started Serial.TravelActivateFlag");
  if (!commControl_) {
    traceEnd("Exit as no CommControl");
    return;
  }
  sendTravelText(ParentService, TravelActivateFormat, "Finished Serial.TravelActivateFlag");
}

void cIPSerialOutput::TravelClearFlag(cKIVService* ParentService) {
  traceStart("Started Serial.TravelClearFlag");
  if (!commControl_) {
    traceEnd("Exit as no CommControl");
    return;
  }
  if (SerialAddress.isEmpty()) {
    traceEnd("Exit as no Address");
    return;
  }
  sendTravelText(ParentService, TravelDeactivateFormat, "Finished Serial.TravelClearFlag");
}

}  // namespace kestrune
