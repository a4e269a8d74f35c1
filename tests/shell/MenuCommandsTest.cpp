// The main window's menu commands that open windows: which window, over which owner, and what the
// command does with the answer.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include "HookedOutput.h"
#include "ShellTestSupport.h"
#include "common/RegistryTools.h"
#include "console/ui/frmService.h"
#include "outputs/social/ui/frmSocialMediaMessage.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "playout/CartStore.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/ui/frmFileLocations.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/ShellWindows.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "shell/frmPrintPreview.h"
#include "templates/FormatCreatorModel.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ModalDialog.h"

namespace kestrune::test {
namespace {

using MenuCommands = TwoServicesWindow;

// Each script runs while its dialog is up, so it copies class, owner and preview service into
// locals and the checks follow once trigger() has returned.
TEST_F(MenuCommands, TheDialogsOfTheMainWindowOpenModallyOverIt) {
  // Service 2 rather than 1, so a command that simply fell back on the first service would fail
  // the preview check below.
  main_.LastSelectedService = window(2)->ServiceInfo();
  struct Case {
    const char* entry;
    const char* dialogClass;
  } cases[] = {{"mnuFormatCreator", "kestrune::frmFormatCreator"}, {"mnuHelpAbout", "kestrune::frmAbout"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    QString shown;
    QWidget* owner = nullptr;
    cKIVService* preview = nullptr;
    ScopedModalScript script([&](QDialog& d) {
      shown = QString::fromLatin1(d.metaObject()->className());
      owner = d.parentWidget();
      preview = FormatCreatorModel::previewService();
      // Ends the dialog's modal loop; until then trigger() does not return.
      d.reject();
    });
    trigger(c.entry);
    EXPECT_EQ(shown.toStdString(), c.dialogClass);
    EXPECT_EQ(owner, &main_);
    // Only the format creator's row checks the preview service; the about box is checked for class
    // and owner alone.
    if (std::string(c.entry) == "mnuFormatCreator") {
      EXPECT_EQ(preview, window(2)->ServiceInfo());
    }
  }
}

// A null content leaves no file at all, while "" creates one of zero length; both must open
// nothing, and only the third row shows a window.
TEST_F(MenuCommands, UpdateInformationShowsOnlyAFileThatHoldsSomething) {
  const QString file = joinPath(ProgramIdentity::current().programFolder(), QStringLiteral("Updates.rtf"));
  struct Case {
    const char* content;  // none: no file
    bool shown;
  } cases[] = {{nullptr, false}, {"", false}, {"Version 4.0: first release", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    // The path is the same for all rows, so what an earlier run or row left there is removed
    // first; otherwise the "(no file)" row could find a file.
    QFile::remove(file);
    if (c.content) {
      // The file object lives only inside this block, so its destructor has flushed and closed the
      // file before the command reads it.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    QString caption, text;
    bool modal = false;
    ScopedModalScript script([&](QDialog& d) {
      caption = d.windowTitle();
      modal = d.isModal() || d.windowModality() != Qt::NonModal;
      // With a dialog of another class the cast gives null and text stays empty, which fails the
      // comparison below instead of reading a wrong object.
      if (auto* preview = qobject_cast<frmPrintPreview*>(&d)) text = preview->rtfFile->toPlainText();
      d.reject();
    });
    trigger("mnuUpdateInfo");
    // The script fills caption only when a dialog opens, so a non-empty caption is the sign that
    // one was shown.
    EXPECT_EQ(!caption.isEmpty(), c.shown);
    if (c.shown) {
      EXPECT_EQ(caption, QStringLiteral("Update Information"));
      EXPECT_EQ(text, QString::fromLatin1(c.content));
      EXPECT_TRUE(modal);
    }
  }
}

// Runs the command twice: without a selected service it must stay silent; with service 2 selected
// the post must start from the stored destinations, store the new ones and reach that service's
// grid only.
TEST_F(MenuCommands, ASocialPostUsesTheStoredDestinationsAndShowsInTheServicesGrid) {
  const QString value = QStringLiteral("SocialPostReferences");
  bool shown = false;
  main_.LastSelectedService = nullptr;
  {
    // The block ends this script's life before the posting script below is installed, so the two
    // do not overlap.
    ScopedModalScript none([&](QDialog&) { shown = true; });
    trigger("mnuSocialMedia");
  }
  EXPECT_FALSE(shown) << "no service window was ever activated or right-clicked";

  RegistryTools::WriteString(RegistryTools::HKEY_CURRENT_USER, ServicesKey(), value, QStringLiteral("facebook"));
  main_.LastSelectedService = window(2)->ServiceInfo();
  bool presetFacebook = false;
  ScopedModalScript post([&](QDialog& d) {
    auto& w = static_cast<frmSocialMediaMessage&>(d);
    // Read before the click below changes the boxes; it shows what the stored "facebook" alone had
    // ticked.
    presetFacebook = w.chkFacebook->isChecked() && !w.chkTwitter->isChecked();
    // Adds Twitter to the Facebook box that is already ticked, so both are on at OK and the stored
    // value turns from "facebook" into "TwitFace".
    w.chkTwitter->click();
    w.txtSocialMessage->setPlainText(QStringLiteral("Drive time with Sam"));
    w.cmdOK->click();
  });
  trigger("mnuSocialMedia");
  EXPECT_TRUE(presetFacebook) << "the destinations of the last post";
  EXPECT_EQ(RegistryTools::ReadString(RegistryTools::HKEY_CURRENT_USER, ServicesKey(), value),
            QStringLiteral("TwitFace"));
  // Looks for a cell whose whole text equals the argument. item() gives null for a cell that was
  // never filled, so it is tested before text() is called.
  auto gridHolds = [](QTableWidget* grid, const QString& text) {
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->item(r, c) && grid->item(r, c)->text() == text) return true;
    return false;
  };
  EXPECT_TRUE(gridHolds(window(2)->itemsGrid(), QStringLiteral("Drive time with Sam")));
  EXPECT_FALSE(gridHolds(window(1)->itemsGrid(), QStringLiteral("Drive time with Sam")));
}

// Replaces the openers with ones that only note their call in opened, so that a single string
// comparison checks which windows were asked for, in which order and over which owner.
TEST_F(MenuCommands, WindowsOfOtherSubsystemsOpenThroughTheirOpeners) {
  QStringList opened;
  ManualEntryPresets presets;
  ShellWindowOpeners openers;
  openers.showCartBrowser = [&] { opened << QStringLiteral("cart browser"); };
  openers.showSupportFile = [&](QWidget* owner) {
    // The suffix appears only when the owner is the main window, so a wrong owner shows up as a
    // different string at the end.
    opened << QStringLiteral("support file") + (owner == &main_ ? QStringLiteral(" over the main window") : QString());
  };
  openers.showManualEntry = [&](frmService* w, const ManualEntryPresets& p, QWidget* owner) {
    opened << QStringLiteral("manual entry for %1").arg(w->ServiceNumber()) +
                  (owner == &main_ ? QStringLiteral(" over the main window") : QString());
    // p is a reference handed in for the call, so the presets are copied to be checked after it.
    presets = p;
  };
  ScopedShellWindowOpeners scope(openers);
  // These fields must be set before the command runs, as they are what the presets are expected to
  // carry; the login name arrives as presenterReference.
  cKIVService* service = window(1)->ServiceInfo();
  service->PresenterFullName = QStringLiteral("Sam Jones");
  service->PresenterLoginName = QStringLiteral("sjones");
  service->ShowReference = QStringLiteral("DRIVE");
  service->ShowTitle = QStringLiteral("Drive Time");

  main_.mdiArea()->setActiveSubWindow(nullptr);
  trigger("mnuSetManually");  // the main window is active: nothing opens
  trigger("mnuCartBrowser");
  trigger("mnuSupportFile");
  // The same command now has an active service window, and the entry must name service 1.
  main_.mdiArea()->setActiveSubWindow(window(1));
  trigger("mnuSetManually");
  // Had the first mnuSetManually opened something, a manual entry would stand before "cart
  // browser" here.
  EXPECT_EQ(opened.join(QStringLiteral(" | ")).toStdString(),
            "cart browser | support file over the main window | manual entry for 1 over the main window");
  EXPECT_EQ(presets.presenterFullname, QStringLiteral("Sam Jones"));
  EXPECT_EQ(presets.presenterReference, QStringLiteral("sjones"));
  EXPECT_EQ(presets.showReference, QStringLiteral("DRIVE"));
  EXPECT_EQ(presets.showTitle, QStringLiteral("Drive Time"));
}

// Needs a fully started window, because the check is on the cart store that start() opened: after
// OK in the dialog the store must lie in the new folder.
TEST(MenuCommandsStarted, ChangedFileLocationsOpenTheProfileAgain) {
  StartupEnvironment env(
      {QStringLiteral("/NOPREVCHECK"), QStringLiteral("/SILENT"), QStringLiteral("/Profile=Studio")});
  frmMain main;
  ASSERT_TRUE(main.start());
  ASSERT_NE(CartStore::current(), nullptr);
  const QString moved = joinPath(env.root(), QStringLiteral("moved data"));
  // Passing an empty opener returns the one in place, which the guard puts back on leaving the
  // test, also after a failed ASSERT. The lambda is mutable because std::move from the captured
  // opener would otherwise only copy it.
  const auto restore = qScopeGuard([previous = PlayoutGeneralInterface::setFileLocationsOpener({})]() mutable {
    PlayoutGeneralInterface::setFileLocationsOpener(std::move(previous));
  });
  installFileLocationsDialog();
  QWidget* owner = nullptr;
  ScopedModalScript script([&](QDialog& d) {
    auto& dialog = static_cast<frmFileLocations&>(d);
    owner = d.parentWidget();
    QLineEdit* data = d.findChild<QLineEdit*>(QStringLiteral("txtFolder1"));
    ASSERT_NE(data, nullptr);
    data->setText(moved);
    // QLineEdit::setText does not emit textEdited, which Qt keeps for typing, so the signal is
    // sent by hand to make the change look like a person's edit.
    emit data->textEdited(moved);
    dialog.cmdOK()->click();
  });
  main.menus().entry(QStringLiteral("mnuOlvaneFileLocations"))->trigger();
  EXPECT_EQ(owner, &main);
  // The folder of the store's file is compared, not its name, and both sides are made absolute so
  // that the spelling of the path does not matter.
  EXPECT_EQ(QFileInfo(CartStore::current()->path()).absolutePath(), QFileInfo(moved).absoluteFilePath())
      << "the cart store follows the moved data folder";
  // Unloads the window while the environment, the script and the opener guard are still in place.
  main.requestClose(frmMain::vbFormCode);
}

}  // namespace
}  // namespace kestrune::test
