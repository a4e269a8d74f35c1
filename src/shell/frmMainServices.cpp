// The main window's services list.
#include "common/DebugLog.h"
#include "shell/frmMain.h"

namespace kestrune {

void frmMain::LoadServices() {
  WriteDebugLine(QStringLiteral("Start frmMain:LoadServices"), 10, indent::In);
  // The service windows arrive with the service console; until then there is nothing to load.
  WriteDebugLine(QStringLiteral("Finish frmMain:LoadServices"), 10, indent::Out);
}

void frmMain::ShowServiceWindows() {}

}  // namespace kestrune
