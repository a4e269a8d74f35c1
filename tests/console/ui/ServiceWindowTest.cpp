// The service window itself (offscreen): the disabled notice on the widget, the close box that
// only minimises, and a close for the program's end, also while one of its outputs waits.
#include <QCoreApplication>
#include <QMdiArea>
#include <QTableWidget>
#include <QToolButton>

#include "ConsoleTestSupport.h"
#include "console/ServiceConsole.h"
#include "console/ui/frmService.h"
#include "platform/EventWait.h"
#include "service/OutputKinds.h"

namespace kestrune::test {
namespace {

class ServiceWindow : public ConsoleTest {
 protected:
  frmService* window(int number) {
    auto* w = new frmService(nullptr, testOptions(&ports_));
    area_.addSubWindow(w);
    w->setServiceNumber(static_cast<qint16>(number));
    w->Form_Load();
    w->show();
    return w;
  }
  static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  QMdiArea area_;
};

TEST_F(ServiceWindow, ADisabledServiceCoversTheWindowWithItsNotice) {
  seedService(1, QString());
  frmService* w = window(1);
  EXPECT_TRUE(w->disabledNoticeShown());
  EXPECT_EQ(w->disabledNotice(), QStringLiteral("This Service has not been enabled\n(To enable it, click the Settings "
                                                "button in the top right corner)"));
  EXPECT_FALSE(w->addOutputButton()->isEnabled());
  EXPECT_FALSE(w->forceUpdateButton()->isEnabled());
  EXPECT_TRUE(w->settingsButton()->isEnabled());
  EXPECT_EQ(w->stationName(), QString());
  EXPECT_EQ(w->panelText(QStringLiteral("netcontrol")), QStringLiteral("No controller connected"));

  seedService(2, QStringLiteral("Radio Two"));
  frmService* open = window(2);
  EXPECT_FALSE(open->disabledNoticeShown());
  EXPECT_TRUE(open->forceUpdateButton()->isEnabled());
  EXPECT_EQ(open->stationName(), QStringLiteral("Radio Two "));
  EXPECT_EQ(open->windowTitle(), QStringLiteral("Radio Two"));
  // The grids carry their columns; the type and number columns are hidden.
  EXPECT_EQ(open->outputsGrid()->columnCount(), 5);
  EXPECT_TRUE(open->outputsGrid()->isColumnHidden(0));
  EXPECT_TRUE(open->outputsGrid()->isColumnHidden(1));
  EXPECT_EQ(open->outputsGrid()->horizontalHeaderItem(3)->text(), QStringLiteral("Status"));
  EXPECT_EQ(open->itemsGrid()->columnCount(), 6);
}

TEST_F(ServiceWindow, TheCloseBoxOnlyMinimisesTheWindow) {
  seedService(1, QStringLiteral("Radio One"), {}, {{outputtype::HTTP, 1}});
  frmService* w = window(1);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isMinimized());
  EXPECT_EQ(area_.subWindowList().size(), 1);
  EXPECT_FALSE(w->bUnloaded());
  EXPECT_TRUE(w->console().updateTimer().isActive());
}

TEST_F(ServiceWindow, ClosingForTheProgramsEndUnloadsAndReleasesTheWindow) {
  seedService(1, QStringLiteral("Radio One"), {}, {{outputtype::HTTP, 1}});
  QPointer<frmService> w = window(1);
  host_.unloading = true;
  EXPECT_TRUE(w->close());
  host_.unloading = false;
  EXPECT_TRUE(area_.subWindowList().isEmpty()) << "the main window sees it gone at once";
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), (QStringList{"HTTP1.Start", "HTTP1.Stop"}));
  deleteLaterNow();
  EXPECT_TRUE(w.isNull());
}

TEST_F(ServiceWindow, ClosingWhileAnOutputWaitsEndsTheUpdateFirst) {
  seedService(1, QStringLiteral("Radio One"), {}, {{outputtype::HTTP, 1}, {outputtype::FileFTP, 1}});
  QPointer<frmService> w = window(1);
  bool aliveAfterClose = false;
  classes_.find(QStringLiteral("HTTP1"))->onCall = [&](const QString& call) {
    if (call != QLatin1String("Update(2)")) return;
    // The main window closes its windows while this output waits with the message loop running.
    QMetaObject::invokeMethod(
        &area_,
        [&] {
          host_.unloading = true;
          w->close();
          host_.unloading = false;
        },
        Qt::QueuedConnection);
    pumpEvents(50);
    deleteLaterNow();
    aliveAfterClose = !w.isNull();
  };
  w->forceUpdateButton()->click();
  EXPECT_TRUE(aliveAfterClose) << "the window went while its update was on the stack";
  EXPECT_TRUE(area_.subWindowList().isEmpty());
  // The update stopped after the type it was on: the File/FTP output was not updated.
  EXPECT_TRUE(callsOf(QStringLiteral("FileFTP1")).contains(QStringLiteral("FileFTP1.Stop")));
  EXPECT_FALSE(callsOf(QStringLiteral("FileFTP1")).contains(QStringLiteral("FileFTP1.Update(2)")));
  deleteLaterNow();
  EXPECT_TRUE(w.isNull());
}

// The program has one settings dialog: another window's Settings brings the open one to the front
// instead of opening a second.
TEST_F(ServiceWindow, SettingsAskedForAgainBringTheOpenDialogToTheFront) {
  seedService(1, QStringLiteral("Radio One"));
  seedService(2, QStringLiteral("Radio Two"));
  area_.show();
  frmService* first = window(1);
  frmService* second = window(2);
  int opened = 0;
  QPointer<QWidget> dialog;
  setSettingsDialogOpener([&](qint16, QWidget*) {
    ++opened;
    dialog = new QWidget;
    dialog->show();
    return dialog.data();
  });
  QWidget elsewhere;  // a window that takes the keyboard from the dialog meanwhile
  bool broughtBack = false;
  {
    StepWhenReady askAgain(
        "the settings dialog open", [&] { return dialog && dialog->isVisible(); },
        [&] {
          elsewhere.show();
          elsewhere.activateWindow();
          if (!eventually("the other window active", [&] { return shownAndActive(&elsewhere); })) return;
          second->settingsButton()->click();
          broughtBack = bool(eventually("the dialog active again", [&] { return shownAndActive(dialog); }));
          dialog->hide();
        },
        [&] {
          if (dialog) dialog->hide();
        });
    first->settingsButton()->click();
  }
  setSettingsDialogOpener({});
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(broughtBack);
}

}  // namespace
}  // namespace kestrune::test
