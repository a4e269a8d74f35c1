// The main window's services list in the test process: one service window per service, stacked in
// twips, the window sized to them, a new service added later, the previous version's import kept
// whole or not at all, and the close that waits until no service updates.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>

#include "common/RegistryTools.h"
#include "console/ui/frmService.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
// Both trees end in the profile name that the fixture sets, since the window works out its
// services key from that name.
const QString kCurrent = QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Studio");
const QString kPrevious = QStringLiteral("Software\\Kestrune\\KIV v3\\Profiles\\Studio");

// Every test starts with an empty machine root and the Studio profile. The root is a member, so it
// exists before the constructor body runs and outlasts the destructor body.
class ServicesList : public ::testing::Test {
 protected:
  ServicesList() {
    setProfileName(QStringLiteral("Studio"));
    setImportingPreviousVersion(false);
  }
  // The import flag and the services key belong to the whole process, so they are cleared here or
  // the next test would inherit them.
  ~ServicesList() override {
    setImportingPreviousVersion(false);
    setServicesKey(QString());
  }
  // The count and the names are written independently, so a test can store a count that does not
  // match, such as -4 with no names. An empty name leaves ServiceName unwritten. Seeding again
  // overwrites values but removes none.
  static void seed(const QString& tree, int count, const QStringList& names) {
    RegistryTools::WriteLong(HKLM, tree, QStringLiteral("NumberServices"), count);
    for (int n = 1; n <= names.size(); ++n) {
      const QString key = tree + QStringLiteral("\\Service") + QString::number(n);
      if (!names[n - 1].isEmpty()) RegistryTools::WriteString(HKLM, key, QStringLiteral("ServiceName"), names[n - 1]);
      // No control server in these tests.
      RegistryTools::WriteLong(HKLM, key, QStringLiteral("InfoSourceType"), 7);
    }
  }
  // The default "(none)" tells a missing name from an empty one.
  static QString name(const QString& tree, int n) {
    return RegistryTools::ReadString(HKLM, tree + QStringLiteral("\\Service") + QString::number(n),
                                     QStringLiteral("ServiceName"), QStringLiteral("(none)"));
  }
  // There are 1440 twips to an inch. The division drops the fraction: 3370 twips at 96 dpi are
  // 224.67, so 224 pixels. It uses the vertical resolution and so suits heights only.
  static int px(const QWidget* w, int twips) { return twips * w->logicalDpiY() / 1440; }
  ScopedMachineRoot root_;
};

TEST_F(ServicesList, OneWindowPerServiceStackedOneBelowTheOther) {
  seed(kCurrent, 3, {QStringLiteral("Radio One"), QStringLiteral("Radio Two"), QString()});
  frmMain main;
  main.LoadServices();
  ASSERT_EQ(main.ServiceWindows().size(), 3);
  ASSERT_EQ(main.NumberServices(), 3);
  for (int n = 1; n <= 3; ++n) {
    frmService* w = main.ServiceWindows()[n - 1];
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ServiceNumber(), n);
    // The position is multiplied out before dividing, so rounding does not add up from window to
    // window: at 96 dpi the third window starts at 6740 * 96 / 1440 = 449, not at 2 * 224 = 448.
    EXPECT_EQ(w->geometry(), QRect(0, (n - 1) * 3370 * w->logicalDpiY() / 1440, 12000 * w->logicalDpiX() / 1440,
                                   3370 * w->logicalDpiY() / 1440));
  }
  EXPECT_FALSE(main.ServiceWindows()[0]->disabledNoticeShown());
  // The third service was seeded without a name, and that is the one showing the disabled notice.
  EXPECT_TRUE(main.ServiceWindows()[2]->disabledNoticeShown());
  EXPECT_TRUE(main.menus().entry(QStringLiteral("mnuRemoveService"))->isEnabled());
  // The width is fixed to one service window; the height may go down to the least height.
  EXPECT_EQ(main.minimumWidth(), main.maximumWidth());
  EXPECT_GE(main.minimumWidth(), 12000 * main.logicalDpiX() / 1440);
  EXPECT_EQ(main.minimumHeight(), px(&main, 4305));
  EXPECT_EQ(ServicesKey(), kCurrent);
}

