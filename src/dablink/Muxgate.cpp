#include "dablink/Muxgate.h"

namespace kestrune {

class MuxgatePrivate {
 public:
  quint16 listenPort = dab::kDefaultPort;
  qint32 msgTimeOut = 15;
  int unitMs = 1000, logonLimit = Muxgate::kDefaultLogonTimeLimit;
};

Muxgate::Muxgate(QObject* parent) : QObject(parent), d(std::make_unique<MuxgatePrivate>()) {}
Muxgate::~Muxgate() = default;

quint16 Muxgate::ListenPort() const { return d->listenPort; }
void Muxgate::setListenPort(quint16 port) { d->listenPort = port; }
bool Muxgate::AddService(const QString&, const QString&, const QString&) { return false; }
bool Muxgate::RemoveService(const QString&) { return false; }
bool Muxgate::Listen() { return false; }
QString Muxgate::ListenError() const { return {}; }
void Muxgate::EndListen() {}
void Muxgate::TerminateConnections() {}
bool Muxgate::ChangeServicePassword(const QString&, const QString&, const QString&) { return false; }
qint32 Muxgate::MsgTimeOut() const { return d->msgTimeOut; }
void Muxgate::setMsgTimeOut(qint32 seconds) { d->msgTimeOut = std::max(0, seconds); }
int Muxgate::ServiceCount() const { return 0; }
QString Muxgate::ServiceName(int& Index) const { Index = 1; return {}; }
QString Muxgate::ServiceName(const int&) const { return {}; }
bool Muxgate::isListening() const { return false; }
quint16 Muxgate::boundPort() const { return 0; }
int Muxgate::connectionCount() const { return 0; }
int Muxgate::timeUnitMs() const { return d->unitMs; }
void Muxgate::setTimeUnitMs(int ms) { d->unitMs = std::max(2, ms); }
int Muxgate::logonTimeLimit() const { return d->logonLimit; }
void Muxgate::setLogonTimeLimit(int seconds) { d->logonLimit = std::max(1, seconds); }

}  // namespace kestrune
