/*
 * Keeps a network client logged on to another copy of the program and passes controller lines to
 * it, remembering those that say what is on air. StartOutput opens the link, the client's signals
 * then move the status, and a grant of control replays the remembered lines through the same
 * SendMessageToNetwork that live lines take. ReadSettings belongs before StartOutput, because the
 * address, the port and the log-on name are taken at the moment of connecting.
 */
#include "outputs/relay/cKIVRelayOutput.h"

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/SystemInfo.h"
#include "controllink/RelayPath.h"
#include "controllink/uNetControlClient.h"
#include "outputs/shared/frmControlHolder.h"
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
  client_ = holder_->netControlBounceClient();
  QObject* r = receiver_.get();
  // Makes a slot that stores one fixed status. The connections below all name the receiver as
  // their context object, so destroying it cuts them together.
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
  // The client belongs to the holder, so the pointer is cleared before the holder goes.
  client_ = nullptr;
  holder_.reset();
}

// Uses the output number that ReadSettings stored; until that has run the number is 1.
QString cKIVRelayOutput::ClientName() const {
  return controller::relayClientName(ownOutputNumber_, SystemInfo::ComputerName());
}

quint16 cKIVRelayOutput::TcpPort() const {
  if (tcpPortOverride_) return *tcpPortOverride_;
  // The sum is clamped before the narrowing cast so that an odd stored number cannot wrap round: 2
  // gives 6902, while -7000 gives 0 and not 65436.
  return quint16(GeneralTools::Clamp(kControlPortBase + KIVPort, 0, 65535));
}

bool cKIVRelayOutput::StartOutput(iKIVOutputCallback*) {
  loop_ = false;
  // Set before Connect, so that an event raised during the call is not overwritten. The true
  // returned below says only that the attempt was begun; its outcome shows in the status.
  status_ = outputstatus::Connecting;
  client_->Connect(KIVAddress, TcpPort(), 1, 0, ClientName());
  return true;
}

// Keeps the remembered lines, so a later start can still bring the other copy up to date.
bool cKIVRelayOutput::StopOutput() {
  if (!client_) return false;
  client_->Disconnect();
  return true;
}

bool cKIVRelayOutput::PrepareOutput(cKIVService*, qint32) {
  // This overwrites the status on each update, which is why the loop has a flag of its own:
  // without the test, the first update after ReportLoop would hide "Relay loop".
  status_ = loop_ ? kStatusLoop : outputstatus::OK;
  return false;
}

// Sets both, because a link event may replace the status; the flag then lets the next
// PrepareOutput bring it back.
void cKIVRelayOutput::ReportLoop() {
  loop_ = true;
  status_ = kStatusLoop;
}

// Asks the link itself and not status_, which PrepareOutput also sets to OK.
bool cKIVRelayOutput::HoldsControl() const {
  return client_ && client_->linkState() == uNetControlClient::LinkState::Controller;
}

qint32 cKIVRelayOutput::outputType() const { return outputtype::KIVRelay; }

QString cKIVRelayOutput::GetStatusString(qint32& StatusColor) const {
  if (status_ == kStatusLoop) {
    StatusColor = statuscolour::Red;
    return QStringLiteral("Relay loop");
  }
  // Whatever is neither OK nor Error is yellow, so a link that is up but still waits for control
  // does not look ready.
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

void cKIVRelayOutput::SendMessageToNetwork(const QString& message, const QString& path) {
  trace(QStringLiteral("Started SendMessageToNetwork (") + KIVAddress + QLatin1Char(':') + QString::number(KIVPort) +
            QStringLiteral(") :") + message,
        indent::In);
  // Comes before the client is tested or used, so a line that cannot be delivered now is still
  // there for the replay.
  remember(KindOfLine(message), message, path);
  if (!client_) return;
  // A line the other copy cannot take now (not connected, not yet the controller) is lost; the
  // remembered lines bring it up to date when it grants control.
  if (!path.isEmpty()) client_->SendToServer(controller::RelayPath::pathLine(path));
  client_->SendToServer(message);
  trace(QStringLiteral("Finished SendMessageToNetwork"), indent::Out);
}

void cKIVRelayOutput::remember(LineKind kind, const QString& line, const QString& path) {
  if (kind == LineKind::Other) return;
  // A line makes the older lines whose slots it sets again needless: the items list sets the
  // current item and every next item, the emptying every next item.
  auto supersedes = [kind](LineKind older) {
    // A coming-soon item survives a new items list, and a current item survives the emptying. A
    // next item does not remove an earlier emptying: both stay and are replayed in that order.
    if (older == kind) return true;
    if (kind == LineKind::Items)
      return older == LineKind::CurrentItem || older == LineKind::NextItem || older == LineKind::ClearNextItems;
    return kind == LineKind::ClearNextItems && older == LineKind::NextItem;
  };
  // Erasing first and appending after keeps at most one line of a kind and the vector in order of
  // arrival. With current item, presenter and next item remembered, a new items list leaves
  // presenter, items.
  std::erase_if(remembered_, [&](const Remembered& r) { return supersedes(r.kind); });
  remembered_.push_back({kind, line, path});
}

QString cKIVRelayOutput::lastOf(LineKind kind) const {
  for (const Remembered& r : remembered_)
    if (r.kind == kind) return r.line;
  return {};
}

// The items and the single items in the order they came, then the presenter, then the show.
std::vector<cKIVRelayOutput::Remembered> cKIVRelayOutput::catchUp() const {
  // Lines that came as show, items, presenter, next item leave here as items, next item,
  // presenter, show.
  std::vector<Remembered> lines;
  for (const Remembered& r : remembered_)
    if (r.kind != LineKind::Presenter && r.kind != LineKind::Show) lines.push_back(r);
  for (LineKind kind : {LineKind::Presenter, LineKind::Show})
    for (const Remembered& r : remembered_)
      if (r.kind == kind) lines.push_back(r);
  return lines;
}

QStringList cKIVRelayOutput::CatchUpLines() const {
  QStringList lines;
  for (const Remembered& r : catchUp()) lines << r.line;
  return lines;
}

// Runs on each grant, also after the client has reconnected by itself. Replaying an items list
// drops the remembered next item for a moment; it returns when its own copy is sent later in the
// loop.
void cKIVRelayOutput::grantReceived() {
  loop_ = false;
  status_ = outputstatus::OK;
  // Copies: each send remembers its line again.
  for (const Remembered& r : catchUp()) SendMessageToNetwork(r.line, r.path);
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
  // Only reading sets the number used in the log-on name; saving under another number leaves it
  // alone. Clamping keeps the cast from wrapping, so 40000 becomes 32767.
  ownOutputNumber_ = qint16(GeneralTools::Clamp(OutputNumber, -32768, 32767));
  const QString key = RegistryKey(ServiceNumber, OutputNumber);
  KIVAddress = RegistryTools::ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVAddress"), kDefaultAddress);
  KIVPort = RegistryTools::ReadInteger16(HKEY_LOCAL_MACHINE, key, QStringLiteral("KIVPort"), kDefaultPort);
  return true;
}

}  // namespace kestrune
