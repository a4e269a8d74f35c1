/*
 * Keeps the shell's start-up values in file-local variables that the accessors read and replace;
 * they hold false, empty strings and 0 until set. There is no locking here.
 */
#include "shell/ShellGlobals.h"

#include "platform/Paths.h"

namespace kestrune {

namespace {
bool g_silent = false;
QString g_profileFolder;
QString g_toolProfileFolder;
int g_numberItems = 0;
}  // namespace

bool SilentMode() { return g_silent; }
void setSilentMode(bool silent) { g_silent = silent; }

QString ProductFamilyFolder() {
  return joinPath({specialFolder(csidl::CommonAppData), QStringLiteral("Kestrune"), QStringLiteral("Olvane v3")});
}

QString ProfileFolder() { return g_profileFolder; }
QString ToolProfileFolder() { return g_toolProfileFolder; }
// Both folders belong to the same profile and are replaced together, so a reader on the same
// thread cannot meet a mixed pair.
void setProfileFolders(const QString& profileFolder, const QString& toolProfileFolder) {
  g_profileFolder = profileFolder;
  g_toolProfileFolder = toolProfileFolder;
}

int NumberItems() { return g_numberItems; }
void setNumberItems(int items) { g_numberItems = items; }

}  // namespace kestrune
