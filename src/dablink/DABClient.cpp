#include "dablink/DABClient.h"

namespace kestrune {

class DABClientPrivate {
 public:
  DABStatus state = DABClosed;
  int timeOut = 10, pollInterval = 20, msgPollInterval = 15, unitMs = 1000;
  quint16 port = 0;
};

DABClient::DABClient(QObject* parent) : QObject(parent), d(std::make_unique<DABClientPrivate>()) {}
DABClient::~DABClient() = default;

DABStatus DABClient::State() const { return d->state; }
QString DABClient::ServerAddress() const { return {}; }
QString DABClient::ServerAddressIP() const { return {}; }
quint16 DABClient::ServerPort() const { return d->port; }
int DABClient::TimeOut() const { return d->timeOut; }
void DABClient::setTimeOut(int seconds) { d->timeOut = std::clamp(seconds, 1, 300); }
QString DABClient::ServerVersion() const { return {}; }
int DABClient::PollInterval() const { return d->pollInterval; }
void DABClient::setPollInterval(int seconds) { d->pollInterval = std::clamp(seconds, 1, 60); }
int DABClient::MsgPollInterval() const { return d->msgPollInterval; }
void DABClient::setMsgPollInterval(int seconds) { d->msgPollInterval = std::clamp(seconds, 1, 60); }
DABResult DABClient::Connect(const QString&, quint16) { return DABRInvalidState; }
bool DABClient::CheckVersion(const QString&) { return false; }
void DABClient::ServiceLogin(const QString&, const QString&) {}
void DABClient::SetDLS(const QString&) {}
void DABClient::ClearDLS() {}
DABResult DABClient::CloseConnection() { return DABRInvalidState; }
int DABClient::timeUnitMs() const { return d->unitMs; }
void DABClient::setTimeUnitMs(int ms) { d->unitMs = std::max(1, ms); }

}  // namespace kestrune
