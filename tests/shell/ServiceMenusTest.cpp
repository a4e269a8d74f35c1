// The main window's pop-up menu of the outputs grid: a right-click on a service window's output
// row pops it up with Edit as its default entry, and its Edit and Delete act on that window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "common/RegistryTools.h"
#include "console/ui/frmService.h"
#include "outputs/http/cHTTPOutput.h"
#include "platform/UserInterface.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// Delete is picked while the menu is open and Edit after it has closed, so both the live menu and
// the selection it leaves behind are tested.
TEST(ServiceMenus, TheOutputsMenuActsOnTheWindowThatWasRightClicked) {
  ScopedMachineRoot root;
  setProfileName(QStringLiteral("Test"));
  setServicesKey(CurrentServicesKey(QStringLiteral("Test")));
  const QString key = ServiceRegistryKey(1);
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"),
                             QStringLiteral("Radio One"));
  // One stored HTTP output gives the grid the row that is clicked below.
  RegistryTools::WriteLong(RegistryTools::HKEY_LOCAL_MACHINE, key + QStringLiteral("\\HTTP"),
                           QStringLiteral("NumberOutputs"), 1);
  // The HTTP class has to be registered before Form_Load, which builds the stored outputs;
  // otherwise the service loads without its output.
  outputfactory::ScopedOutputClass http(outputtype::HTTP, [] { return std::make_shared<cHTTPOutput>(); });
  int edits = 0;
  outputdialogs::ScopedOutputDialog dialog(outputtype::HTTP, [&](const iKIVOutputPtr&, QWidget*) -> iKIVOutputPtr {
    ++edits;
    return nullptr;
  });
  ScopedScriptedUserInterface ui;
  // Answering No lets Delete get as far as its question but keeps the output, which is why the
  // count at the end is still 1.
  ui->messageAnswers = {mb::No};

  frmMain main;
  auto* service = new frmService;
  main.mdiArea()->addSubWindow(service);
  service->setServiceNumber(1);
  service->Form_Load();
  main.resize(1000, 600);
  main.show();
  service->show();

  // While the menu is open: its default entry, then Delete, as the user picks it.
  QString shownMenu, defaultEntry;
  // Looked up afresh on each call, because the popup appears and goes during the test; the result
  // is null when no menu is open.
  const auto popup = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  {
    // Set up before the mouse press: a menu that runs its own event loop keeps the press from
    // returning until something closes it.
    StepWhenReady pick(
        "the service menu open", [&] { return popup() != nullptr; },
        [&] {
          QMenu* menu = popup();
          shownMenu = menu->objectName();
          // A menu without a default entry yields an empty name, so the check below fails instead
          // of reading through a null pointer.
          defaultEntry = menu->defaultAction() ? menu->defaultAction()->objectName() : QString();
          main.menus().entry(QStringLiteral("mnuPopupServiceDelete"))->trigger();
          // Triggering the action from code does not close the popup as a real click would, so it
          // is closed here.
          menu->close();
        },
        [&] {
          if (QMenu* menu = popup()) menu->close();
        });
    // Item views take mouse events on their viewport, and visualItemRect gives its place in the
    // viewport's coordinates.
    QWidget* grid = service->outputsGrid()->viewport();
    const QPoint row = service->outputsGrid()->visualItemRect(service->outputsGrid()->item(0, 2)).center();
    QTest::mousePress(grid, Qt::RightButton, {}, row);
  }
  EXPECT_EQ(shownMenu, QStringLiteral("mnuPopupService"));
  EXPECT_EQ(defaultEntry, QStringLiteral("mnuPopupServiceEdit"));
  EXPECT_EQ(main.LastSelectedService.data(), service->ServiceInfo());
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("Do you want to delete this HTTP output?"));

  // No menu is open any more; Edit finds its window through the selection kept from the
  // right-click.
  main.menus().entry(QStringLiteral("mnuPopupServiceEdit"))->trigger();
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(service->ServiceInfo()->OutputCount(outputtype::HTTP), 1) << "No deleted nothing";
}

}  // namespace
}  // namespace kestrune::test
