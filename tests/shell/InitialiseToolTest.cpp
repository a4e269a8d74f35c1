// The tool start-up in the test process: the profile choice, the playout objects and their release.
#include <gtest/gtest.h>

#include <QDir>

#include "ProgramRun.h"
#include "ShellTestSupport.h"
#include "common/RegistryTools.h"
#include "playout/AudioSettingsInterface.h"
#include "playout/CartLibrary.h"
#include "playout/CartStore.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/ServiceGlobals.h"
#include "shell/ShellGlobals.h"
#include "shell/Tools4Common.h"
#include "shell/frmSplash.h"

namespace kestrune::test {
namespace {

using namespace RegistryTools;

const QString kProfiles = QStringLiteral("Software\\Kestrune\\Olvane v3\\Profiles");

// Starts the tool with the profile option set and the playout objects wanted, unless a test says
// otherwise. A false result means that start-up ended without a profile.
bool initialise(QString forced = {}, bool usePlayout = true, int options = tooloptions::ChooseProfile) {
  return InitialiseTool(QStringLiteral("OlvaneKIV"), options, true, forced, usePlayout);
}

QString lastProfile() {
  return ReadString(HKEY_CURRENT_USER, ToolsRegistryKey(), QStringLiteral("LastProfile"), QStringLiteral("<none>"));
}

class InitialiseToolTest : public ::testing::Test {
 protected:
  // "/SILENT": no splash, so no fade and no pause; "/NOPREVCHECK": the test process takes no lock.
  StartupEnvironment env{{QStringLiteral("/SILENT"), QStringLiteral("/NOPREVCHECK")}};
  // Runs before env is destroyed, so the tool is released while its environment still stands. It
  // also follows tests whose start-up was refused or that have already called TerminateTool
  // themselves.
  void TearDown() override { TerminateTool(); }
};

TEST_F(InitialiseToolTest, TheChooserOffersTheStoredProfilesWithTheLastOneSelectedAndRemembersTheChoice) {
  // Three stored names lead to two offers: "bad..name" is left out, and the other two come in an
  // order that ignores case. A plain comparison would put "Studio B" first, as a capital S sorts
  // before a small one.
  for (const char* name : {"Studio B", "studio a", "bad..name"})
    Registry::instance().createKey(RegRoot::LocalMachine, kProfiles + QLatin1Char('\\') + QString::fromLatin1(name));
  WriteString(HKEY_CURRENT_USER, ToolsRegistryKey(), QStringLiteral("LastProfile"), QStringLiteral("Studio B"));
  ScriptedProfileChooser chooser(QStringLiteral("studio a"));

  ASSERT_TRUE(initialise());
  // Stops the test here if the chooser was not asked exactly once, since offers[0] is read next.
  ASSERT_EQ(chooser.offers.size(), 1u);
  EXPECT_EQ(chooser.offers[0].profiles, (QStringList{QStringLiteral("studio a"), QStringLiteral("Studio B")}));
  // Index 1 is "Studio B", the stored last profile, in the sorted list; the scripted answer then
  // picks the other entry, so the suggestion and the choice can be told apart.
  EXPECT_EQ(chooser.offers[0].selected, 1);
  EXPECT_EQ(lastProfile(), QStringLiteral("studio a"));
  EXPECT_EQ(ProfileName(), QStringLiteral("studio a"));
  EXPECT_TRUE(QDir(ProfileFolder()).exists());
  EXPECT_TRUE(ToolProfileFolder().endsWith(QStringLiteral("/Olvane v3/Tools/OlvaneKIV/Profiles/studio a")));
  EXPECT_TRUE(QDir(ToolProfileFolder()).exists());
  QString missing;
  EXPECT_TRUE(containsInOrder(
      env.debugLines(),
      {QStringLiteral("Creating Profile Library"), QStringLiteral("Getting Profile Name (Suggesting 'Studio B')"),
       QStringLiteral("Profile Chosen: 'studio a'"), QStringLiteral("Finished OK")},
      &missing))
      << missing.toStdString();
}

TEST_F(InitialiseToolTest, ACancelledChoiceEndsStartUpAndLeavesTheLastProfileAlone) {
  ScriptedProfileChooser chooser;  // answers nothing, as Cancel does
  EXPECT_FALSE(initialise());
  EXPECT_EQ(lastProfile(), QStringLiteral("<none>"));
  EXPECT_TRUE(env.debugLines().contains(QStringLiteral("No Profile chosen so finished")));
  // Profile folders are made only after a choice, so a cancelled start leaves none behind; nor
  // does it get as far as creating the audio settings.
  EXPECT_FALSE(QDir(ProductFamilyFolder() + QStringLiteral("/Profiles")).exists());
  EXPECT_EQ(AudioSettingsInterface::current(), nullptr);

  // A cancel after an earlier choice keeps that choice.
  WriteString(HKEY_CURRENT_USER, ToolsRegistryKey(), QStringLiteral("LastProfile"), QStringLiteral("Studio"));
  EXPECT_FALSE(initialise());
  EXPECT_EQ(lastProfile(), QStringLiteral("Studio"));
}

TEST_F(InitialiseToolTest, ANewMachineOffersProfile1AndKnowsItAfterwards) {
  ScriptedProfileChooser chooser(QStringLiteral("Profile1"));
  ASSERT_TRUE(initialise());
  ASSERT_EQ(chooser.offers.size(), 1u);
  EXPECT_EQ(chooser.offers[0].profiles, QStringList{QStringLiteral("Profile1")});
  EXPECT_EQ(chooser.offers[0].selected, 0);
  EXPECT_TRUE(env.debugLines().contains(QStringLiteral("Getting Profile Name (Suggesting 'Profile1')")));
  // The chosen name is now among the stored profiles, though nothing was stored before the start.
  EXPECT_EQ(ProfileLibrary::Profiles(kProfiles), QStringList{QStringLiteral("Profile1")});
}

TEST_F(InitialiseToolTest, AForcedProfileNeedsNoChooserAndIsCheckedLikeATypedOne) {
  // The scripted answer differs from the expected profile, so both the empty list of offers and
  // the profile name would show it if the chooser were used.
  ScriptedProfileChooser chooser(QStringLiteral("never asked"));
  ASSERT_TRUE(initialise(QStringLiteral("Studio F")));
  EXPECT_TRUE(chooser.offers.empty());
  EXPECT_EQ(ProfileName(), QStringLiteral("Studio F"));
  EXPECT_TRUE(env.debugLines().contains(QStringLiteral("Forcing Profile (not via Command Line) 'Studio F'")));
  // Releases the first start before the next one, as one test starts the tool several times.
  TerminateTool();

  EXPECT_FALSE(initialise(QStringLiteral("../Studio")));
  EXPECT_TRUE(
      env.debugLines().contains(QStringLiteral("Refused the Profile name '../Studio': it cannot name a profile")));
  // This holds after the successful start with "Studio F" as well as the refused one: a forced
  // profile is not remembered as the last choice.
  EXPECT_EQ(lastProfile(), QStringLiteral("<none>"));

  // Without the profile option the profile is always the first one.
  ASSERT_TRUE(initialise(QString(), true, 0));
  EXPECT_EQ(ProfileName(), QStringLiteral("Profile1"));
  EXPECT_TRUE(chooser.offers.empty());
}

TEST_F(InitialiseToolTest, ThePlayoutObjectsLiveUntilTerminateTool) {
  // Both values must be in place before the start. The profile is told to follow the library's
  // format and the library is given one, so the AudioFormat check below expects the library's
  // string although the profile has none of its own written here.
  WriteLong(HKEY_LOCAL_MACHINE, AudioSettingsInterface::registryKey(QStringLiteral("Studio")),
            QStringLiteral("FollowLibraryFormat"), 1);
  WriteString(HKEY_LOCAL_MACHINE, CartLibrary::registryKey(), QStringLiteral("DefaultAudioFormat"),
              QStringLiteral("MPEG Layer 2 256 kbit/s"));
  ASSERT_TRUE(initialise(QStringLiteral("Studio")));
  AudioSettingsInterface* audio = AudioSettingsInterface::current();
  // These three are assertions that end the test, because the pointers are dereferenced below.
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(PlayoutGeneralInterface::current(), nullptr);
  ASSERT_NE(CartStore::current(), nullptr);
  // The current cart store is the very object the general interface hands out, not a second one.
  EXPECT_EQ(CartStore::current(), PlayoutGeneralInterface::current()->PlayoutAudio());
  EXPECT_TRUE(CartStore::current()->isOpen());
  EXPECT_EQ(CartStore::current()->AudioSettings(), audio);
  EXPECT_EQ(audio->ProfileName(), QStringLiteral("Studio"));
  EXPECT_EQ(audio->DebugMode(), 10);
  EXPECT_EQ(PlayoutGeneralInterface::current()->DebugMode(), 10);
  EXPECT_EQ(audio->AudioFormat(), QStringLiteral("MPEG Layer 2 256 kbit/s"));

  // Remembers how many lines the start has logged, so that mid(before) leaves only those of
  // TerminateTool and the comparison can be exact.
  const qsizetype before = env.debugLines().size();
  TerminateTool();
  EXPECT_EQ(CartStore::current(), nullptr);
  EXPECT_EQ(PlayoutGeneralInterface::current(), nullptr);
  EXPECT_EQ(AudioSettingsInterface::current(), nullptr);
  EXPECT_EQ(env.debugLines().mid(before),
            (QStringList{QStringLiteral("Start TerminateTool "), QStringLiteral("Finished OK")}));

  // Without the playout interfaces there is no general interface and no cart store.
  ASSERT_TRUE(initialise(QStringLiteral("Studio"), false));
  EXPECT_NE(AudioSettingsInterface::current(), nullptr);
  EXPECT_EQ(PlayoutGeneralInterface::current(), nullptr);
  EXPECT_EQ(CartStore::current(), nullptr);
}

// "/SILENT" keeps the splash away while the tool starts; without it the splash is up when the
// tool has started (the main window's load closes it later).
TEST(InitialiseToolSplash, SilentShowsNoSplashWhileTheToolStarts) {
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "/SILENT" : "no switch");
    QStringList arguments{QStringLiteral("/NOPREVCHECK")};
    if (silent) arguments << QStringLiteral("/SILENT");
    // Each pass has its own environment and, with no fixture here, calls TerminateTool itself
    // before that environment goes.
    StartupEnvironment env(arguments);
    ASSERT_TRUE(initialise(QStringLiteral("Studio")));
    EXPECT_EQ(frmSplash::loaded() != nullptr, !silent);
    TerminateTool();
    // No main window is loaded in this test, so it is TerminateTool that must have removed the
    // splash of the second pass.
    EXPECT_EQ(frmSplash::loaded(), nullptr);
  }
}

}  // namespace
}  // namespace kestrune::test
