/*
 * Builds a menu bar and separate pop-up menus from one static table, then answers lookups by name.
 * The constructor walks the table once, creating each menu and its entries in table order and
 * recording them in two hashes, one for menus and one for entries. The Qt parents own the menus,
 * so the stored pointers are good only as long as the bar and the owner live.
 */
#include "shell/MainMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kestrune {

namespace {

// The name is the key for lookups and must be unique across all menus: a duplicate would still
// appear on screen, but entry would find only the later one. A missing shortcut is written as "",
// not null, because the constructor reads its first character.
struct Entry {
  const char* name;
  const char* caption;  // "-" for a separator
  const char* shortcut;
  bool visible;
};

struct TopMenu {
  const char* name;
  const char* caption;
  bool popup;  // not on the menu bar
  std::initializer_list<Entry> entries;
};

// The order of the rows is the order on screen. The table is built at the first call and then
// reused.
const std::initializer_list<TopMenu>& menuTree() {
  static const std::initializer_list<TopMenu> tree{
      {"mnuFile",
       "&File",
       false,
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
       false,
       {{"mnuSetManually", "Set an Item's Information &Manually", "", true},
        // Shown by start-up.
        {"mnuSocialMedia", "Post a social message to Twitter/Facebook", "", false}}},
      {"mnuSettings", "&Settings", false, {{"mnuOlvaneFileLocations", "&Olvane File Locations", "", true}}},
      {"mnuHelp",
       "&Help",
       false,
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
       true,
       {{"mPopupRestore", "&Restore", "", true},
        {"mnuSysTraySep", "-", "", true},
        {"mnuSysTrayExit", "E&xit", "", true}}},
      {"mnuPopupService",
       "mnuPopupService",
       true,
       {{"mnuPopupServiceEdit", "&Edit", "", true},
        {"mnuPopupServiceSep", "-", "", true},
        {"mnuPopupServiceDelete", "&Delete", "", true}}},
      {"mnuPopupServiceMain",
       "mnuPopupServiceMain",
       true,
       {{"mnuPopupServiceMainProperties", "&Properties", "", true}}},
  };
  return tree;
}

}  // namespace

MainMenus::MainMenus(QMenuBar* bar, QWidget* owner) {
  for (const TopMenu& top : menuTree()) {
    // A pop-up menu gets the owner as its parent but is attached to nothing visible; it appears
    // only when some code opens it.
    QMenu* menu =
        top.popup ? new QMenu(QString::fromUtf8(top.caption), owner) : bar->addMenu(QString::fromUtf8(top.caption));
    menu->setObjectName(QString::fromLatin1(top.name));
    // The bar shows a menu through this action, so it carries the name too and can be found as an
    // object.
    menu->menuAction()->setObjectName(QString::fromLatin1(top.name));
    menus_.insert(QString::fromLatin1(top.name), menu);
    for (const Entry& e : top.entries) {
      const QString caption = QString::fromUtf8(e.caption);
      // A separator is an action as well, so it is named, hidden and looked up like any entry:
      // "mnuFileBar4" becomes a separator and is then made invisible.
      QAction* action = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
      action->setObjectName(QString::fromLatin1(e.name));
      if (*e.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
      // Hiding keeps the entry in its menu and in the hash, so it can be shown later by name.
      // "mnuFilePrint" gets Ctrl+P above, but Qt leaves the shortcut of an invisible action
      // inactive.
      action->setVisible(e.visible);
      entries_.insert(QString::fromLatin1(e.name), action);
    }
  }
}

// Top-level menus are not in this hash: entry("mnuFile") gives null, while menu("mnuFile") finds
// it. Names are case-sensitive in both.
QAction* MainMenus::entry(const QString& name) const { return entries_.value(name, nullptr); }

QMenu* MainMenus::menu(const QString& name) const { return menus_.value(name, nullptr); }

}  // namespace kestrune
