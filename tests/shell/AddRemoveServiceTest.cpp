// Adding and removing services from the main window's File menu: a new service's window placed
// and its settings dialog opened; the remove-service dialog listing the services by name, asking
// first, emptying a middle service in place and shortening the list for the last one, and refusing
// a service whose settings dialog is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

#include "common/RegistryTools.h"
#include "console/ServiceSettingsModel.h"
#include "console/ui/frmService.h"
#include "console/ui/frmServiceSettings.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"
#include "shell/frmRemoveService.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
#include "widgets/ModalDialog.h"

namespace kestrune::test {
namespace {

constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;
const QString kServices = QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Studio");

QString serviceKey(int n) { return kServices + QStringLiteral("\\Service") + QString::number(n); }

class AddRemoveService : public ::testing::Test {
 protected:
  AddRemoveService() {
    setProfileName(QStringLiteral("Studio"));
    setImportingPreviousVersion(false);
    RegistryTools::WriteLong(HKLM, kServices, QStringLiteral("NumberServices"), 3);
    const QString names[] = {QStringLiteral("Radio One"), QStringLiteral("Radio Two"), QStringLiteral("Radio Three")};
    for (int n = 1; n <= 3; ++n) {
      RegistryTools::WriteString(HKLM, serviceKey(n), QStringLiteral("ServiceName"), names[n - 1]);
      // No control server in these tests.
      RegistryTools::WriteLong(HKLM, serviceKey(n), QStringLiteral("InfoSourceType"), 7);
      RegistryTools::WriteLong(HKLM, serviceKey(n) + QStringLiteral("\\HTTP"), QStringLiteral("NumberOutputs"), 0);
    }
    installServiceSettingsDialog();  // as the program wires it
    main_.LoadServices();
  }
  ~AddRemoveService() override {
    setSettingsDialogOpener({});
    setServicesKey(QString());
  }

  // Runs `step` on the settings dialog from the event loop once it is open, while EditProperties
  // waits; the returned object bounds that wait (keep it in a scope that ends with the wait).
  [[nodiscard]] static std::unique_ptr<StepWhenReady> whenSettingsOpen(std::function<void(frmServiceSettings&)> step) {
    return std::make_unique<StepWhenReady>(
        "the settings dialog open", [] { return shownWindow<frmServiceSettings>() != nullptr; },
        [step] { step(*shownWindow<frmServiceSettings>()); });
  }
  // Opens Remove Service, checks the names it lists, chooses service `n` and presses OK, answering
  // the question with `answer`; returns the texts of the message boxes shown.
  QStringList removeService(int n, const QStringList& listed, int answer = mb::Yes) {
    ScopedScriptedUserInterface ui;
    ui->messageAnswers = {answer};
    bool closedByOk = false;
    ScopedModalScript script([&](QDialog& d) {
      auto& dialog = dynamic_cast<frmRemoveService&>(d);
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remove Service"));
      QStringList shown;
      for (int i = 0; i < dialog.comboServices->count(); ++i) shown << dialog.comboServices->itemText(i);
      EXPECT_EQ(shown, listed);
      EXPECT_EQ(dialog.comboServices->currentIndex(), 0);
      dialog.comboServices->setCurrentIndex(n - 1);
      dialog.cmdOK->click();
      closedByOk = d.isHidden();
    });
    main_.mnuRemoveService_Click();
    QStringList texts;
    for (const auto& m : ui->messages) texts << m.text;
    // The dialog unloads itself after a removal and stays open otherwise.
    const bool removed = answer == mb::Yes && texts.size() == 1 && texts[0].startsWith(QStringLiteral("Are you sure"));
    EXPECT_EQ(closedByOk, removed);
    return texts;
  }
  int storedCount() const { return RegistryTools::ReadLong(HKLM, kServices, QStringLiteral("NumberServices"), -1); }
  bool removeEnabled() const { return main_.menus().entry(QStringLiteral("mnuRemoveService"))->isEnabled(); }

