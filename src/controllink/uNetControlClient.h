#pragma once
// The network client of the controller link: connects to a control server under a client name,
// asks to become its controller and sends lines, which reach the server's window as lines from
// the controller. Used by the relay output to feed another copy of the program.
//
// The client keeps its link up on its own: a failed attempt or a lost connection is tried again
// after the retry interval, and a refused logon, or control that the server ended, is asked for
// again at the same interval, until Disconnect (control it gave up by sending NET_CONTROL_LOGOFF
// itself is not). Every step is reported by a signal on the owner's thread; a handler may call the
// client again but must not delete it (use deleteLater). The end of a link is reported from the
// event loop, never from inside SendToServer, even when the send is what found the link gone.
#include <QObject>
#include <QString>
#include <memory>

#include "platform/ProgramIdentity.h"

namespace kestrune {

class uNetControlClientPrivate;

class uNetControlClient : public QObject {
  Q_OBJECT

 public:
  // State(): 0 not started (or after Disconnect), 1 connecting or waiting to try again,
  // 2 connected, 3 connected and the controller.
  enum class LinkState { Idle = 0, Connecting = 1, Connected = 2, Controller = 3 };
  static constexpr int kDefaultRetrySeconds = 5;
  static constexpr int kConnectTimeoutSeconds = 10;

  explicit uNetControlClient(QObject* parent = nullptr);
  ~uNetControlClient() override;  // closes the link and raises nothing

  void setApplicationObject(const ProgramIdentity& application);
  ProgramIdentity ApplicationObject() const;

  qint32 State() const;
  LinkState linkState() const { return LinkState(State()); }

  // Starts connecting in the background (an earlier link is closed first, without a notice).
  // `requestControl` not 0: logs on as the controller under `clientName` once connected.
  // `retrySeconds`: the pause before another attempt after a failure, a loss or a refusal;
  // 0 takes kDefaultRetrySeconds, a negative value never tries again.
  void Connect(const QString& address, quint16 port, qint32 requestControl, qint32 retrySeconds,
               const QString& clientName);
  // Closes the link and stops trying; Disconnected is raised when a connection or an attempt
  // was under way.
  void Disconnect();
  // Sends the text as one line (CR LF added) while connected; false, and nothing sent, when not.
  bool SendToServer(const QString& text);

  QString ClientName() const;
  QString Address() const;
  quint16 Port() const;

  // The length of one "second" of the retry interval and the connect time-out (tests).
  void setTimeUnitMs(int ms);

 signals:
  void Connecting();
  void Connected();
  void ControlGranted();
  void ControlRefused(const QString& controllerName);
  void ControlEnded(const QString& clientName);
  void Disconnected();
  // Any other line from the server (the window's GET_INFORMATION, replies to built-ins).
  void MessageFromServer(const QString& line);

 private:
  friend class uNetControlClientPrivate;
  std::unique_ptr<uNetControlClientPrivate> d;
};

}  // namespace kestrune
