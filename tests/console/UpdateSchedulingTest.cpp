// Item intake and update scheduling, driven by the test clock and direct timer ticks: equal items,
// quiet time before an update, instant updates, the travel flag, slot limits, inhibited updates,
// and changes that arrive while an update waits inside an output.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include "ConsoleTestSupport.h"
#include "platform/Clock.h"
#include "service/OutputKinds.h"

namespace kestrune::test {
namespace {

using namespace outputtype;

// Drives a service console through update cycles, mostly without real waiting: the tests seed a
// service, open its console, move the test clock and call the timer handlers themselves, so limits
// are checked to the millisecond. The outputs write their calls to journal_, from which updates()
// keeps the Update lines, while view_ holds panel texts and refresh counts. In a line such as
// HTTP1.Update(1) the number in brackets tells what caused the update: 0 a periodic one, 1 a
// changed item, 2 Force Update. The last test releases the clock and leaves the work to the event
// loop.
class UpdateScheduling : public ConsoleTest {
 protected:
  // Service 1 with one HTTP output (no periodic updates unless asked for).
  ServiceConsole& openWith(const QHash<QString, qint32>& values = {}, const QHash<QString, QString>& texts = {},
                           int httpInterval = 0) {
    seedService(1, QStringLiteral("Radio One"), values, {{HTTP, 1, httpInterval}}, texts);
    ServiceConsole& c = open(1);
    journal_.clear();
    return c;
  }
  // song() makes a new object each time, so repeating a title gives an equal but separate item.
  // The result is true only when the slot took the item.
  bool setCurrent(const QString& title, bool update = true) {
    PlayoutItemPtr item = song(title);
    return console_->SetCurrentItem(item, update);
  }
  // The clock moves before the handler runs, so the tick sees the later time. A test that wants
  // time to pass with no tick calls advance() alone.
  void tickAfter(qint64 ms) {
    advance(ms);
    console_->tmrUpdateOutputs_Timer();
  }
  // The dot and the bracket leave out other journal lines, such as Prepare and Finish. The order
  // is kept, so a comparison also checks which output went first.
  QStringList updates() const {
    QStringList out;
    for (const QString& line : journal_) {
      if (line.contains(QStringLiteral(".Update("))) out << line;
    }
    return out;
  }
  std::shared_ptr<ConsoleOutput> http() const { return classes_.find(QStringLiteral("HTTP1")); }
  QString panel(const char* key) const { return view_.panels.value(QString::fromLatin1(key)); }
};

TEST_F(UpdateScheduling, AnItemEqualToTheOneInItsSlotChangesNothing) {
  ServiceConsole& c = openWith();
  ASSERT_TRUE(setCurrent(QStringLiteral("Night Bus")));
  EXPECT_TRUE(c.informationWaiting());
  EXPECT_EQ(panel("information"), QStringLiteral("Information Update received, waiting.."));
  tickAfter(1500);
  ASSERT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(panel("information"), QString());
  const int refreshes = view_.itemsListRefreshes;

  EXPECT_FALSE(setCurrent(QStringLiteral("Night Bus")));  // another object, the same item
  EXPECT_FALSE(c.informationWaiting());
  EXPECT_EQ(view_.itemsListRefreshes, refreshes);
  EXPECT_EQ(panel("information"), QString());
  tickAfter(2000);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(c.ServiceInfo()->PreviousItem(1)->itemTitle, QString());  // nothing moved to the history
}

TEST_F(UpdateScheduling, NewInformationWaitsUntilItHasBeenQuietForOneAndAHalfSeconds) {
  openWith();
  setCurrent(QStringLiteral("First"));
  advance(1000);
  setCurrent(QStringLiteral("Second"));
  // The second item, at 1000 ms, restarts the wait, so the update is due at 2500. These ticks fall
  // at 1500, 2000 and 2499; the first of them would already be late enough for the first item
  // alone.
  for (qint64 step : {500, 500, 499}) {
    tickAfter(step);
    EXPECT_TRUE(updates().isEmpty()) << "an update 1.499 s or less after the last change";
  }
  // 1499 + 1 = 1500 ms of quiet: the limit itself is enough.
  tickAfter(1);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(http()->updatedTitles, QStringList{"Second"});
  tickAfter(1000);
  tickAfter(1000);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"}) << "nothing new: no second update for the same change";
}

TEST_F(UpdateScheduling, AFreshChangeHoldsBackThePeriodicUpdatesToo) {
  openWith({}, {}, 5);
  tickAfter(1500);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(0)"});  // the type was never updated: due at once
  // No tick runs during this jump, so a periodic update falling due in it is still unsent when the
  // item arrives.
  advance(10000);
  setCurrent(QStringLiteral("News"));
  tickAfter(1000);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(0)"});
  tickAfter(500);
  EXPECT_EQ(updates(), (QStringList{"HTTP1.Update(0)", "HTTP1.Update(1)"}));
}

TEST_F(UpdateScheduling, InstantUpdateSendsEachNewItemAtOnce) {
  ServiceConsole& c = openWith({{QStringLiteral("InstantUpdate"), 1}});
  setCurrent(QStringLiteral("First"));
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  setCurrent(QStringLiteral("Second"));
  EXPECT_EQ(updates(), (QStringList{"HTTP1.Update(1)", "HTTP1.Update(1)"}));
  EXPECT_EQ(http()->updatedTitles, (QStringList{"First", "Second"}));
  EXPECT_FALSE(c.informationWaiting());
  EXPECT_EQ(panel("information"), QString());
  tickAfter(2000);
  EXPECT_EQ(updates().size(), 2) << "the later tick finds nothing new";
  EXPECT_TRUE(c.updateTimer().isActive());
}

TEST_F(UpdateScheduling, NextPreviousAndComingSoonItemsTakeTheirSlots) {
  ServiceConsole& c = openWith();
  // Slots 1 to 50 take items, 0 and 51 are refused. `stored` is both the expected result of `set`
  // and the sign that `slot` may be read; for the refused numbers `slot` is not called.
  struct Case {
    const char* what;
    std::function<bool(PlayoutItemPtr&)> set;
    std::function<PlayoutItemPtr()> slot;
    bool stored;
  };
  cKIVService& s = *c.ServiceInfo();
  const Case cases[] = {
      {"next 1", [&](PlayoutItemPtr& i) { return c.SetNextItem(1, i, true); }, [&] { return s.NextItem(1); }, true},
      {"next 50", [&](PlayoutItemPtr& i) { return c.SetNextItem(50, i, false); }, [&] { return s.NextItem(50); }, true},
      {"next 51", [&](PlayoutItemPtr& i) { return c.SetNextItem(51, i, true); }, [] { return PlayoutItemPtr(); },
       false},
      {"next 0", [&](PlayoutItemPtr& i) { return c.SetNextItem(0, i, true); }, [] { return PlayoutItemPtr(); }, false},
      {"previous 3", [&](PlayoutItemPtr& i) { return c.SetPreviousItem(3, i, true); },
       [&] { return s.PreviousItem(3); }, true},
      {"previous 51", [&](PlayoutItemPtr& i) { return c.SetPreviousItem(51, i, true); },
       [] { return PlayoutItemPtr(); }, false},
      {"coming soon", [&](PlayoutItemPtr& i) { return c.SetComingSoonItem(i, true); },
       [&] { return s.ComingSoonItem(); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlayoutItemPtr item = song(QString::fromLatin1(k.what));
    const bool waitingBefore = c.informationWaiting();
    EXPECT_EQ(k.set(item), k.stored);
    if (k.stored) {
      EXPECT_EQ(k.slot(), item) << "the very object is stored";
      EXPECT_FALSE(k.set(item)) << "the same item again is no change";
    } else {
      EXPECT_EQ(c.informationWaiting(), waitingBefore);
    }
  }
  PlayoutItemPtr none;
  EXPECT_FALSE(c.SetCurrentItem(none, true));
  EXPECT_FALSE(c.SetNextItem(1, none, true));
}

TEST_F(UpdateScheduling, TheTravelFlagGoesUpAndIsClearedAfterItsTimeOut) {
  // The text is matched at the start of the title whatever its case. Songs at 0 and 30 s each
  // start the 60 s time-out, so at 90 s exactly 60 have passed and the flag stays, and at 91 s it
  // goes.
  ServiceConsole& c = openWith({{QStringLiteral("TravelFlagDeactivateTimeout"), 60}},
                               {{QStringLiteral("TravelFlagActivateString"), QStringLiteral("TRAVEL")}});
  cKIVService& s = *c.ServiceInfo();
  setCurrent(QStringLiteral("Travel news for the county"));
  EXPECT_EQ(panel("travel"), QStringLiteral("TA"));
  EXPECT_TRUE(s.TravelFlagActivated.isValid());

  setCurrent(QStringLiteral("A song"));
  EXPECT_EQ(panel("travel"), QString());
  // The panel goes blank at once, but TravelFlagActivated stays set until the time-out has run
  // out.
  EXPECT_TRUE(s.TravelFlagDeactivatePending);
  advance(30000);
  setCurrent(QStringLiteral("Another song"));  // restarts the time-out from now
  advance(60000);
  c.cmdForceUpdate_Click();
  EXPECT_TRUE(s.TravelFlagActivated.isValid()) << "60 whole seconds are not more than the time-out";
  advance(1000);
  c.cmdForceUpdate_Click();
  EXPECT_FALSE(s.TravelFlagActivated.isValid());
  EXPECT_FALSE(s.TravelFlagDeactivatePending);

  // A title that only contains the text further on raises nothing.
  setCurrent(QStringLiteral("Not travel"));
  EXPECT_FALSE(s.TravelFlagActivated.isValid());
}

TEST_F(UpdateScheduling, WithoutAnActivateTextThereIsNoTravelHandling) {
  ServiceConsole& c = openWith();
  setCurrent(QStringLiteral("TRAVEL news"));
  setCurrent(QStringLiteral("A song"));
  EXPECT_FALSE(c.ServiceInfo()->TravelFlagActivated.isValid());
  EXPECT_FALSE(c.ServiceInfo()->TravelFlagDeactivatePending);
  EXPECT_FALSE(view_.panels.contains(QStringLiteral("travel")));
}

TEST_F(UpdateScheduling, ForceUpdateSendsEveryKindInModeTwo) {
  // The second value is how many outputs the type has, so DAB gives DAB1 and DAB2. The updates
  // below follow an order of their own and not this list, which starts with HTTP.
  seedService(1, QStringLiteral("Radio One"), {}, {{HTTP, 1}, {DAB, 2}, {FileFTP, 1}});
  ServiceConsole& c = open(1);
  journal_.clear();
  c.cmdForceUpdate_Click();
  EXPECT_EQ(updates(), (QStringList{"DAB1.Update(2)", "DAB2.Update(2)", "HTTP1.Update(2)", "FileFTP1.Update(2)"}));
  // Each output's row goes yellow while prepared and updated, green once updated, white at the end.
  EXPECT_EQ(view_.progress.mid(0, 2), (QStringList{"1,1:65535", "1,2:65535"}));
  EXPECT_TRUE(view_.progress.contains(QStringLiteral("1,1:65280")));
  EXPECT_EQ(view_.progress.last(), QStringLiteral("15,1:16777215"));
  EXPECT_EQ(host_.finished, 4) << "the main window hears of every finished type, and of the update's end";
}

TEST_F(UpdateScheduling, UpdatesWaitWhileTheSettingsDialogIsOpen) {
  ServiceConsole& c = openWith();
  QStringList whileOpen;
  setSettingsDialogOpener([&](qint16, QWidget*) {
    auto* dialog = new QWidget;
    dialog->show();
    // Queued, so it runs once EditProperties waits with the dialog open. Hiding the dialog at its
    // end is what lets that wait return.
    QMetaObject::invokeMethod(
        dialog,
        [&, dialog] {
          setCurrent(QStringLiteral("Marked while open"));
          c.cmdForceUpdate_Click();
          advance(2000);
          c.tmrUpdateOutputs_Timer();
          whileOpen = updates();
          dialog->hide();
        },
        Qt::QueuedConnection);
    return dialog;
  });
  c.EditProperties();
  // The opener refers to local variables, so it must not stay installed after the test.
  setSettingsDialogOpener({});
  EXPECT_TRUE(whileOpen.isEmpty());
  EXPECT_TRUE(c.informationWaiting()) << "the mark survives the refused updates";
  // The 2 s passed inside the dialog already cover the quiet time. The update comes in mode 1: the
  // refused Force Update is not remembered, only the item's mark.
  c.tmrUpdateOutputs_Timer();
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(http()->updatedTitles, QStringList{"Marked while open"});
}

TEST_F(UpdateScheduling, AChangeDuringAnUpdateIsSentByTheNextTick) {
  ServiceConsole& c = openWith();
  setCurrent(QStringLiteral("First"));
  bool changed = false;
  // Runs inside the output's own call, after it has recorded the title. `changed` limits it to the
  // first update, or each one would mark another change.
  http()->onCall = [&](const QString& call) {
    if (call == QLatin1String("Update(1)") && !changed) {
      changed = true;
      advance(100);
      setCurrent(QStringLiteral("Second"));  // arrives while the output is busy
    }
  };
  tickAfter(1500);
  EXPECT_EQ(http()->updatedTitles, QStringList{"First"});
  EXPECT_TRUE(c.informationWaiting()) << "the change marked during the update is not taken as sent";
  // The second item came at 1600 ms, so this tick at 2600 finds 1000 ms of quiet and the one at
  // 3200 finds 1600.
  tickAfter(1000);
  EXPECT_EQ(updates().size(), 1) << "the newer change waits for its own quiet time";
  tickAfter(600);
  EXPECT_EQ(updates(), (QStringList{"HTTP1.Update(1)", "HTTP1.Update(1)"}));
  EXPECT_EQ(http()->updatedTitles, (QStringList{"First", "Second"}));
  EXPECT_FALSE(c.informationWaiting());
}

// Requests made while an update runs become one update after it, in the strongest mode asked
// for, whichever came last: an item line after Force Update does not weaken it.
TEST_F(UpdateScheduling, ARequestDuringAnUpdateRunsAfterItNotInsideIt) {
  for (bool forceFirst : {false, true}) {
    SCOPED_TRACE(forceFirst ? "Force Update, then an item" : "an item, then Force Update");
    ServiceConsole& c = openWith({{QStringLiteral("InstantUpdate"), 1}});
    // Prepare raises the depth and Finish lowers it, so an update started inside another would
    // make it 2.
    int depth = 0;
    int deepest = 0;
    http()->onCall = [&](const QString& call) {
      if (call.startsWith(QLatin1String("Prepare"))) deepest = std::max(deepest, ++depth);
      if (call.startsWith(QLatin1String("Finish"))) --depth;
      // True only in the first update, whose title is already recorded here; the follow-up
      // therefore asks for nothing more.
      if (call == QLatin1String("Update(1)") && http()->updatedTitles.size() == 1) {
        if (forceFirst) c.cmdForceUpdate_Click();
        setCurrent(QStringLiteral("Second"));  // an instant update of its own is asked for
        if (!forceFirst) c.cmdForceUpdate_Click();
      }
    };
    setCurrent(QStringLiteral("First"));
    http()->onCall = nullptr;
    EXPECT_EQ(deepest, 1) << "no update ran inside another";
    EXPECT_EQ(updates(), (QStringList{"HTTP1.Update(1)", "HTTP1.Update(2)"}));
    EXPECT_EQ(http()->updatedTitles.last(), QStringLiteral("Second"));
    EXPECT_FALSE(c.updateRunning());
    EXPECT_TRUE(c.updateTimer().isActive());
    console_.reset();
  }
}

TEST_F(UpdateScheduling, UnloadingDuringAnUpdateEndsItWithoutTouchingTheWindow) {
  ServiceConsole& c = openWith();
  setCurrent(QStringLiteral("First"));
  // No real count is negative, so the comparison fails if the callback never ran.
  int refreshesAtUnload = -1;
  http()->onCall = [&](const QString& call) {
    if (call == QLatin1String("Update(1)")) {
      // Unloads while the tick is still on the call stack; the update has to notice on return and
      // stop before it refreshes the window.
      c.Form_Unload();
      refreshesAtUnload = view_.itemsListRefreshes;
    }
  };
  tickAfter(1500);
  EXPECT_EQ(view_.itemsListRefreshes, refreshesAtUnload);
  EXPECT_EQ(panel("information"), QStringLiteral("Information Update received, updating.."));
  EXPECT_FALSE(c.updateTimer().isActive());
  EXPECT_FALSE(c.updateRunning());
}

TEST_F(UpdateScheduling, TheRefreshTimerKeepsToItsIntervalAndSkipsAMinimisedWindow) {
  ServiceConsole& c = openWith({{QStringLiteral("UpdateDisplayInterval"), 10}});
  const int atOpen = view_.outputListRefreshes;
  c.tmrUpdateOutputsDisplay_Timer();
  EXPECT_EQ(view_.outputListRefreshes, atOpen + 1) << "the first tick refreshes";
  advance(9900);
  c.tmrUpdateOutputsDisplay_Timer();
  EXPECT_EQ(view_.outputListRefreshes, atOpen + 1);
  // Now 10 s have passed and a refresh is due. The minimised window skips it without restarting
  // the interval, so the tick right after restoring refreshes with no more time gone.
  advance(100);
  view_.minimised = true;
  c.tmrUpdateOutputsDisplay_Timer();
  EXPECT_EQ(view_.outputListRefreshes, atOpen + 1);
  view_.minimised = false;
  c.tmrUpdateOutputsDisplay_Timer();
  EXPECT_EQ(view_.outputListRefreshes, atOpen + 2);
}

TEST_F(UpdateScheduling, AnOutputsStatusReportRefreshesOnlyItsOwnRow) {
  ServiceConsole& c = openWith();
  c.UpdateStatusDisplay(http().get());
  EXPECT_EQ(view_.statusRefreshes, QStringList{"14,1"});
  // Same type as the real output but not part of the console: rows are found by the object, not by
  // its type.
  ConsoleOutput stranger(&journal_, HTTP);
  c.UpdateStatusDisplay(&stranger);
  c.UpdateStatusDisplay(nullptr);
  EXPECT_EQ(view_.statusRefreshes, QStringList{"14,1"});
}

TEST_F(UpdateScheduling, TheRealTimersDriveTheUpdates) {
  // Short periods with the real clock: the timers themselves bring the change out.
  Clock::release();
  ServiceConsole& c = openWith();
  setCurrent(QStringLiteral("On air"));
  // Bounds the wait, so a missing update fails the comparison below instead of hanging the run.
  const QDeadlineTimer deadline(kPatienceMs);
  while (updates().isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(updates(), QStringList{"HTTP1.Update(1)"});
  EXPECT_EQ(c.updateTimer().interval(), 10);
}

}  // namespace
}  // namespace kestrune::test
