#include "shell/Tools4Common.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "common/DateTimeTools.h"
#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/StartRefusal.h"
#include "common/SystemInfo.h"
#include "platform/CommandLine.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "playout/AudioSettingsInterface.h"
#include "playout/CartStore.h"
#include "playout/DatabaseComponents.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/ProfileLibrary.h"
#include "service/ServiceGlobals.h"
#include "shell/ShellGlobals.h"
#include "shell/StartupSwitches.h"
#include "shell/frmSplash.h"
#include "widgets/Localisation.h"

namespace kestrune {

namespace {

QString g_toolName;

// The playout objects live from InitialiseTool to TerminateTool. A process that ends without
// TerminateTool (Qt ends it with exit(1) when the display is lost) leaves them to the system:
// releasing them needs Qt SQL, whose own statics are gone by the time the program's would be.
struct ToolObjects {
  std::unique_ptr<AudioSettingsInterface> audioSettings;
  std::unique_ptr<PlayoutGeneralInterface> general;
};
ToolObjects& tool() {
  static auto* objects = new ToolObjects;  // never destroyed, see above
  return *objects;
}

void line(const QString& text, int action = indent::None) { WriteDebugLine(text, 5, action); }

// A name as a debug line can show it: a control character there would break the line.
QString shown(const QString& name) { return GeneralTools::MakePrintable(name); }

}  // namespace

QString ToolsRegistryKey() { return QStringLiteral("Software\\Kestrune\\Olvane v3\\Tools"); }

QString ToolName() { return g_toolName; }

QString GetCartSpeechText(const PlayoutCart*, bool) { return {}; }

bool InitialiseTool(const QString& toolName, int options, bool showSplash, QString& forcedProfile,
                    bool& usePlayoutInterfaces) {
  using namespace startupswitches;
  using namespace RegistryTools;

  // 1-2.
  g_toolName = toolName;
  ToolObjects& objects = tool();
  GeneralTools::SetApp(QCoreApplication::instance());
  InitialiseDebugMode();
  line(QStringLiteral("Started InitialiseTool"), indent::In);
  const QString stored = storedCommandLine(programCommandLine());
  GeneralTools::SetCommandLine(stored);

  // 3-5. One copy only; the components the program needs.
  if (!present(stored, QStringLiteral("/NOPREVCHECK"))) {
    line(QStringLiteral("Check if already running"));
    if (GeneralTools::AppAlreadyRunning()) {
      line(QStringLiteral("Exit as App already running"), indent::Out);
      tellStartRefused(QStringLiteral("another copy is running (it holds ") + GeneralTools::InstanceLockPath() +
                       QLatin1Char(')'));
      return false;
    }
    // No other copy is known to run, but none could be kept out either: the start is refused all
    // the same, and the real cause is told where an engineer looks (the log may not be writable).
    if (const QString failure = GeneralTools::InstanceLockFailure(); !failure.isEmpty()) {
      const QString why =
          QStringLiteral("the lock file ") + GeneralTools::InstanceLockPath() + QLatin1Char(' ') + failure;
      line(QStringLiteral("Exit as ") + why, indent::Out);
      tellStartRefused(why);
      return false;
    }
  }
  if (!SystemInfo::IsMDACInstalled(true, QString())) {
    line(QStringLiteral("Exit as No MDAC Installed"), indent::Out);
    tellStartRefused(QStringLiteral("the Qt SQLite driver is not installed (Debian package libqt6sql6-sqlite)"));
    return false;
  }
  if (!SystemInfo::IsIE4Installed(true)) {
    line(QStringLiteral("Exit as IE4+ not Installed"), indent::Out);
    return false;
  }

  // 6. "/SCHEDULE" and "/IMPORT" are accepted and change nothing in this program.
  setSilentMode(present(stored, QStringLiteral("/SILENT")));
  showSplash = showSplash && !SilentMode();
  line(QStringLiteral("Read StartupOptions ") + stored);

  // 7-8.
  line(QStringLiteral("Checking/Creating All Users\\App Data\\Olvane v3 folder"));
  FileSystemTools::CreateFolder(ProductFamilyFolder(), 0);
  line(QStringLiteral("Initalising Localisation"));
  LocalisationFN::InitialiseLocalisation(true);

  // 9. The splash, with its two progress icons.
  QPointer<frmSplash> splash;
  if (showSplash) {
    splash = frmSplash::load();
    splash->setNumberIcons(2);
    splash->SetIconInfo(1, QStringLiteral("local"), QStringLiteral("Local Settings"));
    splash->SetIconInfo(2, QStringLiteral("playout"), QStringLiteral("Audio Systems"));
    splash->SetCurrentAction(QStringLiteral("Initialising Tool"));
    splash->showModeless();
    QCoreApplication::processEvents();
  }
  auto action = [&splash](const QString& text) {
    if (splash) splash->SetCurrentAction(text);
  };

  // 10. The profile.
  QString profile;
  if (options & tooloptions::ChooseProfile) {
    ProfileLibrary library;
    const QString typed = profileValue(programCommandLine());
    if (!typed.isEmpty()) {
      profile = typed;
      line(QStringLiteral("Command line forcing Profile '") + shown(profile) + QLatin1Char('\''));
    } else if (!forcedProfile.isEmpty()) {
      profile = forcedProfile;
      line(QStringLiteral("Forcing Profile (not via Command Line) '") + shown(profile) + QLatin1Char('\''));
    } else {
      action(QStringLiteral("Creating Profile Library"));
      line(QStringLiteral("Creating Profile Library"));
      profile = ReadString(HKEY_CURRENT_USER, ToolsRegistryKey(), QStringLiteral("LastProfile"),
                           ProfileLibrary::firstProfileName());
      library.setSuggestedProfile(profile);
      line(QStringLiteral("Getting Profile Name") +
           (profile.isEmpty() ? QString() : QStringLiteral(" (Suggesting '") + shown(profile) + QStringLiteral("')")));
      profile = library.ChooseProfile(ProfileLibrary::defaultProfilesKey(), nullptr);
      if (!profile.isEmpty()) {
        WriteString(HKEY_CURRENT_USER, ToolsRegistryKey(), QStringLiteral("LastProfile"), profile,
                    ProfileLibrary::firstProfileName());
      }
      if (profile.isEmpty()) {
        line(QStringLiteral("No Profile chosen so finished"), indent::Out);
        // A chooser closed by a shutdown of the system is a normal close, not a refusal.
        if (!systemCloseAsked()) tellStartRefused(QStringLiteral("no profile was chosen"));
        return false;
      }
      line(QStringLiteral("Profile Chosen: '") + shown(profile) + QLatin1Char('\''));
    }
    // The name becomes part of registry keys and folder paths: one that could leave them (or
    // names nothing) is refused as no profile at all.
    if (!ProfileLibrary::isAcceptableName(profile)) {
      line(QStringLiteral("Refused the Profile name '") + shown(profile) +
           QStringLiteral("': it cannot name a profile"));
      line(QStringLiteral("No Profile chosen so finished"), indent::Out);
      tellStartRefused(QStringLiteral("the profile name '") + shown(profile) +
                       QStringLiteral("' cannot name a profile (it is blank, or holds '/', '\\', '..' or a "
                                      "control character)"));
      return false;
    }
  } else {
    profile = ProfileLibrary::firstProfileName();
  }
  setProfileName(profile);

  // 11. The profile's folders.
  const QString profileFolder = joinPath({ProductFamilyFolder(), QStringLiteral("Profiles"), profile});
  const QString toolProfileFolder =
      joinPath({ProductFamilyFolder(), QStringLiteral("Tools"), toolName, QStringLiteral("Profiles"), profile});
  setProfileFolders(profileFolder, toolProfileFolder);
  FileSystemTools::CreateFolder(profileFolder, 0);
  FileSystemTools::CreateFolder(toolProfileFolder, 0);

  // 12-13. The audio settings of the profile.
  if (splash) splash->SetIconInfo(1, QStringLiteral("localon"), QStringLiteral("Local Settings"));
  const int level = GeneralTools::DebugMode();
  action(QStringLiteral("Creating Audio Settings Interface"));
  line(QStringLiteral("Creating Audio Settings Interface"));
  objects.audioSettings = std::make_unique<AudioSettingsInterface>();
  AudioSettingsInterface::setCurrent(objects.audioSettings.get());
  line(QStringLiteral("Setting AudioSettings DebugMode=") + QString::number(level));
  objects.audioSettings->setDebugMode(level);
  action(QStringLiteral("Loading Audio Settings Profile"));
  line(QStringLiteral("Loading Profile '") + shown(profile) + QStringLiteral("' into Audio Settings Interface"));
  objects.audioSettings->LoadProfile(profile, 0, 12);

  // 14. "/PLAYERS=" overrides the number of players (values outside 1 to 32767 are ignored).
  const qint16 players = playersValue(stored);
  if (players >= 1 && players != objects.audioSettings->NumberPlayers()) {
    line(QStringLiteral("Overriding NumberPlayers to ") + QString::number(players));
    objects.audioSettings->setNumberPlayers(players);
  }

  // 15. The playout system's general interface and its audio object, the cart store.
  if (usePlayoutInterfaces) {
    action(QStringLiteral("Creating Playout Interface (General)"));
    line(QStringLiteral("Creating Playout Interface (General)"));
    objects.general = std::make_unique<PlayoutGeneralInterface>();
    PlayoutGeneralInterface::setCurrent(objects.general.get());
    line(QStringLiteral("Setting StationCore DebugMode=") + QString::number(level));
    objects.general->setDebugMode(level);
    objects.general->PlayoutAudio()->setAudioSettings(objects.audioSettings.get());
    if (objects.general->OpenProfile(profile, true, -1, -1) == 0) {
      // The name was accepted above, so its settings could not be written.
      const QString why = QStringLiteral("the profile '") + shown(profile) +
                          QStringLiteral("' could not be opened: its settings could not be written below ") +
                          machineRoot();
      line(QStringLiteral("Exit as ") + why, indent::Out);
      tellStartRefused(why);
      return false;
    }
    if (!objects.general->AttachApplication(QCoreApplication::instance(), true)) return false;
    action(QStringLiteral("Creating Playout Interface (Audio)"));
    line(QStringLiteral("Creating Playout Interface (Audio)"));
    CartStore* store = objects.general->PlayoutAudio();
    CartStore::setCurrent(store);
    if (store->Library() && store->AudioSettings() && store->AudioSettings()->FollowLibraryFormat()) {
      store->AudioSettings()->setAudioFormat(store->Library()->DefaultAudioFormat(0).Settings);
    }
  }

  // 16. The second icon stands for the playout system, which is now ready.
  if (splash) {
    splash->SetIconInfo(2, QStringLiteral("playouton"), QStringLiteral("Audio Systems"));
    action(QStringLiteral("Finished Initialising Tool"));
    DateTimeTools::Pause(0.3, false);
  }

  // 17.
  line(QStringLiteral("Finished OK"), indent::Out);
  return true;
}

void TerminateTool() {
  line(QStringLiteral("Start TerminateTool "), indent::In);
  ToolObjects& objects = tool();
  if (CartStore::current()) CartStore::setCurrent(nullptr);
  if (objects.general) {
    PlayoutGeneralInterface::setCurrent(nullptr);
    objects.general.reset();
  }
  if (objects.audioSettings) {
    AudioSettingsInterface::setCurrent(nullptr);
    objects.audioSettings.reset();
  }
  frmSplash::unload();
  line(QStringLiteral("Finished OK"), indent::Out);
}

}  // namespace kestrune