  ScopedMachineRoot root_;
  frmMain main_;
};

TEST_F(AddRemoveService, AddThenRemoveRoundTripsOnThreeServices) {
  ASSERT_EQ(main_.ServiceWindows().size(), 3);
  QPointer<frmService> first = main_.ServiceWindows()[0];

  // Add: the count raised first, the new window placed below the others, its settings opened.
  int opened = 0;
  {
    const auto settings = whenSettingsOpen([&](frmServiceSettings& d) {
      ++opened;
      EXPECT_EQ(storedCount(), 4);
      EXPECT_EQ(d.serviceNumber(), 4);
      EXPECT_EQ(d.txtServiceName->text(), QStringLiteral("Service 4"));
      EXPECT_EQ(d.comboControlPort->currentText(), QStringLiteral("Port 4"));
      d.txtLoggingPath->setText(root_.path());
      d.comboInformationSource->setCurrentIndex(1);  // a text file: no control port in this test
      d.cmdOK->click();
    });
    main_.menus().entry(QStringLiteral("mnuAddService"))->trigger();
  }
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(main_.ServiceWindows().size(), 4);
  EXPECT_EQ(main_.ServiceWindows()[0], first);
  frmService* added = main_.ServiceWindows()[3];
  EXPECT_EQ(added->ServiceNumber(), 4);
  EXPECT_EQ(added->pos().y(), 3 * 3370 * added->logicalDpiY() / 1440);
  EXPECT_FALSE(added->disabledNoticeShown());
  EXPECT_EQ(added->stationName(), QStringLiteral("Service 4 "));

  // No: nothing changes.
  EXPECT_EQ(removeService(2, {"Radio One", "Radio Two", "Radio Three", "Service 4"}, mb::No),
            QStringList{"Are you sure you want to remove the Service \"Radio Two\"?"});
  EXPECT_EQ(RegistryTools::ReadString(HKLM, serviceKey(2), QStringLiteral("ServiceName")), QStringLiteral("Radio Two"));

  // A middle service is emptied in place: its key goes, the count and the other services stay.
  EXPECT_EQ(removeService(2, {"Radio One", "Radio Two", "Radio Three", "Service 4"}).size(), 1);
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, serviceKey(2)));
  EXPECT_EQ(storedCount(), 4);
  ASSERT_EQ(main_.ServiceWindows().size(), 4);
  EXPECT_TRUE(main_.ServiceWindows()[1]->disabledNoticeShown());
  EXPECT_EQ(main_.ServiceWindows()[2]->stationName(), QStringLiteral("Radio Three "));

  // The last one shortens the list; the others keep their windows.
  QPointer<frmService> last = main_.ServiceWindows()[3];
  EXPECT_EQ(removeService(4, {"Radio One", "Service 2", "Radio Three", "Service 4"}).size(), 1);
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, serviceKey(4)));
  EXPECT_EQ(storedCount(), 3);
  EXPECT_EQ(main_.NumberServices(), 3);
  ASSERT_EQ(main_.ServiceWindows().size(), 3);
  EXPECT_EQ(main_.ServiceWindows()[0], first);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(last.isNull()) << "the removed service's window is gone";
  EXPECT_EQ(main_.mdiArea()->subWindowList().size(), 3);
  EXPECT_TRUE(removeEnabled());

  // Down to one service: Remove Service is disabled.
  removeService(3, {"Radio One", "Service 2", "Radio Three"});
  removeService(2, {"Radio One", "Service 2"});
  EXPECT_EQ(storedCount(), 1);
  EXPECT_EQ(main_.ServiceWindows().size(), 1);
  EXPECT_FALSE(removeEnabled());

  // The next added service gets a new window again.
  {
    const auto settings = whenSettingsOpen([](frmServiceSettings& d) { d.cmdCancel->click(); });
    main_.mnuAddService_Click();
  }
  EXPECT_EQ(storedCount(), 2);
  ASSERT_EQ(main_.ServiceWindows().size(), 2);
  EXPECT_TRUE(main_.ServiceWindows()[1]->disabledNoticeShown()) << "cancelled: not enabled";
}

TEST_F(AddRemoveService, AServiceWhoseSettingsAreOpenIsNotRemoved) {
  frmService* second = main_.ServiceWindows()[1];
  QStringList messages;
  {
    const auto settings = whenSettingsOpen([&](frmServiceSettings& d) {
      messages = removeService(2, {"Radio One", "Radio Two", "Radio Three"});
      // Another service may still go.
      EXPECT_EQ(removeService(3, {"Radio One", "Radio Two", "Radio Three"}).size(), 1);
      d.txtLoggingPath->setText(root_.path());
      d.comboInformationSource->setCurrentIndex(1);  // a text file: no control port in this test
      d.cmdOK->click();
    });
    second->EditProperties();
  }
  EXPECT_EQ(messages, QStringList{"The settings of the Service \"Radio Two\" are open. Close its Service Settings "
                                  "window before removing the Service."});
  EXPECT_EQ(RegistryTools::ReadString(HKLM, serviceKey(2), QStringLiteral("ServiceName")), QStringLiteral("Radio Two"));
  EXPECT_EQ(
      RegistryTools::ReadLong(HKLM, serviceKey(2) + QStringLiteral("\\HTTP"), QStringLiteral("NumberOutputs"), -1), 0)
      << "the service keeps its outputs";
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, serviceKey(3)));
  EXPECT_EQ(storedCount(), 2);
  EXPECT_FALSE(second->disabledNoticeShown());
}

}  // namespace
}  // namespace kestrune::test
