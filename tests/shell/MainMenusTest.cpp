// The main window's menus: every entry's caption, shortcut and visibility as the program has
// always had them, and the entries that follow the active window.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "HookedOutput.h"
#include "console/ui/frmService.h"
#include "service/ServiceGlobals.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// One expected menu entry. The name is the action's object name, and an empty shortcut means that
// the entry must have none.
struct Row {
  const char* name;
  const char* caption;  // "-" for a separator
  const char* shortcut;
  bool visible;
};

// One expected menu with its entries from top to bottom; the test compares them by position, so
// the order of the rows matters.
struct Menu {
  const char* name;
  const char* caption;
  std::vector<Row> rows;
};

// The table covers the four menus of the bar first and then the three pop-up menus. Hidden entries
// are listed too, because a menu's actions include them and the counts must agree. An entry added
// to, moved in or removed from the program's menus needs the same change here.
const std::vector<Menu>& expectedMenus() {
  static const std::vector<Menu> menus{
      {"mnuFile",
       "&File",
       {{"mnuAddService", "&Add Service", "", true},
        {"mnuFileServiceProperties", "Service &Properties", "", true},
        {"mnuRemoveService", "&Remove Service", "", true},
        {"mnuFormatCreatorSep", "-", "", true},
        {"mnuFormatCreator", "Show the Format Creator", "", true},
        {"mnuCartBrowserSep", "-", "", true},
        {"mnuCartBrowser", "Cart &Browser", "Ctrl+F1", true},
        {"mnuPrintSetupSep", "-", "", true},
        {"mnuFilePageSetup", "Print Set&up...", "", false},
        {"mnuFilePrint", "&Print...", "Ctrl+P", false},
        {"mnuFileBar4", "-", "", false},
        {"mnuFileSend", "Sen&d...", "", false},
        {"mnuFileDBChangeSep", "-", "", false},
        {"mnuFileExit", "E&xit", "", true}}},
      {"mnuManual",
       "&Manual",
       {{"mnuSetManually", "Set an Item's Information &Manually", "", true},
        {"mnuSocialMedia", "Post a social message to Twitter/Facebook", "", false}}},
      {"mnuSettings", "&Settings", {{"mnuOlvaneFileLocations", "&Olvane File Locations", "", true}}},
      {"mnuHelp",
       "&Help",
       {{"mnuHelpContents", "&Contents", "", true},
        {"mnuHelpSearch", "&Search For Help On...", "", false},
        {"mnuHelpBar2", "-", "", true},
        {"mnuSupportFile", "Create &Kestrune Support File", "", true},
        {"mnuHelpSupportFile", "-", "", true},
        {"mnuUpdateInfo", "&Update Information", "", true},
        {"mnuHelpBar1", "-", "", true},
        {"mnuHelpAbout", "&About KIV..", "", true}}},
      {"mPopupSys",
       "&SysTray",
       {{"mPopupRestore", "&Restore", "", true},
        {"mnuSysTraySep", "-", "", true},
        {"mnuSysTrayExit", "E&xit", "", true}}},
      {"mnuPopupService",
       "mnuPopupService",
       {{"mnuPopupServiceEdit", "&Edit", "", true},
        {"mnuPopupServiceSep", "-", "", true},
        {"mnuPopupServiceDelete", "&Delete", "", true}}},
      {"mnuPopupServiceMain", "mnuPopupServiceMain", {{"mnuPopupServiceMainProperties", "&Properties", "", true}}},
  };
  return menus;
}

