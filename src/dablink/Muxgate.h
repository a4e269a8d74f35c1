#pragma once
// The DAB link server control: keeps a table of services (name, password, default text), listens
// on a TCP port for DAB link clients (up to 50 at a time; when all are in use, a newcomer takes the
// place of a connection that has not logged on from the address that holds most such places, the
// one there that has gone longest without a step towards a logon: at once when that is another
// address than the newcomer's, else once that one has gone a second without a step; newcomers
// from an address that holds fewer go first), answers their commands, keeps each service's current
// DLS text and falls back to the default text when no text has come for MsgTimeOut seconds. Runs
// on the host's thread; every event is a Qt signal raised synchronously from inside the control's
// handling.
#include <QObject>
#include <QString>
#include <memory>

#include "dablink/DabExport.h"
#include "dablink/DabTypes.h"

namespace kestrune {

class MuxgatePrivate;
namespace dab::internal {
struct MuxgateAccess;  // the library's own checks
}

class DAB_EXPORT Muxgate : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxConnections = 50;
  static constexpr int kMaxLineBytes = 64 * 1024;      // a longer line without CR closes its connection
  static constexpr int kDefaultLogonTimeLimit = 300;   // seconds a connection may stay without a logon
  static constexpr int kGiveWayAfterQuietSeconds = 1;  // without a step towards a logon, when full
  static constexpr int kWaitingNewcomers = 256;        // newcomers taken in that wait for a place
  static constexpr int kListenQueue = 256;             // and those that wait beyond them in the system

  explicit Muxgate(QObject* parent = nullptr);
  ~Muxgate() override;  // stops listening and closes every connection, raising no event

  quint16 ListenPort() const;  // default 4000; applied at the next Listen (0: any free port)
  void setListenPort(quint16 port);
  bool AddService(const QString& ServiceName, const QString& servicePassword, const QString& defaultMessage);
  bool RemoveService(const QString& ServiceName);
  // Starts listening on ListenPort. Returns false when the port cannot be taken or the control
  // already listens; ListenError() then says why.
  bool Listen();
  QString ListenError() const;
  void EndListen();
  void TerminateConnections();
  bool ChangeServicePassword(const QString& ServiceName, const QString& newPass, const QString& confirmPass);
  qint32 MsgTimeOut() const;  // seconds, default 15; a negative value is stored as 0
  void setMsgTimeOut(qint32 seconds);
  int ServiceCount() const;  // 0 while slot 1 is free, else the number of slots (free ones included)
  // The name in slot Index (empty for a free slot). An Index below 1 is taken as 1, one above the
  // number of slots as the last slot; the caller's variable receives the corrected value.
  QString ServiceName(int& Index) const;
  QString ServiceName(const int& Index) const;

  // Additions for hosts and tests.
  bool isListening() const;
  quint16 boundPort() const;    // the port actually listened on (useful with ListenPort 0)
  int connectionCount() const;  // open client connections
  // Length of one "second" in milliseconds (default 1000): MsgTimeOut and the logon time limit
  // count in it, and the check of each connection runs every half of it. Tests shorten it.
  int timeUnitMs() const;
  void setTimeUnitMs(int ms);
  // The clock it counts on, in milliseconds (default: the library's monotonic clock). A test hands
  // in its own fixed clock: the library's copy of the clock is not the test's.
  using MonotonicClock = qint64 (*)();
  void setMonotonicClock(MonotonicClock clock);
  int logonTimeLimit() const;  // seconds, default 300
  void setLogonTimeLimit(int seconds);

  // Returns `data` with every password masked (see dab::maskPasswords).
  static QString maskPasswords(const QString& data) { return dab::maskPasswords(data); }

 signals:
  // "Data Arrival: " followed by the data exactly as received; it holds PASSWORD lines in clear,
  // so a host that logs or shows it passes it through maskPasswords() first.
  void DataArrival(QString data);
  void ClientLogin(QString service, bool Successfull, QString SourceIP, QString SourceName);
  void ClientTerminate(QString service);
  void SetDLS(QString service, QString DLSText);
  void ClearDLS(QString service, QString DefaultText);

 private:
  friend class MuxgatePrivate;
  friend struct dab::internal::MuxgateAccess;
  std::unique_ptr<MuxgatePrivate> d;
};

}  // namespace kestrune
