#pragma once
// The main window's menus: the menu bar (File, Manual, Settings, Help) and the three pop-up menus
// (the tray icon's, a service window's outputs grid's and its header's), every entry named and
// captioned as the program has always had them. Entries are found by name; the commands behind
// them are connected by the main window.
#include <QHash>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kestrune {

class MainMenus {
 public:
  // Builds the menu bar's menus into `bar` and the pop-up menus with `owner` as their parent.
  MainMenus(QMenuBar* bar, QWidget* owner);

  // The entry of that name ("mnuHelpContents", "mnuFileBar4", ...), none for an unknown name.
  QAction* entry(const QString& name) const;
  // A top-level menu ("mnuFile", "mPopupSys", "mnuPopupService", ...), none for an unknown name.
  QMenu* menu(const QString& name) const;

 private:
  QHash<QString, QAction*> entries_;
  QHash<QString, QMenu*> menus_;
};

}  // namespace kestrune
