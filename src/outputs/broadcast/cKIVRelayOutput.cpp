/*
 * Relays messages to another copy of the program over a control connection and remembers the
 * latest line of each kind it can repeat. The client's events drive status_: a connection alone
 * gives Connected, and the grant of control gives OK. The grant also sends the remembered lines,
 * which brings the other side up to date after a break.
 */
#include "outputs/broadcast/cKIVRelayOutput.h"

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/SystemInfo.h"
#include "controllink/uNetControlClient.h"
#include "outputs/broadcast/frmControlHolder.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"

namespace kestrune {

namespace {

using RegistryTools::HKEY_LOCAL_MACHINE;

const QString kDefaultAddress = QStringLiteral("127.0.0.1");
constexpr qint16 kDefaultPort = 2;

void trace(const QString& text, int action) { WriteDebugLine(text, 5, action); }

}  // namespace

cKIVRelayOutput::cKIVRelayOutput()
    : holder_(std::make_unique<frmControlHolder>()), receiver_(std::make_unique<QObject>()) {
  // Each connection below has receiver_ as its context object, so deleting that one object cuts
  // them all; the destructor relies on this.
  client_ = holder_->netControlBounceClient();
  QObject* r = receiver_.get();
  // The outer call fixes the status code, and the lambda it returns stores that code when the
  // event comes.
  auto setStatus = [this](qint32 status) { return [this, status] { status_ = status; }; };
  QObject::connect(client_, &uNetControlClient::Connecting, r, setStatus(outputstatus::Connecting));
  QObject::connect(client_, &uNetControlClient::Connected, r, setStatus(outputstatus::Connected));
  QObject::connect(client_, &uNetControlClient::ControlGranted, r, [this] { grantReceived(); });
  QObject::connect(client_, &uNetControlClient::ControlRefused, r, setStatus(outputstatus::Error));
  QObject::connect(client_, &uNetControlClient::ControlEnded, r, setStatus(outputstatus::Error));
  QObject::connect(client_, &uNetControlClient::Disconnected, r, setStatus(outputstatus::Error));
}

cKIVRelayOutput::~cKIVRelayOutput() {
  // No event of the client reaches this object any more: its Disconnect below raises one.
  receiver_.reset();
  if (client_ && client_->State() != 0) client_->Disconnect();
  // Cleared before the holder, which handed the client out, is destroyed.
  client_ = nullptr;
  holder_.reset();
}

// Output 3 on a computer named STUDIO gives "KIV4.OP3.STUDIO". The number is the one noted by
// ReadSettings(), so the settings have to be read before StartOutput() for the name to carry it.
QString cKIVRelayOutput::ClientName() const {
  return QStringLiteral("KIV4.OP") + QString::number(ownOutputNumber_) + QLatin1Char('.') + SystemInfo::ComputerName();
}

// KIVPort is an offset from kControlPortBase, not a TCP port itself: 2 means the base plus 2. The
// sum is clamped so that the cast to 16 bits cannot wrap; an override is used as it stands.
quint16 cKIVRelayOutput::TcpPort() const {
  if (tcpPortOverride_) return *tcpPortOverride_;
  return quint16(GeneralTools::Clamp(kControlPortBase + KIVPort, 0, 65535));
}

bool cKIVRelayOutput::StartOutput(iKIVOutputCallback*) {
  // Set before Connect(), so that a status from an event raised during that call is not
  // overwritten. The true below says only that the attempt was made; the outcome shows in status_.
  status_ = outputstatus::Connecting;
  client_->Connect(KIVAddress, TcpPort(), 1, 0, ClientName());
  return true;
}

bool cKIVRelayOutput::StopOutput() {
  if (!client_) return false;
  client_->Disconnect();
  return true;
}

bool cKIVRelayOutput::PrepareOutput(cKIVService*, qint32) {
  status_ = outputstatus::OK;
  return false;
}

qint32 cKIVRelayOutput::outputType() const { return outputtype::KIVRelay; }

QString cKIVRelayOutput::GetStatusString(qint32& StatusColor) const {
  // Each state other than OK and Error, such as Connecting or Connected, is shown in yellow.
  StatusColor = status_ == outputstatus::OK      ? statuscolour::White
                : status_ == outputstatus::Error ? statuscolour::Red
                                                 : statuscolour::Yellow;
  // The relay has no logging-on step of its own; the other codes read as everywhere.
  return status_ == outputstatus::LoggingOn ? QStringLiteral("Unknown") : standardStatusText(status_);
}

QString cKIVRelayOutput::GetInformationString() const {
  if (KIVAddress.trimmed().isEmpty()) return {};
  return QLatin1Char('(') + KIVAddress + QLatin1Char(':') + QString::number(KIVPort) + QLatin1Char(')');
}

void cKIVRelayOutput::SendMessageToNetwork(const QString& message) {
  trace(QStringLiteral("Started SendMessageToNetwork (") + KIVAddress + QLatin1Char(':') + QString::number(KIVPort) +
            QStringLiteral(") :") + message,
        indent::In);
  // Remembered before the attempt to send, so that a line that cannot go out now is still there at
  // the next grant. A newer line replaces the older one of its kind, and a line of kind Other is
  // not kept.
  switch (KindOfLine(message)) {
    case LineKind::Items: lastItems_ = message; break;
    case LineKind::Presenter: lastPresenter_ = message; break;
    case LineKind::Show: lastShow_ = message; break;
    case LineKind::Other: break;
  }
  if (!client_) return;
  // A line the other copy cannot take now (not connected, not yet the controller) is lost; the
  // remembered lines bring it up to date when it grants control.
  client_->SendToServer(message);
  trace(QStringLiteral("Finished SendMessageToNetwork"), indent::Out);
}

void cKIVRelayOutput::grantReceived() {
  status_ = outputstatus::OK;
  // Copies: each send remembers its line again.
  const QString items = lastItems_, presenter = lastPresenter_, show = lastShow_;
  // Sent in this fixed order, whatever order the lines first came in; a kind that has had no line
  // yet is empty and skipped.
  for (const QString& line : {items, presenter, show})
    if (!line.isEmpty()) SendMessageToNetwork(line);
}

// ---- Settings ----

QString cKIVRelayOutput::RegistryKey(int ServiceNumber, int OutputNumber) const {
  return OutputRegistryKey(ServiceNumber, RegBaseType, OutputNumber);
}

void cKIVRelayOutput::SaveSettings(int ServiceNumber, int OutputNumber) {
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  RegistryTools::WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVAddress"), KIVAddress, kDefaultAddress);
  RegistryTools::WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVPort"), KIVPort, kDefaultPort);
}

bool cKIVRelayOutput::ReadSettings(int ServiceNumber, int OutputNumber) {
  // Noted here for ClientName(); the clamp keeps the cast to 16 bits from wrapping.
  ownOutputNumber_ = qint16(GeneralTools::Clamp(OutputNumber, -32768, 32767));
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  KIVAddress = RegistryTools::ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVAddress"), kDefaultAddress);
  KIVPort = RegistryTools::ReadInteger16(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVPort"), kDefaultPort);
  return true;
}

}  // namespace kestrune
