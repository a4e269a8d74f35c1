#include "outputs/dab/cDABOutput.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "common/DebugLog.h"
#include "common/GeneralTools.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "outputs/shared/AlternateStrings.h"
#include "outputs/shared/DailyLog.h"
#include "outputs/shared/frmControlHolder.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

const QString cDABOutput::kDefaultTemplate = QStringLiteral(
    "[(<KIV_NOW_ITEMTYPE>=Song)<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>...<KIV_NOW_NOTES>]"
    "[(<KIV_NOW_ITEMTYPE>!=Song)<KIV_NOW_ITEMTITLE>][(<KIV_COMING_ARTISTNAMES>!=)(Coming soon, "
    "<KIV_COMING_ARTISTNAMES>)]");

namespace {

void trace(const QString& text, int action = indent::None, int level = 5) { WriteDebugLine(text, level, action); }

}  // namespace

cDABOutput::cDABOutput() : holder_(std::make_unique<frmControlHolder>()), receiver_(std::make_unique<QObject>()) {
  kestrune::DABClient* client = holder_->DABClient();
  QObject* r = receiver_.get();
  for (auto signal : {&DABClient::ConnectFailure, &DABClient::Closed, &DABClient::SetDLSSuccess,
                      &DABClient::SetDLSFailure, &DABClient::ClearDLSSuccess, &DABClient::ClearDLSFailure})
    QObject::connect(client, signal, r, [this] { clientEvent(false); });
  QObject::connect(client, &DABClient::Connected, r, [this] { clientEvent(true); });
  QObject::connect(client, &DABClient::LoginSuccess, r, [this] {
    logonRefused_ = false;
    const std::shared_ptr<bool> alive = alive_;
    clientEvent(false);
    // Back on after the link was down: what is on air now goes out, not the text the client
    // last sent before the outage. An update under way sends its own text next.
    if (*alive && !preparing_ && !onAir_.sent && !onAir_.text.isEmpty()) {
      trace(QStringLiteral("Logged on again: sending the text on air"));
      ++eventDepth_;
      sendText(onAir_.loggingPath, onAir_.text);
      if (*alive) --eventDepth_;
    }
  });
  QObject::connect(client, &DABClient::LoginFailure, r, [this] {
    loginFailed();
    clientEvent(false);
  });
  refresh_ = new QTimer(r);
  QObject::connect(refresh_, &QTimer::timeout, r, [this] { refreshTick(); });
  QObject::connect(holder_->Muxgate(), &Muxgate::SetDLS, r,
                   [this](const QString&, const QString& DLSText) { receivedText_ = DLSText; });
}

cDABOutput::~cDABOutput() {
  *alive_ = false;
  callback_.reset();
  receiver_.reset();  // no event of the controls reaches this object any more
  kestrune::DABClient* client = holder_->DABClient();
  if (client->State() != DABClosed) client->CloseConnection();
  holder_->Muxgate()->EndListen();
  holder_->Muxgate()->TerminateConnections();
  // Released from inside one of its controls' own events: the control is still at work, so the
  // holder goes once that event has returned.
  if (eventDepth_ > 0)
    holder_.release()->deleteLater();
  else
    holder_.reset();
}

kestrune::DABClient* cDABOutput::Client() const { return holder_->DABClient(); }

kestrune::Muxgate* cDABOutput::ListeningServer() const { return holder_->Muxgate(); }

// ---- Events of the client ----

void cDABOutput::clientEvent(bool connected) {
  const std::shared_ptr<bool> alive = alive_;
  ++eventDepth_;
  reportStatus();
  // Whenever the link comes up (at start, in PrepareOutput or after a drop) the logon follows.
  if (*alive && connected) LoginToMuxgate();
  if (*alive) --eventDepth_;
}

void cDABOutput::reportStatus() { callback_.UpdateStatusDisplay(this); }

void cDABOutput::loginFailed() {
  const QString where = ServerName + QLatin1Char(':') + QString::number(ServerPort);
  // A logon still waiting was not answered in time (or the link ended first); any other failure
  // is the server's refusal, which stays on show until a logon succeeds.
  if (Client()->State() == DABLoggingOn) {
    trace(QStringLiteral("DAB server ") + where + QStringLiteral(" did not answer the logon of service ") +
          ServiceName);
    return;
  }
  logonRefused_ = true;
  trace(QStringLiteral("DAB server ") + where + QStringLiteral(" refused the logon of service ") + ServiceName +
        QStringLiteral(" (wrong service name or password, or the service is taken)"));
}

