/*
 * Drives a service full of fake outputs under a fixed clock and compares the journal, where the
 * service's signals and the outputs' calls land in one sequence. The travel tests raise, renew and
 * clear the flag, and check both its three state members and the texts sent to serial outputs.
 * Another test checks which outputs hear of the controller connecting and leaving. The last one
 * does without the fixture: it switches the debug trace on and reads the lines back from the trace
 * file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "FakeOutput.h"
#include "common/DebugLog.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 30, 0));

struct Travel : ::testing::Test {
  // Declared before the service, so it is destroyed after it: the outputs and the signal recorder
  // are given its address.
  Journal journal;
  TestService service;

  Travel() {
    Clock::setFixed(kStart);
    recordSignals(service, &journal);
  }
  ~Travel() override { Clock::release(); }

  std::shared_ptr<FakeOutput> add(qint32 type, const QString& label) {
    auto o = makeOutput(&journal, type, label);
    addToService(service, type, o);
    return o;
  }
  // Down means all three members are at rest. A null activation time alone is not enough, since a
  // clear can be pending while the flag is down.
  void expectDown() {
    EXPECT_TRUE(service.TravelFlagActivated.isNull());
    EXPECT_FALSE(service.TravelFlagDeactivatePending);
    EXPECT_TRUE(service.TravelFlagDeActivated.isNull());
  }
};

}  // namespace

TEST_F(Travel, RaisedRenewedAndClearedAfterTheTimeout) {
  add(outputtype::Serial, "s1");
  add(outputtype::Serial, "s2");
  add(outputtype::DAB, "dab");
  add(outputtype::HTTP, "http");
  service.TravelFlagDeactivateTimeout = 60;
  service.LastUpdateOnServerIndex = 3;
  expectDown();

  // The serial outputs are all prepared first, then sent to one by one, then finished. The DAB and
  // HTTP outputs leave no line, and neither UpdateStarted nor UpdateFinished appears.
  service.TravelActivateFlag();
  EXPECT_EQ(service.TravelFlagActivated, kStart);
  EXPECT_FALSE(service.TravelFlagDeactivatePending);
  const QStringList raised = {"Starting(5,1)",     "s1.Prepare(1)",     "Starting(5,2)", "s2.Prepare(1)",
                              "Updating(5,1)",     "s1.TravelActivate", "Updated(5,1)",  "Updating(5,2)",
                              "s2.TravelActivate", "Updated(5,2)",      "s1.Finish(1)",  "Finished(5,1)",
                              "s2.Finish(1)",      "Finished(5,2)"};
  EXPECT_EQ(journal, raised);

  // Another item: the clear becomes pending; each such item renews the time.
  Clock::advance(30'000);
  service.TravelClearFlagPending();
  Clock::advance(10'000);
  service.TravelClearFlagPending();
  EXPECT_TRUE(service.TravelFlagDeactivatePending);
  // The second call moved the time on: 30 s plus 10 s after the start, not the 30 s of the first
  // call.
  EXPECT_EQ(service.TravelFlagDeActivated, kStart.addSecs(40));

  // A travel item again: raised anew, the pending clear cancelled, the texts sent again.
  journal.clear();
  Clock::advance(5'000);
  service.TravelActivateFlag();
  EXPECT_EQ(service.TravelFlagActivated, kStart.addSecs(45));
  EXPECT_FALSE(service.TravelFlagDeactivatePending);
  EXPECT_TRUE(service.TravelFlagDeActivated.isNull());
  EXPECT_EQ(journal, raised);

  service.TravelClearFlagPending();
  // The clear became pending at 45 s and it is now 106 s, so 61 is compared with 60; at exactly 60
  // the strict test would fail.
  Clock::advance(61'000);
  // The window's test: more than the timeout since the clear became pending.
  ASSERT_GT(service.TravelFlagDeActivated.secsTo(Clock::now()), service.TravelFlagDeactivateTimeout);
  journal.clear();
  service.TravelClearFlag();
  expectDown();
  // Clearing takes the same steps with the same mode, so only the name of the call differs from
  // the raised list.
  QStringList cleared = raised;
  cleared.replaceInStrings("TravelActivate", "TravelClear");
  EXPECT_EQ(journal, cleared);

  EXPECT_EQ(service.LastUpdateOnServerIndex, 3) << "travel sends are no update";
  EXPECT_FALSE(service.Updating);
  EXPECT_TRUE(service.OutputTypeLastUpdate(outputtype::Serial).isNull());
}

TEST_F(Travel, FlagWithoutSerialOutputsOnlyChangesTheState) {
  add(outputtype::DAB, "dab");
  service.TravelActivateFlag();
  EXPECT_EQ(service.TravelFlagActivated, kStart);
  service.TravelClearFlag();
  expectDown();
  service.TravelClearFlagPending();  // from down: only the pending members
  EXPECT_TRUE(service.TravelFlagDeactivatePending);
  EXPECT_TRUE(service.TravelFlagActivated.isNull());
  EXPECT_TRUE(journal.isEmpty()) << journal.join(',').toStdString();
}

TEST_F(Travel, FlagRaisedDuringAnUpdateIsSentAfterIt) {
  auto serial = add(outputtype::Serial, "serial");
  serial->onCall = [&](const QString& call) {
    if (call != QLatin1String("Update(1)")) return;
    // Three changes in the middle of a running update: the state follows at once, but the sends
    // wait, and only the last state, raised, goes out.
    service.TravelActivateFlag();
    EXPECT_EQ(service.TravelFlagActivated, kStart) << "the state changes at once";
    service.TravelClearFlag();
    service.TravelActivateFlag();
  };
  service.UpdateOutputs(updatemode::NewInformation);
  const int finished = journal.indexOf("UpdateFinished");
  // indexOf gives -1 for a missing line; stopping here keeps the two mid calls below from
  // splitting the journal at a wrong place.
  ASSERT_GT(finished, 0);
  EXPECT_TRUE(journal.mid(0, finished).filter("Travel").isEmpty());
  EXPECT_EQ(journal.mid(finished).filter("Travel"), QStringList({"serial.TravelActivate"}))
      << "the latest state of the flag is sent once";
}

TEST_F(Travel, ControllerNoticesReachOnlyDabOutputs) {
  add(outputtype::DAB, "dab1");
  add(outputtype::HTTP, "http");
  add(outputtype::Serial, "serial");
  add(outputtype::DAB, "dab2");
  service.ControllerConnected();
  service.ControllerDisconnected();
  EXPECT_EQ(journal, QStringList({"dab1.ControllerConnected", "dab2.ControllerConnected", "dab1.ControllerDisconnected",
                                  "dab2.ControllerDisconnected"}));
}

TEST(ServiceTrace, NoticesAndUpdatesWriteTheirTraceLines) {
  ScopedMachineRoot root;
  const QString folder = root.path() + QStringLiteral("/dbg/");
  setDebugPath(folder);
  setDebugMode(-1);
  {
    // The inner scope ends the service before the trace is switched off and its file is read.
    Journal journal;
    cKIVService service;
    service.ControllerConnected();
    service.AddHTTPOutput(makeOutput(&journal, outputtype::HTTP, "h"));
    service.UpdateOutputs(updatemode::Forced);
  }
  setDebugMode(0);
  setDebugPath(QString());
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile f(folder + files.first());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.trimmed().isEmpty()) lines << QString::fromUtf8(l).trimmed().mid(11).trimmed();  // after "hh:mm:ss.cc"
  const QStringList expected = {"Start cKIVService:ControllerConnected",
                                "Finish cKIVService:ControllerConnected",
                                "Doing FULL Update",
                                "Started KIVService.UpdateOutputType(14): '' by ''",
                                "Update - Preparing HTTP 1",
                                "Update - Updating HTTP 1",
                                "Update - Finishing HTTP 1",
                                "Finished KIVService.UpdateOutputType"};
  // Only the first eight lines are compared; whatever the trace holds after them is allowed, and
  // is printed on a failure.
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join('\n').toStdString();
}