TEST(MainMenus, EveryEntryHasItsCaptionShortcutAndVisibility) {
  frmMain main;
  QStringList bar;
  // Joining the names into one string checks which menus are on the bar and their order in a
  // single comparison.
  for (QAction* a : main.menuBar()->actions()) bar << a->objectName();
  EXPECT_EQ(bar.join(QLatin1Char(' ')).toStdString(), "mnuFile mnuManual mnuSettings mnuHelp")
      << "the three pop-up menus are not on the menu bar";
  for (const Menu& m : expectedMenus()) {
    SCOPED_TRACE(m.name);
    QMenu* menu = main.menus().menu(QString::fromLatin1(m.name));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), m.caption);
    const QList<QAction*> actions = menu->actions();
    // Ends the whole test on a different count, which keeps actions[i] below within range.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(m.rows.size()));
    for (size_t i = 0; i < m.rows.size(); ++i) {
      const Row& r = m.rows[i];
      QAction* a = actions[static_cast<qsizetype>(i)];
      SCOPED_TRACE(r.name);
      EXPECT_EQ(a->objectName().toStdString(), r.name);
      // The lookup by name must give the same action that stands at this position, not another one
      // with equal text.
      EXPECT_EQ(main.menus().entry(QString::fromLatin1(r.name)), a);
      // For a separator only its kind is checked; "-" is the table's mark and is not compared with
      // the action's text.
      if (std::string(r.caption) == "-") {
        EXPECT_TRUE(a->isSeparator());
      } else {
        EXPECT_EQ(a->text().toStdString(), r.caption);
      }
      // An empty string makes an empty key sequence, so a row without a shortcut also fails if the
      // action has gained one.
      EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
      // This is the action's own flag, so it can be read although neither the window nor the menu
      // is shown.
      EXPECT_EQ(a->isVisible(), r.visible);
    }
  }
}

class ActiveWindowEntries : public TwoServicesWindow {
 protected:
  // Emits the signal a menu sends just before it opens, which lets the entries be brought up to
  // date for the active window. The menu itself never pops up, so nothing waits for the user.
  bool enabledAsTheMenuOpens(const char* menu, const char* entry) {
    emit main_.menus().menu(QString::fromLatin1(menu))->aboutToShow();
    return main_.menus().entry(QString::fromLatin1(entry))->isEnabled();
  }
};

TEST_F(ActiveWindowEntries, ServicePropertiesAndManualEntryNeedAnActiveServiceWindow) {
  main_.mdiArea()->setActiveSubWindow(window(2));
  EXPECT_EQ(main_.activeServiceWindow(), window(2));
  // The entry is asked again after each change of the active window, because its state is
  // refreshed as the menu opens.
  EXPECT_TRUE(enabledAsTheMenuOpens("mnuFile", "mnuFileServiceProperties"));
  EXPECT_TRUE(enabledAsTheMenuOpens("mnuManual", "mnuSetManually"));
  EXPECT_FALSE(enabledAsTheMenuOpens("mnuFile", "mnuFilePrint")) << "no window can print";

  main_.mdiArea()->setActiveSubWindow(nullptr);
  EXPECT_EQ(main_.activeServiceWindow(), nullptr) << "the main window itself is active";
  EXPECT_FALSE(enabledAsTheMenuOpens("mnuFile", "mnuFileServiceProperties"));
  EXPECT_FALSE(enabledAsTheMenuOpens("mnuManual", "mnuSetManually"));
}

TEST_F(ActiveWindowEntries, BothPropertiesEntriesOpenTheActiveServicesSettings) {
  QList<qint16> opened;
  // Stands in for the settings dialog: it notes the service number asked for and returns no
  // window.
  setSettingsDialogOpener([&](qint16 number, QWidget*) {
    opened << number;
    return nullptr;
  });
  // Each entry is triggered twice, first with no active service window and then with the second
  // one. Only the second trigger may record a number, so two entries give exactly {2, 2}; an
  // opening with nothing active would make the list longer.
  for (const char* entry : {"mnuFileServiceProperties", "mnuPopupServiceMainProperties"}) {
    main_.mdiArea()->setActiveSubWindow(nullptr);
    trigger(entry);  // nothing active: nothing opens
    main_.mdiArea()->setActiveSubWindow(window(2));
    trigger(entry);
  }
  // The opener holds a reference to the local list, so it is taken out before the list goes out of
  // scope.
  setSettingsDialogOpener({});
  EXPECT_EQ(opened, (QList<qint16>{2, 2}));
}

}  // namespace
}  // namespace kestrune::test