void cDABOutput::refreshTick() {
  // The link of a server that went away, or that refused the logon, is taken up again here, at
  // the pace of the text refresh, so the text is back on air soon after the server returns or
  // the logon is put right there, not only with the next item.
  if (Client()->State() != DABClosed || ServerName.isEmpty()) return;
  const QString where = ServerName + QLatin1Char(':') + QString::number(ServerPort);
  trace(logonRefused_ ? QStringLiteral("DAB server ") + where + QStringLiteral(" refused the last logon, trying again")
                      : QStringLiteral("DAB link to ") + where + QStringLiteral(" is down, connecting again"));
  ConnectToMuxgate();
}
// ---- Link steps ----

bool cDABOutput::ConnectToMuxgate() {
  trace(QStringLiteral("Started DAB.ConnectToMuxgate"), indent::In);
  const bool connected = Client()->Connect(ServerName, ServerPort) == DABRSuccess;
  trace(connected ? QStringLiteral("Connected OK") : QStringLiteral("Failed to Connect"));
  trace(QStringLiteral("Finished DAB.ConnectToMuxgate"), indent::Out);
  return connected;
}

void cDABOutput::LoginToMuxgate() {
  trace(QStringLiteral("Started DAB.LoginToMuxgate"), indent::In);
  if (Client()->State() < DABConnected) {
    trace(QStringLiteral("Exit as not connected"), indent::Out);
    return;
  }
  Client()->ServiceLogin(ServiceName, ServicePassword);
  trace(QStringLiteral("Finised DAB.LoginToMuxgate"), indent::Out);
}

cDABOutput::Waited cDABOutput::waitForState(bool (*condition)(DABStatus), int limitMs) {
  const std::shared_ptr<bool> alive = alive_;
  QPointer<kestrune::DABClient> client = Client();
  const WaitResult result =
      waitUntil([&] { return *alive && client && condition(client->State()); }, limitMs, receiver_.get());
  if (!*alive || !client || result == WaitResult::GuardDestroyed) return Waited::Gone;
  // The program is closing: the steps that follow wait no more (their waits end at once), so the
  // update goes on as after a time-out.
  return result == WaitResult::Done ? Waited::Done : Waited::TimedOut;
}

bool cDABOutput::StartOutput(iKIVOutputCallback* Callback) {
  trace(QStringLiteral("Started DAB.StartOutput"), indent::In);
  callback_.reset(Callback);
  kestrune::DABClient* client = Client();
  const QString bound = client->ServerAddress();
  if (!bound.isEmpty() && bound != ServerName) {
    trace(QStringLiteral("Closing existing connection to ") + bound);
    client->CloseConnection();
    // A client that is still connecting refuses to close; it closes when its time-out passes.
    const int limitMs = (client->TimeOut() + 1) * client->timeUnitMs();
    if (waitForState([](DABStatus s) { return s == DABClosed; }, limitMs) == Waited::Gone) {
      trace(QStringLiteral("Exit as no Control Object"), indent::Out);
      return false;
    }
  }
  bool result = true;
  if (client->ServerAddress() != ServerName) {
    result = ConnectToMuxgate();
  } else {
    trace(QStringLiteral("Already Connected"));
  }
  if (!ListenServiceName.isEmpty() && ListenServerPort >= 1) startListening();
  refresh_->start(client->MsgPollInterval() * client->timeUnitMs());
  trace(QStringLiteral("Finished DAB.StartOutput"), indent::Out);
  return result;
}

void cDABOutput::stopListening() {
  kestrune::Muxgate* server = ListeningServer();
  server->EndListen();
  server->TerminateConnections();
  while (server->ServiceCount() > 0) {
    if (!server->RemoveService(server->ServiceName(1))) break;
  }
}

void cDABOutput::startListening() {
  kestrune::Muxgate* server = ListeningServer();
  trace(QStringLiteral("Closing any Existing Listening connections"));
  server->EndListen();
  trace(QStringLiteral("Terminating any Existing Listening connections"));
  server->TerminateConnections();
  trace(QStringLiteral("Removing any existing services"));
  while (server->ServiceCount() > 0) {
    if (!server->RemoveService(server->ServiceName(1))) break;
  }
  server->setListenPort(listenPortOverride_.value_or(ListenServerPort));
  server->AddService(ListenServiceName, ListenServicePassword, QString());
  // A port that is taken costs only the listening service: the output and the service's other
  // outputs start as usual.
  if (!server->Listen())
    trace(QStringLiteral("Unable to listen on port ") + QString::number(server->ListenPort()) + QStringLiteral(": ") +
          server->ListenError());
}

