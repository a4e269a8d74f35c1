/*
 * Checks how one call on the service turns into an ordered series of calls on its outputs. Each
 * test fills a service with fakes, runs an update or a near-end send, and mostly reads the result
 * from the journal that signals and fakes share. Outputs are handled type by type; within a type
 * they are all prepared, then updated, then finished. Further tests cover when a periodic update
 * is due, how the server index advances, and what happens when an output's own callback changes
 * the service during the run.
 */
#include <gtest/gtest.h>

#include "FakeOutput.h"
#include "platform/Clock.h"
#include "playout/PlayoutItem.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The clock stands still except for explicit advances, so due times can be tested to the
// millisecond; the destructor releases it for the tests that follow.
struct Engine : ::testing::Test {
  Journal journal;
  TestService service;

  Engine() {
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    recordSignals(service, &journal);
  }
  ~Engine() override { Clock::release(); }

  std::shared_ptr<FakeOutput> add(qint32 type, const QString& label) {
    auto o = makeOutput(&journal, type, label);
    addToService(service, type, o);
    return o;
  }
  // The journal lines of one kind ("UpdateStarted", or calls that contain a text).
  int count(const QString& text) const { return journal.filter(text).size(); }
};

}  // namespace

TEST_F(Engine, EventOrderOfOneTypeWithThreeOutputs) {
  add(outputtype::HTTP, "h1");
  add(outputtype::HTTP, "h2");
  add(outputtype::HTTP, "h3");
  service.UpdateOutputs(updatemode::Forced);
  // The calls carry the mode, here 2 for forced, and the numbered events carry type 14 and the
  // output's number, counted from 1. No output is finished until h3 has been updated.
  const QStringList expected = {
      "UpdateStarted", "Starting(14,1)", "h1.Prepare(2)", "Starting(14,2)", "h2.Prepare(2)",  "Starting(14,3)",
      "h3.Prepare(2)", "Updating(14,1)", "h1.Update(2)",  "Updated(14,1)",  "Updating(14,2)", "h2.Update(2)",
      "Updated(14,2)", "Updating(14,3)", "h3.Update(2)",  "Updated(14,3)",  "h1.Finish(2)",   "Finished(14,1)",
      "h2.Finish(2)",  "Finished(14,2)", "h3.Finish(2)",  "Finished(14,3)", "UpdateFinished"};
  EXPECT_EQ(journal, expected);
  EXPECT_FALSE(service.Updating);
}

TEST_F(Engine, TypesAreVisitedInAscendingNumberEachFinishedBeforeTheNext) {
  // Added in a scrambled order of kinds.
  for (int type : {17, 15, 3, 1, 16, 9, 14, 5, 2}) add(type, QStringLiteral("t%1").arg(type));
  // Both slots append to one list, so it alternates between true at a start and false at a finish:
  // the flag is already down when UpdateFinished is emitted.
  QList<bool> updatingAtEvents;
  QObject::connect(&service, &cKIVService::UpdateStarted, &service, [&] { updatingAtEvents << service.Updating; });
  QObject::connect(&service, &cKIVService::UpdateFinished, &service, [&] { updatingAtEvents << service.Updating; });
  service.UpdateOutputs(updatemode::NewInformation);

  // In "t17.Update(1)" the dot is at index 3, so mid(1, 2) yields "17".
  QList<int> visited;
  for (const QString& line : journal)
    if (line.endsWith(QLatin1String(".Update(1)"))) visited << line.mid(1, line.indexOf('.') - 1).toInt();
  EXPECT_EQ(visited, QList<int>({1, 2, 3, 5, 9, 14, 15, 16, 17}));
  EXPECT_EQ(count("UpdateStarted"), 9);
  EXPECT_EQ(count("UpdateFinished"), 9);
  // Each type's UpdateFinished comes before the next type's UpdateStarted, Updating true inside only.
  QStringList starts;
  for (const QString& line : journal)
    if (line == "UpdateStarted" || line == "UpdateFinished") starts << line;
  for (int i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], i % 2 ? "UpdateFinished" : "UpdateStarted");
  for (int i = 0; i < updatingAtEvents.size(); ++i) EXPECT_EQ(updatingAtEvents[i], i % 2 == 0) << i;
  EXPECT_FALSE(service.Updating);
}

