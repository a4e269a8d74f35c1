// The service window's life: load, opening and closing its service, unload.
#include "console/ServiceConsole.h"

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "console/ServiceView.h"
#include "console/ServiceWindowHost.h"
#include "platform/Clock.h"
#include "platform/ProgramIdentity.h"
#include "service/ServiceGlobals.h"

namespace kestrune {

namespace {
const QString kNoController = QStringLiteral("No controller connected");
const QString kDisabledNotice = QStringLiteral(
    "This Service has not been enabled\n(To enable it, click the Settings button in the top right corner)");
}  // namespace

ServiceConsole::BusyScope::BusyScope(ServiceConsole* console) : console_(console) { ++console->busyDepth_; }

// Scopes can nest: with two open, the inner one takes the depth from 2 to 1 and returns, and the
// outer one reaches 0 and releases the waiting objects.
ServiceConsole::BusyScope::~BusyScope() {
  if (!console_ || --console_->busyDepth_ > 0) return;
  // The last member on the stack has returned: what waited for that may go now.
  auto waiting = std::move(console_->releaseWhenIdle_);
  // A moved-from container has no promised content, so it is emptied explicitly before new objects
  // are queued in it.
  console_->releaseWhenIdle_.clear();
  for (const QPointer<QObject>& object : waiting) {
    // The pointer is null when the object was destroyed while it waited. deleteLater leaves the
    // deletion to the event loop, so code still running on the stack can finish first.
    if (object) object->deleteLater();
  }
}

// The timers get their intervals and handlers here but do not run yet; ServiceOpened starts the
// update and display timers. The server is connected here because it exists from construction on,
// while the service is created and connected in Form_Load.
ServiceConsole::ServiceConsole(iServiceView* view, const ConsoleOptions& options, QObject* parent)
    : QObject(parent), view_(view), options_(options), server_(std::make_unique<uNetControlServer>()) {
  tmrUpdateOutputs_.setInterval(options_.firstUpdateMs);
  tmrUpdateOutputsDisplay_.setInterval(options_.displayMs);
  tmrCheckInfoFile_.setInterval(options_.filePollMs);
  connect(&tmrUpdateOutputs_, &QTimer::timeout, this, &ServiceConsole::tmrUpdateOutputs_Timer);
  connect(&tmrUpdateOutputsDisplay_, &QTimer::timeout, this, &ServiceConsole::tmrUpdateOutputsDisplay_Timer);
  connect(&tmrCheckInfoFile_, &QTimer::timeout, this, &ServiceConsole::tmrCheckInfoFile_Timer);
  connectServer();
}

ServiceConsole::~ServiceConsole() {
  // Nothing the service or the server raises from here on reaches a half-destroyed console.
  if (service_) QObject::disconnect(service_.get(), nullptr, this, nullptr);
  QObject::disconnect(server_.get(), nullptr, this, nullptr);
  // A window destroyed without its unload (the program ending early) still stops everything.
  if (!bUnloaded) {
    // With the signals cut above, closing the service no longer reaches ServiceClosed, so the
    // timers and the control server are stopped directly.
    bUnloaded = true;
    stopTimers();
    stopControlServer();
    if (service_) service_->LoadService(0);
  }
  service_.reset();
  server_.reset();
}

// The service number must be set before this runs, since LoadSettings opens nothing for number 0.
// The service is connected before LoadSettings so that the signals raised while it opens find
// their handlers.
void ServiceConsole::Form_Load() {
  WriteDebugLine(QStringLiteral("Loading Service Window %1").arg(ServiceNumber), -1);
  server_->setApplicationObject(ProgramIdentity::current());
  setPanel(QStringLiteral("netcontrol"), kNoController);
  service_ = std::make_unique<cKIVService>();
  connectService();
  WriteDebugLine(QStringLiteral("Positioned and Set default text formats"), -1);
  LoadSettings();
  WriteDebugLine(QStringLiteral("Service %1 load complete").arg(ServiceNumber), -1);
}

void ServiceConsole::connectService() {
  cKIVService* s = service_.get();
  connect(s, &cKIVService::ServiceOpened, this, &ServiceConsole::ServiceOpened);
  connect(s, &cKIVService::ServiceClosed, this, &ServiceConsole::ServiceClosed);
  connect(s, &cKIVService::UpdateFinished, this, &ServiceConsole::ServiceUpdateFinished);
  connect(s, &cKIVService::WorkFinished, this, &ServiceConsole::ServiceWorkEnded);
  connect(s, &cKIVService::OutputUpdateStarting, this, &ServiceConsole::OutputUpdateStarting);
  connect(s, &cKIVService::OutputUpdateUpdating, this, &ServiceConsole::OutputUpdateUpdating);
  connect(s, &cKIVService::OutputUpdateUpdated, this, &ServiceConsole::OutputUpdateUpdated);
  connect(s, &cKIVService::OutputUpdateFinished, this, &ServiceConsole::OutputUpdateFinished);
}

void ServiceConsole::connectServer() {
  uNetControlServer* s = server_.get();
  connect(s, &uNetControlServer::ControllerLoggedOn, this, &ServiceConsole::ControllerLoggedOn);
  connect(s, &uNetControlServer::ControllerLoggedOff, this, &ServiceConsole::ControllerLoggedOff);
  connect(s, &uNetControlServer::MessageFromController, this, &ServiceConsole::MessageFromController);
  // The signal passes its text by reference and the handler fills it in before the emit returns.
  // This needs a direct call, so the server and the console have to live on the same thread.
  connect(s, &uNetControlServer::HelpRequested, this, [this](QString& text) { text = GetHelpMessage(); });
  connect(s, &uNetControlServer::StatusRequested, this, [this](QString& text) { text = GetStatusMessage(); });
  connect(s, &uNetControlServer::ServiceNameRequested, this,
          [this](QString& name) { name = service_ ? service_->ServiceName : QString(); });
}

// Also serves to reload: an open service is closed first and then opened again from the registry.
// True means that a service name was found and the service was told to open, not that its outputs
// work.
bool ServiceConsole::LoadSettings() {
  // Number 0 is the value that tells LoadService to close, so it cannot stand for a service to
  // open.
  if (ServiceNumber == 0 || !service_) return false;
  // Closing and opening run handlers inside this call. Objects handed to releaseWhenIdle in the
  // meantime wait until it has returned.
  BusyScope busy(this);
  // Closing stops and releases every output; opening starts them again with the stored settings.
  service_->LoadService(0);
  WriteDebugLine(QStringLiteral("Closed ComPorts OK"), -1);
  // The stored name doubles as the mark of an enabled service: a missing value reads as the empty
  // default and leads to the disabled notice below.
  const QString name = RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, ServiceRegistryKey(ServiceNumber),
                                                 QStringLiteral("ServiceName"), QString());
  if (!name.isEmpty()) {
    if (view_) view_->showServiceEnabled();
    service_->LoadService(ServiceNumber);
    if (view_ && service_) view_->setStationName(service_->ServiceName + QLatin1Char(' '));
    return true;
  }
  if (view_) {
    view_->showServiceDisabled(kDisabledNotice);
    view_->setStationName(QString());
  }
  return false;
}

