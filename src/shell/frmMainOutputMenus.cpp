// The outputs grid's pop-up menus of the service windows, which belong to the main window: the outputs menu
// ("&Edit", "&Delete") acts on the active service window's current output row.
#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "console/ui/frmService.h"
#include "shell/MainMenus.h"
#include "shell/frmMain.h"

namespace kestrune {

void frmMain::connectOutputMenus() {
  if (QAction* edit = menus_->entry(QStringLiteral("mnuPopupServiceEdit"))) {
    connect(edit, &QAction::triggered, this, [this] {
      if (frmService* window = activeServiceWindow()) window->EditOutput();
    });
  }
  if (QAction* remove = menus_->entry(QStringLiteral("mnuPopupServiceDelete"))) {
    connect(remove, &QAction::triggered, this, [this] {
      if (frmService* window = activeServiceWindow()) window->DeleteOutput();
    });
  }
}

void frmMain::popUpMenu(const QString& menuName, const QString& defaultEntry, const QPoint& globalPosition) {
  QMenu* menu = menus_->menu(menuName);
  if (!menu) return;
  menu->setDefaultAction(menus_->entry(defaultEntry));
  menu->exec(globalPosition);
}

}  // namespace kestrune
