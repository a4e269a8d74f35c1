// The engine stays whole whatever its outputs and its listener do in the middle of an update.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "FakeOutput.h"
#include "common/DebugLog.h"
#include "platform/EventWait.h"
#include "platform/UserInterface.h"
#include "support/Patience.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The order of the members matters. They are destroyed from last to first, so the service and the
// outputs it holds go while the journal they write to still exists.
struct Faults : ::testing::Test {
  Journal journal;
  ScopedScriptedUserInterface ui;
  std::unique_ptr<TestService> service = std::make_unique<TestService>();

  Faults() { recordSignals(*service, &journal); }

  // The service and the caller share the output. A test that keeps the returned pointer keeps the
  // output alive after the service drops it; one that ignores it leaves the service as the only
  // holder.
  std::shared_ptr<FakeOutput> add(qint32 type, const QString& label) {
    auto o = makeOutput(&journal, type, label);
    addToService(*service, type, o);
    return o;
  }
  // Counts lines that contain the text, not equal lines, so "Update(2)" counts that call for every
  // output while "dab.Update" counts one output in any mode.
  int count(const QString& text) const { return journal.filter(text).size(); }
  // Journal lines that come after the first line equal to `marker`.
  QStringList after(const QString& marker) const { return journal.mid(journal.indexOf(marker) + 1); }
};

}  // namespace

// Requests made during a running update are merged rather than queued one by one: five calls
// arrive here and lead to one further update and one near-end send.
TEST_F(Faults, WorkAskedForDuringAnUpdateRunsAfterItWithTheStrongestMode) {
  auto http = add(outputtype::HTTP, "http");
  add(outputtype::Encoder, "enc");
  add(outputtype::Serial, "serial");
  service->NumberUpdatesOnServer = 25;
  bool asked = false;
  // While the HTTP output waits with the message loop running, controller lines arrive.
  http->onCall = [&](const QString& call) {
    // The second update calls Update(2) on the same output, and the flag and the exact text keep
    // this hook from asking again.
    if (asked || call != QLatin1String("Update(1)")) return;
    asked = true;
    bool arrived = false;
    // The timer fires only once the event loop turns, which happens inside eventually() below, so
    // these calls enter the service while its own Update call is still on the stack.
    QTimer::singleShot(0, [&] {
      service->UpdateOutputs(updatemode::Periodic);
      service->CurrentItemNearEnd();
      service->UpdateOutputs(updatemode::Forced);
      service->UpdateOutputs(updatemode::NewInformation);
      service->CurrentItemNearEnd();
      arrived = true;
    });
    EXPECT_TRUE(test::eventually("the lines to arrive during the wait", [&] { return arrived; }));
    journal.append(QStringLiteral("http.waited"));
  };
  service->UpdateOutputs(updatemode::NewInformation);

  // Nothing started inside the running update: between its first UpdateStarted and its last
  // UpdateFinished (type 14) there is exactly one update.
  const int firstDone = journal.indexOf("Finished(14,1)");
  // indexOf gives -1 when the line is missing, and the slices below would then prove nothing.
  ASSERT_GT(firstDone, 0);
  // One UpdateStarted for each of the three output types; a nested update would add more.
  EXPECT_EQ(journal.mid(0, firstDone).filter("UpdateStarted").size(), 3) << journal.join('\n').toStdString();
  EXPECT_EQ(journal.mid(0, firstDone).filter("SendString").size(), 0);
  // Then one update with the strongest mode asked for (2), then one near-end send.
  const QStringList rest = journal.mid(firstDone + 1);
  EXPECT_EQ(rest.filter(".Update(").size(), 3);
  // Forced wins although NewInformation was asked for after it: the strongest mode counts, not the
  // latest.
  EXPECT_EQ(rest.filter(".Update(2)").size(), 3);
  EXPECT_EQ(rest.filter("SendHTTPRequest").size(), 1);
  EXPECT_EQ(rest.filter("SendString").size(), 1);
  // The near-end text goes out after the merged update, so the serial output has its new
  // information first.
  EXPECT_LT(rest.indexOf("serial.Update(2)"), rest.indexOf("serial.SendString(SAE<CRLF>)"));
  EXPECT_EQ(service->LastUpdateOnServerIndex, 2) << "two updates ran";
  EXPECT_FALSE(service->Updating);
  http->onCall = nullptr;  // it reads this test's locals, and the service stops its outputs later
}