bool ServiceConsole::SaveSettings() {
  if (service_) service_->StoreServiceInformation();
  return true;
}

void ServiceConsole::Form_Activate() {
  // The host gets a plain pointer while this console keeps the ownership; before Form_Load the
  // pointer is null.
  if (ServiceWindowHost* host = serviceWindowHost()) host->setLastSelectedService(service_.get());
}

void ServiceConsole::Form_Unload() {
  if (bUnloaded) return;
  // Set before anything is closed, so that a repeated unload returns at once, ServiceOpened starts
  // nothing more and the destructor skips its own shutdown.
  bUnloaded = true;
  BusyScope busy(this);
  stopControlServer();
  // Closing the service raises ServiceClosed, which stops the timers; an update that is running
  // stops after the output type it is on and then finds the window unloaded.
  if (service_) service_->LoadService(0);
  // Repeats the stop for the case that there is no service to raise ServiceClosed; stopping an
  // idle timer does nothing.
  stopTimers();
}

// Runs at each opening, including the one inside LoadSettings. The outputs are started before the
// view is asked to list them, and the timers come last, when the marks they start from are set.
void ServiceConsole::ServiceOpened() {
  if (bUnloaded) return;
  StartOutputs();
  if (view_) {
    view_->UpdateOutputList();
    view_->UpdateItemsList();
    view_->selectCurrentItemRow();
  }
  StartInformationSource();
  // Nothing is new yet: the first ticks update periodically only.
  LastInformationUpdate = Clock::monotonicMs();
  // This mark is a change count, unlike the clock reading above. If the count stands at 7 now, 7
  // is noted as already dealt with.
  LastOutputUpdate = informationChanges_;
  startUpdateTimer();
  tmrUpdateOutputsDisplay_.start();
}

// Also reached when LoadSettings closes a service in order to open it again, so whatever is
// stopped here has to be started anew by the next opening.
void ServiceConsole::ServiceClosed() {
  stopControlServer();
  tmrUpdateOutputsDisplay_.stop();
  tmrUpdateOutputs_.stop();
  // The file is the source of an open service only; the next opening starts the poll again.
  tmrCheckInfoFile_.stop();
}

void ServiceConsole::ServiceUpdateFinished() {
  if (ServiceWindowHost* host = serviceWindowHost()) host->ServiceFinished();
}

void ServiceConsole::stopControlServer() {
  // Listening ends first, so that no new controller can connect while the existing connections are
  // being closed.
  server_->StopListening();
  server_->CloseConnections();
}

// Needed besides ServiceClosed for the paths on which that handler may not run, such as the
// destructor after its disconnects.
void ServiceConsole::stopTimers() {
  tmrUpdateOutputs_.stop();
  tmrUpdateOutputsDisplay_.stop();
  tmrCheckInfoFile_.stop();
}

void ServiceConsole::setPanel(const QString& key, const QString& text) {
  if (view_) view_->setPanelText(key, text);
}

// Takes over the deletion of the object: the caller must not delete or use it afterwards. With no
// BusyScope open it goes to the event loop at once, otherwise when the outermost scope ends.
void ServiceConsole::releaseWhenIdle(QObject* object) {
  if (!object) return;
  if (busyDepth_ == 0) {
    object->deleteLater();
    return;
  }
  releaseWhenIdle_.emplace_back(object);
}

}  // namespace kestrune
