/*
 * Records the calls an output receives as text in a journal that the test owns. The recording
 * overrides build a call text and hand it to record, which runs the test's hook and then appends
 * the entry. recordSignals writes to the same list, so output calls and service signals can be
 * compared in one sequence. The journal is held by plain pointer and must outlive both the outputs
 * and the service connected to it.
 */
#include "FakeOutput.h"

#include "service/ServiceOutputs.h"

namespace kestrune::test {

FakeOutput::FakeOutput(Journal* journal, qint32 type, QString label)
    : journal_(journal), type_(type), label_(std::move(label)) {}

// Marks the moment the last shared owner lets go. It bypasses record, so onCall does not run for
// it.
FakeOutput::~FakeOutput() {
  if (journal_) journal_->append(label_ + QStringLiteral(".destroyed"));
}

// The hook runs first, so entries it causes come before this one, and if it throws, this call
// leaves no entry. Label "A" with call "Stop" gives "A.Stop".
void FakeOutput::record(const QString& call) {
  if (onCall) onCall(call);
  journal_->append(label_ + QLatin1Char('.') + call);
}

bool FakeOutput::StartOutput(iKIVOutputCallback*) {
  // Counted before record, so a start still counts when onCall throws.
  ++starts;
  record(QStringLiteral("Start"));
  return true;
}

bool FakeOutput::StopOutput() {
  ++stops;
  record(QStringLiteral("Stop"));
  return true;
}

bool FakeOutput::PrepareOutput(cKIVService*, qint32 mode) {
  record(QStringLiteral("Prepare(%1)").arg(mode));
  return true;
}

bool FakeOutput::UpdateOutput(cKIVService*, qint32 mode) {
  record(QStringLiteral("Update(%1)").arg(mode));
  return true;
}

bool FakeOutput::FinishOutput(cKIVService*, qint32 mode) {
  record(QStringLiteral("Finish(%1)").arg(mode));
  return true;
}

QString FakeOutput::GetStatusString(qint32& StatusColor) const {
  StatusColor = statuscolour::White;
  return standardStatusText(status);
}

void FakeOutput::ControllerConnected(cKIVService*) { record(QStringLiteral("ControllerConnected")); }
void FakeOutput::ControllerDisconnected(cKIVService*) { record(QStringLiteral("ControllerDisconnected")); }

bool FakeOutput::SendHTTPRequest(const QString& text) {
  // replace changes its string in place, hence the copy. The visible mark keeps an entry on one
  // line: "a\r\nb" becomes "a<CRLF>b".
  record(QStringLiteral("SendHTTPRequest(%1)")
             .arg(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"))));
  return true;
}

bool FakeOutput::SendString(cKIVService*, const QString& text) {
  record(QStringLiteral("SendString(%1)").arg(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"))));
  return true;
}

void FakeOutput::TravelActivateFlag(cKIVService*) { record(QStringLiteral("TravelActivate")); }
void FakeOutput::TravelClearFlag(cKIVService*) { record(QStringLiteral("TravelClear")); }

std::shared_ptr<FakeOutput> makeOutput(Journal* journal, qint32 type, const QString& label) {
  return std::make_shared<FakeOutput>(journal, type, label);
}

int addToService(cKIVService& s, qint32 type, iKIVOutputPtr o) { return addServiceOutput(s, type, std::move(o)); }

void recordSignals(cKIVService& s, Journal* j) {
  auto pair = [](const char* name, qint32 t, int n) {
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(t).arg(n);
  };
  // Direct connections run inside the emit, so an entry lands exactly between the output calls
  // around it. Using the service as context ends the connections with it.
  QObject::connect(
      &s, &cKIVService::ServiceOpened, &s, [j] { j->append(QStringLiteral("ServiceOpened")); }, Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::ServiceClosed, &s, [j] { j->append(QStringLiteral("ServiceClosed")); }, Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::OutputUpdateStarting, &s, [=](qint32 t, int n) { j->append(pair("Starting", t, n)); },
      Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::OutputUpdateUpdating, &s, [=](qint32 t, int n) { j->append(pair("Updating", t, n)); },
      Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::OutputUpdateUpdated, &s, [=](qint32 t, int n) { j->append(pair("Updated", t, n)); },
      Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::OutputUpdateFinished, &s, [=](qint32 t, int n) { j->append(pair("Finished", t, n)); },
      Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::UpdateStarted, &s, [j] { j->append(QStringLiteral("UpdateStarted")); }, Qt::DirectConnection);
  QObject::connect(
      &s, &cKIVService::UpdateFinished, &s, [j] { j->append(QStringLiteral("UpdateFinished")); }, Qt::DirectConnection);
}

}  // namespace kestrune::test