bool cDABOutput::StopOutput() {
  trace(QStringLiteral("Started DAB.StopOutput"), indent::In);
  // Forgotten first: the window that stops its outputs may be closing, and the close below
  // raises an event of its own.
  callback_.reset();
  refresh_->stop();
  kestrune::DABClient* client = Client();
  if (client->State() != DABClosed) {
    trace(QStringLiteral("Closing Connection to ") + client->ServerAddress());
    client->CloseConnection();
  }
  stopListening();
  trace(QStringLiteral("Finished DAB.StopOutput"), indent::Out);
  return true;
}

bool cDABOutput::PrepareOutput(cKIVService*, qint32) {
  trace(QStringLiteral("Started DAB.PrepareOutput"), indent::In);
  auto gone = [] {
    trace(QStringLiteral("Exit as no Control Object"), indent::Out);
    return false;
  };
  if (!holder_ || !Client()) return gone();
  const std::shared_ptr<bool> alive = alive_;
  preparing_ = true;
  struct Done {
    std::shared_ptr<bool> alive;
    bool& flag;
    ~Done() {
      if (*alive) flag = false;
    }
  } done{alive, preparing_};
  // Each phase reads the state afresh, so one call can pass through several of them. A wait ends
  // as soon as its step has failed (a refused connection, a refused logon, a dropped link): a
  // server that is down costs an update nothing but the attempt.
  const auto connectedOrFailed = [](DABStatus s) { return s >= DABConnected || s == DABClosed; };
  const auto loggedOnOrFailed = [](DABStatus s) { return s >= DABLoggedOn || s <= DABConnected; };
  if (Client()->State() == DABClosing) {
    trace(QStringLiteral("Connection is closing"));
    if (waitForState([](DABStatus s) { return s == DABClosed; }, phaseWaitMs_) == Waited::Gone) return gone();
  }
  if (Client()->State() == DABClosed) {
    trace(QStringLiteral("Connection is closed"));
    ConnectToMuxgate();
  }
  if (Client()->State() == DABConnecting) {
    trace(QStringLiteral("Connection is connecting"));
    if (waitForState(connectedOrFailed, phaseWaitMs_) == Waited::Gone) return gone();
  }
  if (Client()->State() == DABConnected) {
    trace(QStringLiteral("Connection is connected"));
    LoginToMuxgate();
    if (waitForState(loggedOnOrFailed, phaseWaitMs_) == Waited::Gone) return gone();
  }
  if (Client()->State() == DABLoggingOn) {
    trace(QStringLiteral("Connection is logging on"));
    if (waitForState(loggedOnOrFailed, phaseWaitMs_) == Waited::Gone) return gone();
  }
  if (Client()->State() == DABLoggedOn) trace(QStringLiteral("Connection is logged on"));
  trace(QStringLiteral("Finished DAB.PrepareOutput"), indent::Out);
  return false;
}

bool cDABOutput::UpdateOutput(cKIVService* ParentService, qint32) {
  trace(QStringLiteral("Started DAB.UpdateOutput"), indent::In);
  const bool loggedOn = Client()->State() == DABLoggedOn;
  if (!loggedOn && !ParentService) {
    trace(QStringLiteral("Exit as not logged on"), indent::Out);
    return false;
  }
  if (!ParentService) {
    trace(QStringLiteral("Exit as no strings to choose from"), indent::Out);
    return false;
  }
  QStringList extraFiles;
  QString mainText = RenderFormatText(simpleTextFormat_, *ParentService, QString(), extraFiles, rendermode::Plain);
  mainText.remove(QLatin1Char('\r'));
  mainText.remove(QLatin1Char('\n'));
  const std::optional<QString> chosen = ChooseCandidateText(mainText, AlternateStrings, AlternateStringsWhenEmpty,
                                                            simpleTextFormat_, *ParentService, extraFiles);
  if (!chosen) {
    trace(QStringLiteral("Exit as no strings to choose from"), indent::Out);
    return false;
  }
  if (!loggedOn) {
    // Kept as the text on air: the next logon sends it.
    if (!chosen->isEmpty()) onAir_ = OnAir{*chosen, ParentService->LoggingPath, false};
    trace(QStringLiteral("Exit as not logged on"), indent::Out);
    return false;
  }
  if (chosen->isEmpty()) {
    trace(QStringLiteral("Exit as nothing to send"), indent::Out);
    return false;
  }
  SendDLSText(ParentService, *chosen);
  trace(QStringLiteral("Finished DAB.UpdateOutput"), indent::Out);
  return false;
}