TEST_F(ServicesList, TheWindowHoldsItsServicesOrIsCutToTheScreen) {
  for (int count : {1, 3}) {
    SCOPED_TRACE(count);
    // A fresh root for each count keeps the services of the previous round out of this one.
    ScopedMachineRoot root;
    seed(kCurrent, count, QStringList(count, QStringLiteral("Radio")));
    frmMain main;
    main.LoadServices();
    main.show();
    const QRect screen = main.screen()->availableGeometry();
    // Three services need 3 * 3370 + 60 = 10170 twips, which is 678 pixels at 96 dpi.
    const int needed = px(&main, count * 3370 + 60);
    // 600 twips of the screen's height, 40 pixels at 96 dpi, stay free.
    const int fits = screen.height() - px(&main, 600);
    const int viewport = main.mdiArea()->viewport()->height();
    // Which branch runs depends on the screen of the machine running the test, so both outcomes
    // are described.
    if (main.menuBar()->height() + needed < fits) {
      EXPECT_GE(viewport, needed) << "every service window shows without scrolling";
      EXPECT_EQ(main.width(), 12000 * main.logicalDpiX() / 1440 + 2 * main.mdiArea()->frameWidth());
    } else {
      EXPECT_LE(main.frameGeometry().height(), fits);
      // One pixel of slack for the rounding from twips to pixels.
      EXPECT_GE(main.frameGeometry().height(), fits - 1);
      // When the list is cut, the window is 240 twips wider, 16 pixels at 96 dpi.
      EXPECT_EQ(main.width(), (12000 + 240) * main.logicalDpiX() / 1440 + 2 * main.mdiArea()->frameWidth())
          << "room for the scroll bar";
    }
    EXPECT_EQ(main.frameGeometry().top(), screen.top());
    // Centring halves whole pixels, so a difference of up to two is accepted.
    EXPECT_LE(std::abs(main.frameGeometry().center().x() - screen.center().x()), 2);
  }
}

TEST_F(ServicesList, NoOrANegativeCountGivesOneServiceAndNoRemove) {
  for (int count : {0, -4}) {
    SCOPED_TRACE(count);
    ScopedMachineRoot root;
    // No service keys are written at all; the single window comes from the least count of one.
    seed(kCurrent, count, {});
    frmMain main;
    main.LoadServices();
    EXPECT_EQ(main.ServiceWindows().size(), 1);
    EXPECT_EQ(main.NumberServices(), 1);
    EXPECT_FALSE(main.menus().entry(QStringLiteral("mnuRemoveService"))->isEnabled());
  }
}

TEST_F(ServicesList, AnAddedServiceGetsOnlyItsOwnNewWindow) {
  seed(kCurrent, 1, {QStringLiteral("Radio One")});
  frmMain main;
  main.LoadServices();
  // A QPointer turns null if its window is destroyed, so the comparison below cannot pass on a
  // stale address.
  QPointer<frmService> first = main.ServiceWindows()[0];
  // Moved off its loaded place at (0, 0), so that a second layout of the existing windows would be
  // noticed.
  first->move(10, 20);
  seed(kCurrent, 2, {QStringLiteral("Radio One"), QStringLiteral("Radio Two")});
  // Loading again compares with the windows already there: the count rose from 1 to 2, so one
  // window is added.
  main.LoadServices();
  ASSERT_EQ(main.ServiceWindows().size(), 2);
  EXPECT_EQ(main.ServiceWindows()[0], first);
  EXPECT_EQ(first->pos(), QPoint(10, 20)) << "an existing window keeps its place";
  // The station name as the window shows it carries a trailing space.
  EXPECT_EQ(main.ServiceWindows()[1]->stationName(), QStringLiteral("Radio Two "));
  EXPECT_TRUE(main.menus().entry(QStringLiteral("mnuRemoveService"))->isEnabled());
}

