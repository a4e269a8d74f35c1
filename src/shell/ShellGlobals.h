#pragma once
// Program-wide values of the application shell that start-up sets (the profile itself is
// ProfileName() of service/ServiceGlobals.h; the playout objects are the current() objects of
// AudioSettingsInterface, PlayoutGeneralInterface and CartStore).
#include <QString>

namespace kestrune {

// "/SILENT": InitialiseTool shows no splash.
bool SilentMode();
void setSilentMode(bool silent);

// The product family's folder below the common application data folder: "<ProgramData>/Kestrune/Olvane v3".
QString ProductFamilyFolder();
// ProductFamilyFolder() + "/Profiles/" + profile, and + "/Tools/" + tool + "/Profiles/" + profile;
// empty until InitialiseTool has chosen the profile.
QString ProfileFolder();
QString ToolProfileFolder();
void setProfileFolders(const QString& profileFolder, const QString& toolProfileFolder);

// The next and previous item slots of every service (50 once the main window has loaded).
int NumberItems();
void setNumberItems(int items);

}  // namespace kestrune
