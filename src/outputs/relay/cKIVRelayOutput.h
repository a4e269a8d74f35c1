#pragma once
// The relay output (type 9): passes the controller's lines on to another copy of the program, so
// that a second studio or a backup machine gets the same now-playing information as this one.
//
// It connects, as a network client, to the control server of a service window of the other copy
// (TCP port 6900 + KIVPort, at KIVAddress) and logs on there as the controller under the name
// "KIV4.OP" + output number + "." + this computer's name. The service window hands it every line
// that arrives from its own controller, before the window parses the line; the relay sends it on
// unchanged. It remembers the lines that say what is on air (the last items list, current item,
// next item, emptying of the next items and coming-soon item, in the order they came, and the last
// presenter and show lines) and sends them again, in that order, each time the other copy grants
// it control, so a copy that starts late or restarts catches up at once with what is on air here
// now. The client connects again on its own after a failure, a refusal or a lost link; the relay
// only follows its events into its status.
//
// Each line goes after a path line that says the way it came (controllink/RelayPath.h); a line
// that comes back to the service that sent it on stops there, and that service's relay shows
// "Relay loop".
//
// The relay renders no template and takes no part in updates beyond setting its status to OK.
// It never reports through the window's callback: the window reads its status when it draws.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "controllink/ControllerLines.h"
#include "service/OutputRoles.h"
#include "service/iKIVOutput.h"

namespace kestrune {

class frmControlHolder;
class uNetControlClient;

class cKIVRelayOutput : public iKIVOutput, public iKIVRelayOutput {
 public:
  // The three kinds of controller line that the relay remembers, read by the rules the service
  // window's parser applies to the same lines (controllink/ControllerLines.h): "SET" then exactly
  // "LOG" then a comma list whose first element is "CURRENTITEMS" (any case) is an items list;
  // "SET_PRESENTER" and "SET_LOGIN" are presenter lines, "SET_SHOW" and "SET_HOUR" show lines
  // (command words in any case).
  using LineKind = controller::LineKind;
  static LineKind KindOfLine(const QString& line) { return controller::kindOfLine(line); }

  cKIVRelayOutput();
  ~cKIVRelayOutput() override;
  cKIVRelayOutput(const cKIVRelayOutput&) = delete;
  cKIVRelayOutput& operator=(const cKIVRelayOutput&) = delete;

  // ---- Settings ----
  QString CaptionOverride;                           // a wrapping output's display name (no output wraps a relay)
  QString IconOverride;                              // a wrapping output's icon file
  QString RegBaseType = QStringLiteral("KIVRelay");  // kind key the values are stored under
  QString KIVAddress = QStringLiteral("127.0.0.1");  // computer name or address of the other copy
  qint16 KIVPort = 2;                                // port number n (1 to 20); the TCP port is 6900 + n

  // ---- iKIVOutput ----
  QString SimpleTextFormat() const override { return {}; }
  void setSimpleTextFormat(const QString&) override {}
  bool StartOutput(iKIVOutputCallback* Callback) override;
  bool StopOutput() override;
  bool PrepareOutput(cKIVService* ParentService, qint32 ForceUpdateMode) override;
  bool UpdateOutput(cKIVService*, qint32) override { return true; }
  bool FinishOutput(cKIVService*, qint32) override { return true; }
  void SaveSettings(int ServiceNumber, int OutputNumber) override;
  bool ReadSettings(int ServiceNumber, int OutputNumber) override;
  qint32 Status() const override { return status_; }
  qint32 outputType() const override;
  QString GetShortTypeDescription() const override { return QStringLiteral("OlvaneKIV"); }
  QString GetStatusString(qint32& StatusColor) const override;
  QString GetInformationString() const override;
  void ControllerConnected(cKIVService*) override {}
  void ControllerDisconnected(cKIVService*) override {}

  // ---- iKIVRelayOutput ----
  // Remembers the line when it says what is on air (items list, current, next or coming-soon
  // item, presenter, show) and sends it, after its path line when `path` is given, unchanged, to
  // the other copy, whatever state the link is in (the client drops it while not connected).
  void SendMessageToNetwork(const QString& message, const QString& path = QString()) override;
  void ReportLoop() override;
  bool HoldsControl() const override;
  QString RelayAddress() const override { return KIVAddress; }
  qint16 RelayPort() const override { return KIVPort; }

  // The status of a relay whose lines came back to its own service (shown as "Relay loop" in
  // red until control is granted again or the relay is restarted).
  static constexpr qint32 kStatusLoop = 13;

  // The name the relay logs on with at the other copy.
  QString ClientName() const;
  // The TCP port it connects to: 6900 + KIVPort (or the test's port).
  quint16 TcpPort() const;
  // The registry key of the output's values (RegBaseType below the current tree).
  QString RegistryKey(int ServiceNumber, int OutputNumber) const;

  // The lines that control granted sends again (empty until one of the kind was passed on).
  QString LastItemsMessage() const { return lastOf(LineKind::Items); }
  QString LastPresenterMessage() const { return lastOf(LineKind::Presenter); }
  QString LastShowMessage() const { return lastOf(LineKind::Show); }
  // Every remembered line, in the order control granted sends them.
  QStringList CatchUpLines() const;

  // The network client (none only after release); tests shorten its retry interval.
  uNetControlClient* NetControlClient() const { return client_; }
  // Tests: a port to connect to instead of 6900 + KIVPort (a server of the test's own).
  void overrideTcpPort(quint16 port) { tcpPortOverride_ = port; }

 private:
  struct Remembered {
    LineKind kind;
    QString line, path;
  };
  void grantReceived();
  void remember(LineKind kind, const QString& line, const QString& path);
  QString lastOf(LineKind kind) const;
  std::vector<Remembered> catchUp() const;

  std::unique_ptr<frmControlHolder> holder_;  // this output's own controls
  uNetControlClient* client_ = nullptr;       // the holder's network client
  std::unique_ptr<QObject> receiver_;         // the client's events reach this output through it
  qint16 ownOutputNumber_ = 1;
  qint32 status_ = 0;
  // The last line of each kind that says what is on air, in the order they came.
  std::vector<Remembered> remembered_;
  bool loop_ = false;  // a line it passed on came back
  std::optional<quint16> tcpPortOverride_;
};

}  // namespace kestrune