TEST_F(Engine, PeriodicUpdateIsDueStrictlyAfterTheInterval) {
  add(outputtype::DAB, "dab");       // interval 10
  add(outputtype::FileFTP, "file");  // interval 0: never periodic
  service.setOutputUpdateInterval(outputtype::DAB, 10);

  service.UpdateOutputs(updatemode::Periodic);
  EXPECT_EQ(count("dab.Update(0)"), 1) << "never updated: due at once";
  EXPECT_EQ(count("file.Update"), 0);
  EXPECT_EQ(service.OutputTypeLastUpdate(outputtype::DAB), Clock::now());

  Clock::advance(10'000);
  service.UpdateOutputs(updatemode::Periodic);
  EXPECT_EQ(count("dab.Update(0)"), 1) << "exactly the interval later: not due";
  Clock::advance(1);
  service.UpdateOutputs(updatemode::Periodic);
  EXPECT_EQ(count("dab.Update(0)"), 2);

  // A new-information update reaches every type and restarts the periodic interval.
  Clock::advance(5'000);
  service.UpdateOutputs(updatemode::NewInformation);
  EXPECT_EQ(count("dab.Update(1)"), 1);
  EXPECT_EQ(count("file.Update(1)"), 1);
  // It is now 8 s since the new-information update but 13 s since the last periodic one. A count
  // that stays at 2 shows that the interval runs from the former.
  Clock::advance(8'000);
  service.UpdateOutputs(updatemode::Periodic);
  EXPECT_EQ(count("dab.Update(0)"), 2);
  service.UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(count("file.Update(2)"), 1);
  // After an hour the DAB output is long due, but a type with interval 0 is still left out.
  Clock::advance(3'600'000);
  service.UpdateOutputs(updatemode::Periodic);
  EXPECT_EQ(count("file.Update(0)"), 0);
}

TEST_F(Engine, TypeWithoutOutputsIsNeverTouched) {
  // With an interval set, a missing periodic update can only come from the empty list, not from an
  // interval of 0.
  service.setOutputUpdateInterval(outputtype::HTTP, 5);
  for (qint32 mode : {0, 1, 2}) service.UpdateOutputs(mode);
  EXPECT_EQ(count("UpdateStarted"), 0);
  EXPECT_TRUE(service.OutputTypeLastUpdate(outputtype::HTTP).isNull());
}

TEST_F(Engine, UpdateNumberCycle) {
  struct Case {
    qint16 cycle, last;
    qint32 mode;
    qint16 expected;
  };
  // Mode 0 leaves the number alone. The other modes add one and return to 1 past the cycle: 7 of
  // 25 becomes 8, 25 becomes 1. A cycle of 0 or below gives 1, and the last row shows that a full
  // qint16 range also returns to 1 and does not overflow into a negative number.
  const Case cases[] = {{25, 25, 1, 1}, {25, 25, 2, 1}, {25, 25, 0, 25}, {25, 0, 1, 1},
                        {25, 7, 2, 8},  {0, 5, 1, 1},   {-3, 5, 1, 1},   {32767, 32767, 1, 1}};
  for (const Case& c : cases) {
    cKIVService s;  // no outputs: the number advances all the same
    s.NumberUpdatesOnServer = c.cycle;
    s.LastUpdateOnServerIndex = c.last;
    s.UpdateOutputs(c.mode);
    EXPECT_EQ(s.LastUpdateOnServerIndex, c.expected) << c.cycle << "/" << c.last << " mode " << c.mode;
  }
}

TEST_F(Engine, NearEndSendReachesOnlyStreamingAndSerialOutputs) {
  for (int type : kOutputTypesInUpdateOrder) add(type, QStringLiteral("t%1").arg(type));
  service.NumberUpdatesOnServer = 25;
  service.LastUpdateOnServerIndex = 4;
  bool updatingSeen = false;
  // Samples the flag while an output is being sent to; the |= keeps even a single true. The
  // near-end send is no update, so the flag, the server index and the last-update time stay as
  // they were.
  QObject::connect(&service, &cKIVService::OutputUpdateUpdating, &service, [&] { updatingSeen |= service.Updating; });
  service.CurrentItemNearEnd();
  const QStringList expected = {"Starting(2,1)",
                                "t2.Prepare(1)",
                                "Updating(2,1)",
                                "t2.SendHTTPRequest(SAE<CRLF>)",
                                "Updated(2,1)",
                                "t2.Finish(1)",
                                "Finished(2,1)",
                                "Starting(5,1)",
                                "t5.Prepare(1)",
                                "Updating(5,1)",
                                "t5.SendString(SAE<CRLF>)",
                                "Updated(5,1)",
                                "t5.Finish(1)",
                                "Finished(5,1)"};
  EXPECT_EQ(journal, expected);
  EXPECT_FALSE(updatingSeen);
  EXPECT_EQ(service.LastUpdateOnServerIndex, 4);
  EXPECT_TRUE(service.OutputTypeLastUpdate(outputtype::Encoder).isNull());
}

TEST_F(Engine, OutputsRemovedDuringAnUpdateAreNotCalled) {
  auto h1 = add(outputtype::HTTP, "h1");
  add(outputtype::HTTP, "h2");
  // The window deletes output 2 while output 1 prepares (a dialog confirmed meanwhile).
  h1->onCall = [&](const QString& call) {
    // The removal happens inside the Prepare call of output 1, before output 2 has had its turn.
    // The run must then skip output 2 in every step, yet still finish output 1 and close with
    // UpdateFinished.
    if (call.startsWith(QLatin1String("Prepare"))) service.RemoveHTTPOutput(2);
  };
  service.UpdateOutputs(updatemode::Forced);
  EXPECT_EQ(count("h2.Prepare"), 0);
  EXPECT_EQ(count("h2.Update"), 0);
  EXPECT_EQ(count("h1.Finish(2)"), 1);
  EXPECT_EQ(count("UpdateFinished"), 1);
}

// Work in progress covers every piece of work that drives outputs, and what was asked for while
// it ran; WorkFinished comes once, when all of it has ended.
TEST_F(Engine, WorkInProgressLastsUntilRememberedWorkHasRun) {
  auto serial = add(outputtype::Serial, "s1");
  int finished = 0;
  QObject::connect(&service, &cKIVService::WorkFinished, &service, [&] { ++finished; });
  QStringList busy;
  serial->onCall = [&](const QString& call) {
    busy << call + (service.WorkInProgress() ? QStringLiteral(" busy") : QString());
    // The update asked for during the send is remembered, not nested: Finish(1) of the send comes
    // before Prepare(2) of the forced update. The busy state spans both, which is why WorkFinished
    // comes once.
    if (call == QLatin1String("SendString(SAE<CRLF>)")) service.UpdateOutputs(updatemode::Forced);
  };
  EXPECT_FALSE(service.WorkInProgress());
  service.CurrentItemNearEnd();
  EXPECT_EQ(busy, (QStringList{"Prepare(1) busy", "SendString(SAE<CRLF>) busy", "Finish(1) busy", "Prepare(2) busy",
                               "Update(2) busy", "Finish(2) busy"}));
  EXPECT_FALSE(service.WorkInProgress());
  EXPECT_EQ(finished, 1);
  serial->onCall = nullptr;
  // A travel send on its own counts as work too and brings a second WorkFinished.
  service.TravelActivateFlag();
  EXPECT_EQ(finished, 2);
}
