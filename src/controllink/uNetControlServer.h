#pragma once
// The control server of a service window: the playout system, or the relay output of another
// copy of the program, connects over TCP, logs on as the controller and sends command lines.
//
// One client at a time is the controller. Any client may ask the built-in commands (HELP, LIST,
// SERVICE_NAME?, STATUS?, VERSION?, NET_CONTROL?, NET_CONTROL_LOGON, NET_CONTROL_LOGOFF, without
// regard to case); they are answered here and never reach the window. Every other line from the
// controller is raised as MessageFromController; other lines from other clients are ignored.
// The wire form and the replies are described in docs/controller-link.md.
//
// Connections are served in turn through a LineChannel each (common/LineChannel.h): a few lines
// of each per pass of the event loop, so one that asks as fast as it can never holds up the
// controller, the other services or the program; one whose unsent replies grow beyond the
// channel's bound (it asks but does not read) is closed.
//
// Signals are raised synchronously on the thread that owns the server. A handler may call the
// server again (send, close the connections, even run a nested event loop, during which further
// lines are handled at once and in order) but must not delete it (use deleteLater).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/ProgramIdentity.h"

namespace kestrune {

// The client that became the controller.
struct ControllerClient {
  QString Name;     // the name it logged on under (its address when it gave none)
  QString Address;  // the peer's IP address
  quint16 Port = 0;
};

class uNetControlServerPrivate;

class uNetControlServer : public QObject {
  Q_OBJECT

 public:
  // More connections than this at once: the oldest one that is not the controller is dropped to
  // make room, so idle connections can never lock the controller out.
  static constexpr int kMaxConnections = 100;

  explicit uNetControlServer(QObject* parent = nullptr);
  ~uNetControlServer() override;  // closes everything and raises nothing

  // Starts listening on every address on `port` (0: any free port, see boundPort()). A server
  // that listens on another port stops that first. False when the port cannot be taken;
  // ListenError() then says why.
  bool Listen(qint32 port);
  QString ListenError() const;
  bool isListening() const;
  quint16 boundPort() const;
  // Stops taking new connections; the ones that stand are kept.
  void StopListening();
  // Drops every connection; ControllerLoggedOff is raised when a controller was connected.
  void CloseConnections();
  // Sends the text to the controller, ended by CR LF unless it ends with a line end already.
  // False when there is no controller.
  bool SendToController(const QString& text);
  // The controller gives way to the next client that asks for control: its control ends as its
  // own NET_CONTROL_LOGOFF would (NET_CONTROL_ENDED, the connection stays, ControllerLoggedOff)
  // and the newcomer is granted. Holds until the controller changes, and only while `stillNeeded`
  // (asked at each logon; none: always) is true; nothing without a controller.
  void setControllerYields(std::function<bool()> stillNeeded = {});
  bool controllerYields() const;

  // The program whose name and version VERSION? gives (until set: the program's own identity at
  // the time of the question).
  void setApplicationObject(const ProgramIdentity& application);
  ProgramIdentity ApplicationObject() const;

  bool hasController() const;
  ControllerClient Controller() const;  // empty when there is none
  int connectionCount() const;

 signals:
  void ControllerLoggedOn(const kestrune::ControllerClient& client);
  void ControllerLoggedOff();
  void MessageFromController(const QString& line);
  // The handler fills `text` with the lines (each ended by CR LF) that answer HELP or STATUS?.
  void HelpRequested(QString& text);
  void StatusRequested(QString& text);
  // The handler fills `name` with the name of the service that SERVICE_NAME? asks for.
  void ServiceNameRequested(QString& name);

 private:
  friend class uNetControlServerPrivate;
  std::unique_ptr<uNetControlServerPrivate> d;
};

}  // namespace kestrune
