// The engine stays whole whatever its outputs and its listener do in the middle of an update.
#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "FakeOutput.h"
#include "platform/EventWait.h"
#include "platform/UserInterface.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

struct Faults : ::testing::Test {
  Journal journal;
  ScopedScriptedUserInterface ui;
  std::unique_ptr<TestService> service = std::make_unique<TestService>();

  Faults() { recordSignals(*service, &journal); }

  std::shared_ptr<FakeOutput> add(qint32 type, const QString& label) {
    auto o = makeOutput(&journal, type, label);
    addToService(*service, type, o);
    return o;
  }
  int count(const QString& text) const { return journal.filter(text).size(); }
  // Journal lines that come after the first line equal to `marker`.
  QStringList after(const QString& marker) const { return journal.mid(journal.indexOf(marker) + 1); }
};

}  // namespace

TEST_F(Faults, WorkAskedForDuringAnUpdateRunsAfterItWithTheStrongestMode) {
  auto http = add(outputtype::HTTP, "http");
  add(outputtype::Encoder, "enc");
  add(outputtype::Serial, "serial");
  service->NumberUpdatesOnServer = 25;
  bool asked = false;
  // While the HTTP output waits with the message loop running, controller lines arrive.
  http->onCall = [&](const QString& call) {
    if (asked || call != QLatin1String("Update(1)")) return;
    asked = true;
    QTimer::singleShot(0, [&] {
      service->UpdateOutputs(updatemode::Periodic);
      service->CurrentItemNearEnd();
      service->UpdateOutputs(updatemode::Forced);
      service->UpdateOutputs(updatemode::NewInformation);
      service->CurrentItemNearEnd();
    });
    pumpEvents(20);
    journal.append(QStringLiteral("http.waited"));
  };
  service->UpdateOutputs(updatemode::NewInformation);

  // Nothing started inside the running update: between its first UpdateStarted and its last
  // UpdateFinished (type 14) there is exactly one update.
  const int firstDone = journal.indexOf("Finished(14,1)");
  ASSERT_GT(firstDone, 0);
  EXPECT_EQ(journal.mid(0, firstDone).filter("UpdateStarted").size(), 3) << journal.join('\n').toStdString();
  EXPECT_EQ(journal.mid(0, firstDone).filter("SendString").size(), 0);
  // Then one update with the strongest mode asked for (2), then one near-end send.
  const QStringList rest = journal.mid(firstDone + 1);
  EXPECT_EQ(rest.filter(".Update(").size(), 3);
  EXPECT_EQ(rest.filter(".Update(2)").size(), 3);
  EXPECT_EQ(rest.filter("SendHTTPRequest").size(), 1);
  EXPECT_EQ(rest.filter("SendString").size(), 1);
  EXPECT_LT(rest.indexOf("serial.Update(2)"), rest.indexOf("serial.SendString(SAE<CRLF>)"));
  EXPECT_EQ(service->LastUpdateOnServerIndex, 2) << "two updates ran";
  EXPECT_FALSE(service->Updating);
}

TEST_F(Faults, AnExceptionFromAnOutputIsReportedSilentlyAndTheUpdateGoesOn) {
  auto bad = add(outputtype::HTTP, "bad");
  add(outputtype::HTTP, "good");
  add(outputtype::FileFTP, "file");
  bad->onCall = [](const QString& call) {
    if (call.startsWith(QLatin1String("Prepare"))) throw 42;
    if (call.startsWith(QLatin1String("Update"))) throw std::runtime_error("socket gone");
  };
  service->UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(count("bad.Finish(2)"), 1) << "every output gets all three calls";
  for (const char* call : {"good.Prepare(2)", "good.Update(2)", "good.Finish(2)", "file.Update(2)"})
    EXPECT_EQ(count(call), 1) << call;
  EXPECT_EQ(count("UpdateStarted"), 2);
  EXPECT_EQ(count("UpdateFinished"), 2);
  EXPECT_EQ(count("Updated(14,1)"), 1);
  EXPECT_FALSE(service->Updating);
  EXPECT_TRUE(ui->messages.empty()) << "reported silently";

  // The service is not left busy: the next update runs.
  journal.clear();
  service->UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(count("good.Update(2)"), 1);
}

TEST_F(Faults, ServiceClosedFromItsOwnEventStopsAfterTheCurrentType) {
  auto dab1 = add(outputtype::DAB, "dab1");
  add(outputtype::DAB, "dab2");
  add(outputtype::HTTP, "http");
  dab1.reset();  // held only by the service from now on
  QObject::connect(service.get(), &cKIVService::OutputUpdateUpdating, service.get(), [&](qint32, int n) {
    if (n == 1) service->ClearService();
  });
  service->UpdateOutputs(updatemode::Forced);

  EXPECT_EQ(count("ServiceClosed"), 1);
  EXPECT_EQ(count("dab1.Update"), 0) << "a stopped output is not updated";
  EXPECT_EQ(count(".Finish("), 0);
  EXPECT_EQ(journal.filter("http."), QStringList({"http.Stop", "http.destroyed"})) << "later types are not visited";
  EXPECT_EQ(count("UpdateStarted"), 1);
  EXPECT_EQ(count("UpdateFinished"), 1) << "the type that was running still ends";
  const QStringList late = after("dab1.destroyed");
  EXPECT_TRUE(late.filter("dab1.").isEmpty()) << "no call after the output was released";
  EXPECT_FALSE(service->Updating);
  EXPECT_EQ(service->TotalNumberOutputs(), 0);
}

TEST_F(Faults, RequestsPendingWhenTheServiceClosesAreDropped) {
  auto http = add(outputtype::HTTP, "http");
  http->onCall = [&](const QString& call) {
    if (call != QLatin1String("Update(1)")) return;
    service->UpdateOutputs(updatemode::Forced);  // remembered ...
    service->ClearService();                     // ... and dropped with the service
  };
  service->UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(count("Update(2)"), 0);
  EXPECT_EQ(count("UpdateStarted"), 1);
  EXPECT_EQ(count("UpdateFinished"), 1);
}

TEST_F(Faults, ServiceDestroyedFromItsOwnEventDoesNotCrash) {
  add(outputtype::DAB, "dab");
  add(outputtype::HTTP, "http");
  QObject::connect(service.get(), &cKIVService::OutputUpdateUpdating, service.get(),
                   [&](qint32, int) { service.reset(); });
  TestService* raw = service.get();
  raw->UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(service, nullptr);
  EXPECT_EQ(count("dab.Update"), 0);
  EXPECT_EQ(count("http.Prepare"), 0);
  EXPECT_EQ(count("ServiceClosed"), 1);
}
