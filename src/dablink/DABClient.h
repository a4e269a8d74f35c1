#pragma once
// The DAB link client control: speaks the DAB link protocol for one connection and one service
// (greeting, version check, logon, setting and clearing the service's DLS text, keep-alive and
// text refresh). Runs on the host's thread; every event is a Qt signal raised synchronously from
// inside the control's handling of a reply, a timer tick, a socket notification or a method call.
#include <QObject>
#include <QString>
#include <memory>

#include "dablink/DabExport.h"
#include "dablink/DabTypes.h"

namespace kestrune {

class DABClientPrivate;

class DAB_EXPORT DABClient : public QObject {
  Q_OBJECT

 public:
  explicit DABClient(QObject* parent = nullptr);
  ~DABClient() override;

  // Properties.
  DABStatus State() const;
  QString ServerAddress() const;    // the remote host as given to Connect, empty while DABClosed
  QString ServerAddressIP() const;  // the remote IP address, empty while DABClosed
  quint16 ServerPort() const;       // the remote port of the last Connect, in any state
  int TimeOut() const;              // seconds, 1..300, default 10
  void setTimeOut(int seconds);
  QString ServerVersion() const;  // the agreed version while DABConnected, else empty
  int PollInterval() const;       // keep-alive period in seconds, 1..60, default 20
  void setPollInterval(int seconds);
  int MsgPollInterval() const;  // text refresh period in seconds, 1..60, default 15
  void setMsgPollInterval(int seconds);

  // Methods.
  DABResult Connect(const QString& ipAddress, quint16 port = dab::kDefaultPort);
  bool CheckVersion(const QString& version);
  void ServiceLogin(const QString& ServiceName, const QString& servicePassword);
  void SetDLS(const QString& msg);  // sends the text up to its first CR (a CR would end the line)
  void ClearDLS();
  DABResult CloseConnection();

  // The length of one "second" of the settings above in milliseconds (default 1000). Tests
  // shorten it so that time-outs and periods run quickly.
  int timeUnitMs() const;
  void setTimeUnitMs(int ms);

 signals:
  void Connected();
  void ConnectFailure();
  void Closed();
  void SetDLSSuccess();
  void SetDLSFailure();
  void ClearDLSSuccess();
  void ClearDLSFailure();
  void LoginSuccess();
  void LoginFailure();
  void VersionSuccess(QString version);
  void VersionFailure(QString version);

 private:
  friend class DABClientPrivate;
  std::unique_ptr<DABClientPrivate> d;
};

}  // namespace kestrune