TEST_F(ServicesList, TheFirstStartImportsThePreviousVersionsServicesUnderTheCurrentTree) {
  seed(kPrevious, 2, {QStringLiteral("Old One"), QString()});
  // A setting other than the name shows that the import carries over more than the names. It is
  // stored as text and read back below as the number 25.
  RegistryTools::WriteString(HKLM, kPrevious + QStringLiteral("\\Service1"), QStringLiteral("UpdateDisplayInterval"),
                             QStringLiteral("25"));
  {
    frmMain main;
    main.LoadServices();
    // The flag is down again once LoadServices returns, so later reads and writes go to the
    // current tree.
    EXPECT_FALSE(ImportingPreviousVersion());
    EXPECT_EQ(ServicesKey(), kCurrent);
    EXPECT_EQ(main.ServiceWindows()[0]->stationName(), QStringLiteral("Old One "));
  }
  Registry::resetInstance();  // read the hive file afresh
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, kCurrent, QStringLiteral("NumberServices"), -1), 2);
  EXPECT_EQ(name(kCurrent, 1), QStringLiteral("Old One"));
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, kCurrent + QStringLiteral("\\Service1"),
                                    QStringLiteral("UpdateDisplayInterval"), -1),
            25);
  EXPECT_EQ(name(kPrevious, 1), QStringLiteral("Old One")) << "the previous tree is left as it was";

  // From now on the current tree is the one read.
  RegistryTools::WriteString(HKLM, kPrevious + QStringLiteral("\\Service1"), QStringLiteral("ServiceName"),
                             QStringLiteral("Changed Later"));
  // The current tree exists by now, so a second start does not import again, and the name changed
  // in the previous tree must not show.
  frmMain again;
  again.LoadServices();
  EXPECT_EQ(again.ServiceWindows()[0]->stationName(), QStringLiteral("Old One "));
}

TEST_F(ServicesList, AnImportWithAServiceThatCannotBeReadWholeWritesNothing) {
  seed(kPrevious, 2, {QStringLiteral("Old One"), QStringLiteral("Old Two")});
  // An output kind whose class this test program does not have: service 2 loads incompletely.
  RegistryTools::WriteString(HKLM, kPrevious + QStringLiteral("\\Service2\\DAB"), QStringLiteral("NumberOutputs"),
                             QStringLiteral("1"));
  // Records the warning instead of showing it, as a real message box would stop the test.
  ScopedScriptedUserInterface ui;
  {
    frmMain main;
    main.LoadServices();
    // Both windows still open; the incomplete service holds back the writing, not the display.
    EXPECT_EQ(main.ServiceWindows().size(), 2);
  }
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("Service 2 could not be read completely")))
      << ui->messages[0].text.toStdString();
  Registry::resetInstance();
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, kCurrent)) << "nothing of the import was written";
  EXPECT_EQ(name(kPrevious, 2), QStringLiteral("Old Two"));
}

TEST_F(ServicesList, APendingCloseWaitsForTheLastUpdatingServiceAndRunsFromTheEventLoop) {
  seed(kCurrent, 2, {QStringLiteral("Radio One"), QStringLiteral("Radio Two")});
  frmMain main;
  main.LoadServices();
  // The second service is the one kept busy, so a check that looked at the first service alone
  // would close too early. The pointer is not used after the window has unloaded.
  cKIVService* second = main.ServiceWindows()[1]->ServiceInfo();

  main.ServiceFinished();  // no close pending: nothing
  QCoreApplication::processEvents();
  EXPECT_FALSE(main.isUnloaded());

  main.bCloseOnFinished = true;
  second->Updating = true;
  // With one service updating the close is put off, and the flag stays set so that a later call
  // can carry it out.
  main.ServiceFinished();
  QCoreApplication::processEvents();
  EXPECT_FALSE(main.isUnloaded()) << "one service still updates";
  EXPECT_TRUE(main.bCloseOnFinished);

  second->Updating = false;
  // This call only queues the close. The caller may be in the middle of a service's update, and
  // closing at once would take its window away beneath it.
  main.ServiceFinished();
  EXPECT_FALSE(main.isUnloaded()) << "never inside the update that called it";
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.isUnloaded());
  EXPECT_FALSE(main.bCloseOnFinished);
  EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
}

}  // namespace
}  // namespace kestrune::test