TEST_F(Faults, AnExceptionFromAnOutputIsReportedSilentlyAndTheUpdateGoesOn) {
  auto bad = add(outputtype::HTTP, "bad");
  add(outputtype::HTTP, "good");
  add(outputtype::FileFTP, "file");
  bad->onCall = [](const QString& call) {
    // An int is not a std::exception, so the service has to catch more than that class; the Update
    // call below throws the ordinary kind.
    if (call.startsWith(QLatin1String("Prepare"))) throw 42;
    if (call.startsWith(QLatin1String("Update"))) throw std::runtime_error("socket gone");
  };
  service->UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(count("bad.Finish(2)"), 1) << "every output gets all three calls";
  for (const char* call : {"good.Prepare(2)", "good.Update(2)", "good.Finish(2)", "file.Update(2)"})
    EXPECT_EQ(count(call), 1) << call;
  // Two and not three, because both HTTP outputs belong to one type.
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

// The listener closes the service just before the first output is updated, so the loop over the
// outputs must cope with its list being emptied under it.
TEST_F(Faults, ServiceClosedFromItsOwnEventStopsAfterTheCurrentType) {
  auto dab1 = add(outputtype::DAB, "dab1");
  add(outputtype::DAB, "dab2");
  add(outputtype::HTTP, "http");
  // Without this the test's pointer would keep the output alive, and the journal would have no
  // "dab1.destroyed" line at the moment of closing.
  dab1.reset();  // held only by the service from now on
  QObject::connect(service.get(), &cKIVService::OutputUpdateUpdating, service.get(), [&](qint32, int n) {
    if (n == 1) service->ClearService();
  });
  service->UpdateOutputs(updatemode::Forced);

  EXPECT_EQ(count("ServiceClosed"), 1);
  EXPECT_EQ(count("dab1.Update"), 0) << "a stopped output is not updated";
  EXPECT_EQ(count(".Finish("), 0);
  // Stop and destruction come from closing the service. No Prepare shows that outputs are prepared
  // type by type, not all at the start.
  EXPECT_EQ(journal.filter("http."), QStringList({"http.Stop", "http.destroyed"})) << "later types are not visited";
  EXPECT_EQ(count("UpdateStarted"), 1);
  EXPECT_EQ(count("UpdateFinished"), 1) << "the type that was running still ends";
  // If the marker were missing, after() would return the whole journal, whose dab1 lines would
  // make the check fail rather than pass by accident.
  const QStringList late = after("dab1.destroyed");
  EXPECT_TRUE(late.filter("dab1.").isEmpty()) << "no call after the output was released";
  EXPECT_FALSE(service->Updating);
  EXPECT_EQ(service->TotalNumberOutputs(), 0);
}

TEST_F(Faults, RequestsPendingWhenTheServiceClosesAreDropped) {
  auto http = add(outputtype::HTTP, "http");
  // The test's http pointer keeps the output, and with it this running hook, alive while
  // ClearService releases the service's share.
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
  // The listener sets service to null during the call, so the call goes through a plain pointer.
  // That pointer dangles afterwards and must not be used again.
  TestService* raw = service.get();
  raw->UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(service, nullptr);
  EXPECT_EQ(count("dab.Update"), 0);
  EXPECT_EQ(count("http.Prepare"), 0);
  // The test never calls ClearService, so destroying the service closes it and still announces
  // that once.
  EXPECT_EQ(count("ServiceClosed"), 1);
}

// An update belongs to the outputs it started with. Finding outputs of the same types again is not
// enough to go on, since these were added after the service was closed.
TEST_F(Faults, AServiceReloadedFromItsOwnEventReachesNoneOfItsNewOutputs) {
  add(outputtype::DAB, "dab1");
  add(outputtype::DAB, "dab2");
  add(outputtype::HTTP, "http");
  bool reloaded = false;
  // What the window does when its settings change in the middle of an update: close the service,
  // then load it again with outputs of the same kinds.
  QObject::connect(service.get(), &cKIVService::OutputUpdateUpdating, service.get(), [&](qint32, int n) {
    // The connection outlives ClearService, so the second update reaches this listener too; the
    // flag stops it from reloading again.
    if (reloaded || n != 1) return;
    reloaded = true;
    service->ClearService();
    add(outputtype::DAB, "newdab1");
    add(outputtype::DAB, "newdab2");
    add(outputtype::HTTP, "newhttp");
  });
  service->UpdateOutputs(updatemode::Forced);
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(journal.filter("new").isEmpty()) << journal.join('\n').toStdString();
  // Only the DAB type had started when the reload happened, and it still gets its matching finish.
  EXPECT_EQ(count("UpdateStarted"), 1);
  EXPECT_EQ(count("UpdateFinished"), 1);
  EXPECT_FALSE(service->Updating);

  // The next update is the new outputs' own.
  journal.clear();
  service->UpdateOutputs(updatemode::Forced);
  for (const char* call : {"newdab1.Update(2)", "newdab2.Update(2)", "newhttp.Update(2)"})
    EXPECT_EQ(count(call), 1) << call;
}

// Unlike an exception from an output, one from a listener goes on to the caller of UpdateOutputs,
// but the closing signal, the busy flag and the log depth must still be put right on the way out.
TEST_F(Faults, AListenerThatThrowsStillEndsTheUpdateAndItsIndentation) {
  QTemporaryDir logs;
  setDebugPath(logs.path() + QLatin1Char('/'));
  setDebugMode(5);
  add(outputtype::HTTP, "http");
  add(outputtype::FileFTP, "file");
  struct Case {
    const char* signal;
    std::function<void(cKIVService&, std::function<void()>)> connect;
  } cases[] = {
      {"UpdateStarted",
       [](cKIVService& s, std::function<void()> f) { QObject::connect(&s, &cKIVService::UpdateStarted, &s, f); }},
      {"OutputUpdateStarting",
       [](cKIVService& s, std::function<void()> f) {
         QObject::connect(&s, &cKIVService::OutputUpdateStarting, &s, [f](qint32, int) { f(); });
       }},
      {"OutputUpdateUpdated",
       [](cKIVService& s, std::function<void()> f) {
         QObject::connect(&s, &cKIVService::OutputUpdateUpdated, &s, [f](qint32, int) { f(); });
       }},
      {"UpdateFinished",
       [](cKIVService& s, std::function<void()> f) { QObject::connect(&s, &cKIVService::UpdateFinished, &s, f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    // The listener throws once only, so the second update in the same round can show that the
    // service works again.
    bool armed = true;
    c.connect(*service, [&] {
      if (!armed) return;
      armed = false;
      throw std::runtime_error("listener failed");
    });
    journal.clear();
    WriteDebugLine(QStringLiteral("before ") + QLatin1String(c.signal));
    EXPECT_THROW(service->UpdateOutputs(updatemode::Forced), std::runtime_error);
    WriteDebugLine(QStringLiteral("after ") + QLatin1String(c.signal));
    // Two output types are present but only one starts, because the exception ends the update
    // before the second.
    EXPECT_EQ(count("UpdateStarted"), 1);
    EXPECT_EQ(count("UpdateFinished"), 1);
    EXPECT_FALSE(service->Updating);

    // The service is not left busy.
    journal.clear();
    service->UpdateOutputs(updatemode::Forced);
    EXPECT_EQ(count("http.Update(2)"), 1);
    EXPECT_EQ(count("file.Update(2)"), 1);
    // Removes the listener before armed goes out of scope, as it holds a reference to it. The
    // recorder's connections go as well, so they are made again; leaving them in place and adding
    // more would double the counts.
    QObject::disconnect(service.get(), nullptr, service.get(), nullptr);
    recordSignals(*service, &journal);
  }
  // Debug mode and path are shared by the whole program, so they are reset before the temporary
  // folder disappears.
  setDebugMode(0);
  setDebugPath(QString());

  QString log;
  for (const QString& name : QDir(logs.path()).entryList(QDir::Files)) {
    QFile f(logs.filePath(name));
    if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
  }
  // Each "after" line stands at the depth of its "before" line.
  for (const Case& c : cases) {
    // Captures the blanks between the two digits that end the time stamp and the text; their
    // number is the indentation depth. The line end keeps a signal name from matching the start of
    // a longer one.
    const QRegularExpression before(QStringLiteral("\\.\\d\\d( *) before ") + QLatin1String(c.signal) + "\r\n");
    const QRegularExpression after(QStringLiteral("\\.\\d\\d( *) after ") + QLatin1String(c.signal) + "\r\n");
    const auto b = before.match(log), a = after.match(log);
    ASSERT_TRUE(b.hasMatch() && a.hasMatch()) << c.signal << "\n" << log.toStdString();
    // A level left open by the exception would give the "after" line more blanks than its "before"
    // line.
    EXPECT_EQ(a.captured(1), b.captured(1)) << c.signal;
  }
}