bool cDABOutput::FinishOutput(cKIVService*, qint32) {
  trace(QStringLiteral("Started DAB.FinishOutput"), indent::In);
  trace(QStringLiteral("Finished DAB.FinishOutput"), indent::Out);
  return false;
}

void cDABOutput::SendDLSText(cKIVService* ParentService, const QString& Text) {
  sendText(ParentService ? ParentService->LoggingPath : QString(), Text);
}

void cDABOutput::sendText(const QString& loggingPath, const QString& Text) {
  trace(QStringLiteral("Start cDABOutput:SendDLSText"), indent::In, 10);
  if (Client()->State() != DABLoggedOn) {
    // Nothing reaches the server: nothing is logged as sent. It is the text on air now, and the
    // next logon sends it.
    if (!Text.isEmpty()) onAir_ = OnAir{Text, loggingPath, false};
    trace(QStringLiteral("Exit as not logged on: the text goes out at the next logon"), indent::Out, 10);
    return;
  }
  onAir_ = OnAir{Text, loggingPath, true};
  // A DAB label holds bytes: the limit counts the bytes of the code page the link sends in.
  const QString text = LimitAndAppend(Text, MaxNumberChars, AppendCharsFormat, LengthUnit::CodePageBytes);
  if (!text.isEmpty()) {
    const QString printable = GeneralTools::MakePrintable(text);
    // No log without a log folder: an empty one would put the logs below the filesystem root.
    const QString folder =
        dailylog::LogFolder(loggingPath, QStringLiteral("DAB-") + ServerName + QLatin1Char('_') +
                                             QString::number(ServerPort) + QLatin1Char('_') + ServiceName);
    if (!folder.isEmpty()) {
      trace(QStringLiteral("Checking Log File Path ") + folder);
      dailylog::AppendToToday(folder, printable);
    }
    trace(QStringLiteral("Sending DLS '") + printable + QLatin1Char('\''));
    Client()->SetDLS(text);
    trace(QStringLiteral("Finished DLS send"));
  }
  trace(QStringLiteral("Finish cDABOutput:SendDLSText"), indent::Out, 10);
}

// ---- Status ----

qint32 cDABOutput::Status() const {
  if (!holder_ || !Client()) return outputstatus::Off;
  const DABStatus state = Client()->State();
  // A refused logon shows until a logon succeeds, except while a new attempt is under way.
  if (logonRefused_ && (state == DABClosed || state == DABClosing || state == DABConnected)) return outputstatus::Error;
  switch (state) {
    case DABConnecting:
      return outputstatus::Connecting;
    case DABConnected:
      return outputstatus::Connected;
    case DABLoggingOn:
      return outputstatus::LoggingOn;
    case DABLoggedOn:
      return outputstatus::OK;
    default:
      return outputstatus::Off;
  }
}

qint32 cDABOutput::outputType() const { return outputtype::DAB; }

QString cDABOutput::GetShortTypeDescription() const { return QStringLiteral("DAB"); }

QString cDABOutput::GetStatusString(qint32& StatusColor) const {
  const qint32 status = Status();
  switch (status) {
    case outputstatus::Off:
      StatusColor = statuscolour::Yellow;
      return QStringLiteral("Off");
    case outputstatus::Connecting:
    case outputstatus::Connected:
    case outputstatus::LoggingOn:
    case outputstatus::OK:
      StatusColor = statuscolour::White;
      return standardStatusText(status);
    case outputstatus::Error:
      StatusColor = statuscolour::Red;
      return QStringLiteral("Error");
    default:
      StatusColor = statuscolour::Red;
      return QStringLiteral("Unknown");
  }
}

QString cDABOutput::GetInformationString() const {
  if (ServerName.isEmpty()) return ServiceName;
  return ServiceName + QStringLiteral(" (") + ServerName + QLatin1Char(')');
}

// ---- Controller notices ----

void cDABOutput::ControllerConnected(cKIVService*) { receivedText_.clear(); }

void cDABOutput::ControllerDisconnected(cKIVService* ParentService) {
  if (!ListenServiceName.isEmpty() && !receivedText_.isEmpty()) SendDLSText(ParentService, receivedText_);
}

}  // namespace kestrune
