// The playout stand-in's profile library, audio settings and general interface.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include "common/DateTimeTools.h"
#include "common/RegistryTools.h"
#include "platform/Paths.h"
#include "playout/AudioSettingsInterface.h"
#include "playout/CartStore.h"
#include "playout/FileLocationsModel.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/ProfileLibrary.h"
#include "support/TestSupport.h"

namespace kestrune {
namespace {

using namespace RegistryTools;

// Missing parent folders are made first, since QFile::open creates a file but no folder. An
// existing file is cut to the single byte written here. The ASSERT leaves only this helper: a
// failed open is recorded as a failure, yet the calling test carries on.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

// Outer blanks and a single dot are accepted, while a name of blanks alone, two dots in a row
// anywhere, either slash, and control characters including 0x7f are refused. A backslash would
// open a further registry level and a slash a further folder.
TEST(ProfileLibrary, NamesThatCouldLeaveAKeyOrFolderAreNoProfiles) {
  for (const char* good : {"Profile1", "Studio 2", "  Studio  ", "a.b", "Café"})
    EXPECT_TRUE(ProfileLibrary::isAcceptableName(QString::fromUtf8(good))) << good;
  for (const char* bad : {"", "   ", "a\\b", "a/b", "..", "x..y", "tab\there", "new\nline", "del\x7f"})
    EXPECT_FALSE(ProfileLibrary::isAcceptableName(QString::fromUtf8(bad))) << bad;
}

// Runs one library object through several registry states, so it also shows that offer() reads the
// stored profiles afresh on each call.
TEST(ProfileLibrary, OffersTheStoredProfilesAndTheSuggestion) {
  test::ScopedMachineRoot root;
  const QString key = ProfileLibrary::defaultProfilesKey();
  ProfileLibrary library;
  struct Case {
    QStringList stored;
    QString suggested;
    QStringList offered;
    // Index into offered, not into stored; the two differ once the names are sorted.
    int selected;
  };
  // With Night and breakfast stored and "night" suggested, the names sort without regard to case
  // to breakfast, Night, and the suggestion selects index 1 in its stored spelling. A new
  // suggestion such as Studio goes in front at index 0. An unacceptable suggestion or stored name
  // is left out, and if nothing remains Profile1 is offered.
  const std::vector<Case> cases{
      {{}, QString(), {QStringLiteral("Profile1")}, 0},
      {{}, QStringLiteral("Studio"), {QStringLiteral("Studio")}, 0},
      {{QStringLiteral("Night"), QStringLiteral("breakfast")},
       QStringLiteral("night"),
       {QStringLiteral("breakfast"), QStringLiteral("Night")},
       1},
      {{QStringLiteral("Night")}, QStringLiteral("Studio"), {QStringLiteral("Studio"), QStringLiteral("Night")}, 0},
      {{QStringLiteral("Night")}, QStringLiteral("../x"), {QStringLiteral("Night")}, 0},
      {{QStringLiteral("a..b")}, QString(), {QStringLiteral("Profile1")}, 0},
  };
  for (const Case& c : cases) {
    // Profiles are subkeys of this key, so without the deletion the names of one case would turn
    // up in the next.
    Registry::instance().deleteKey(RegRoot::LocalMachine, key);
    for (const QString& name : c.stored) Registry::instance().createKey(RegRoot::LocalMachine, key + '\\' + name);
    library.setSuggestedProfile(c.suggested);
    const ProfileOffer offer = library.offer(key);
    EXPECT_EQ(offer.profiles, c.offered) << c.suggested.toStdString();
    EXPECT_EQ(offer.selected, c.selected) << c.suggested.toStdString();
  }
}

TEST(ProfileLibrary, ChooseProfileAsksTheInstalledChooserAndNeverAnswersABadName) {
  test::ScopedMachineRoot root;
  ProfileLibrary library;
  // Must run before a chooser is installed below, because the chooser belongs to the class and not
  // to this library object.
  EXPECT_EQ(library.ChooseProfile(ProfileLibrary::defaultProfilesKey()), QString()) << "no chooser: no choice";
  QString answer = QStringLiteral("Profile1");
  // The chooser reads answer by reference, so assigning the variable later changes the next reply
  // without installing another chooser.
  auto previous = ProfileLibrary::setChooser([&answer](const ProfileOffer&, QWidget*) { return answer; });
  EXPECT_EQ(library.ChooseProfile(ProfileLibrary::defaultProfilesKey()), QStringLiteral("Profile1"));
  answer = QStringLiteral("..\\evil");
  EXPECT_EQ(library.ChooseProfile(ProfileLibrary::defaultProfilesKey()), QString());
  // Needed before the test returns: the installed chooser refers to the local answer, which would
  // be gone when a later caller asked.
  ProfileLibrary::setChooser(previous);
}

TEST(AudioSettings, LoadProfileReadsTheProfilesValuesOrTheirDefaults) {
  test::ScopedMachineRoot root;
  AudioSettingsInterface audio;
  // Nothing is stored for Studio yet, and loading still succeeds with the defaults; absent values
  // are no error.
  ASSERT_TRUE(audio.LoadProfile(QStringLiteral("Studio"), 0, 12));
  EXPECT_EQ(audio.NumberPlayers(), AudioSettingsInterface::kDefaultNumberPlayers);
  EXPECT_FALSE(audio.FollowLibraryFormat());
  EXPECT_EQ(audio.AudioFormat(), AudioSettingsInterface::defaultAudioFormat());

  const QString key = AudioSettingsInterface::registryKey(QStringLiteral("Studio"));
  EXPECT_EQ(key, QStringLiteral("Software\\Kestrune\\Olvane v3\\Profiles\\Studio\\AudioSettings"));
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("NumberPlayers"), 9);
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("FollowLibraryFormat"), 1);
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AudioFormat"), QStringLiteral("PCM 48000 Hz"));
  // Values are read at load time, so the same object has to load the profile again to see what was
  // just written.
  ASSERT_TRUE(audio.LoadProfile(QStringLiteral("Studio")));
  EXPECT_EQ(audio.NumberPlayers(), 9);
  EXPECT_TRUE(audio.FollowLibraryFormat());
  EXPECT_EQ(audio.AudioFormat(), QStringLiteral("PCM 48000 Hz"));
  // A stored count a 16-bit number cannot hold is held within 1 to 32767.
  WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("NumberPlayers"), 100000);
  ASSERT_TRUE(audio.LoadProfile(QStringLiteral("Studio")));
  // The stored value is clamped rather than cut to its low 16 bits, which would turn 100000 into
  // -31072.
  EXPECT_EQ(audio.NumberPlayers(), 32767);
  // An override lasts for the run only.
  audio.setNumberPlayers(3);
  EXPECT_EQ(ReadLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("NumberPlayers")), 100000);

  // A refused name fails even on an object that has already loaded a profile.
  EXPECT_FALSE(audio.LoadProfile(QStringLiteral("a/b")));
}

// OpenProfile answers with a number, 1 for opened and 0 for refused, whereas ReloadProfile and
// AttachApplication answer true or false.
TEST(PlayoutGeneral, OpenProfileRegistersItAndMakesTheFoldersButRefusesBadNames) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  EXPECT_EQ(general.OpenProfile(QStringLiteral(".."), true), 0);
  EXPECT_EQ(general.OpenProfile(QStringLiteral("   "), true), 0);
  // Has to stand before the successful open, which creates folders; here it shows that the name is
  // checked before anything is made on disk.
  EXPECT_FALSE(QDir(PlayoutGeneralInterface::playoutFolder()).exists());

  EXPECT_EQ(general.OpenProfile(QStringLiteral("Studio"), true, -1, -1), 1);
  EXPECT_EQ(general.ProfileName(), QStringLiteral("Studio"));
  // The registry starts empty under the scoped root, so the one name listed was put there by
  // OpenProfile itself, and the two refused names left no trace.
  EXPECT_EQ(ProfileLibrary::Profiles(ProfileLibrary::defaultProfilesKey()), QStringList{QStringLiteral("Studio")});
  for (int number : PlayoutGeneralInterface::folderNumbers())
    EXPECT_TRUE(QDir(general.FileLocation(number)).exists()) << number;

  EXPECT_FALSE(general.AttachApplication(nullptr, true));
  EXPECT_TRUE(general.AttachApplication(QCoreApplication::instance(), true));
  EXPECT_EQ(general.AttachedApplication(), QCoreApplication::instance());
}

// Callers may keep the CartStore pointer across a reload: the object stays the same while the file
// behind it changes.
TEST(PlayoutGeneral, TheCartStoreFollowsAMovedDataFolderOnReload) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  ASSERT_EQ(general.OpenProfile(QStringLiteral("Studio"), true), 1);
  CartStore* store = general.PlayoutAudio();
  ASSERT_TRUE(store->isOpen());
  EXPECT_EQ(general.PlayoutAudio(), store);
  EXPECT_NE(store->Library(), nullptr);
  PlayoutCart cart;
  cart.number = QStringLiteral("S100");
  // This cart exists only in the first folder's file. The count of 0 after the reload therefore
  // proves that another file was opened and that carts are not carried over.
  ASSERT_TRUE(store->store(cart));

  const QString moved = joinPath(root.path(), QStringLiteral("elsewhere"));
  // Registry values for folders are named by the folder's number, here "1" for the folder that
  // holds the cart store. Writing the value alone moves nothing; the reload below picks it up.
  WriteString(HKEY_LOCAL_MACHINE, PlayoutGeneralInterface::registryKey(), QStringLiteral("1"), moved);
  ASSERT_TRUE(general.ReloadProfile(QStringLiteral("Studio"), true));
  EXPECT_EQ(general.PlayoutAudio(), store) << "the program keeps one cart store object";
  EXPECT_TRUE(store->isOpen());
  EXPECT_EQ(store->path(), joinPath(moved, CartStore::fileName()));
  EXPECT_EQ(store->count(), 0);
  EXPECT_FALSE(general.ReloadProfile(QStringLiteral("a\\b"), true));
}

// Covers two file listings: play logs chosen by day number, and support files chosen by kind.
TEST(PlayoutGeneral, PlayLogsAndSupportFiles) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  const QString logs = general.FileLocation(PlayoutGeneralInterface::kMessageLogFolder);
  const QDate day(2024, 3, 30);
  const qint32 first = DateTimeTools::DateToDaySerial(day);
  touch(joinPath(logs, QStringLiteral("PlayLog-20240330.log")));
  touch(joinPath(logs, QStringLiteral("PlayLog-20240401.log")));
  touch(joinPath(logs, QStringLiteral("PlayLog-20240402.log")));
  EXPECT_EQ(LogFileList::fileNameOfDay(first), QStringLiteral("PlayLog-20240330.log"));
  // Both ends of the range count: first is 30 March and first + 2 is 1 April. The day between has
  // no file and is passed over without a gap entry, and 2 April lies outside.
  EXPECT_EQ(general.LogFiles().GetLogFiles(first, first + 2),
            (QStringList{joinPath(logs, QStringLiteral("PlayLog-20240330.log")),
                         joinPath(logs, QStringLiteral("PlayLog-20240401.log"))}));
  // A range whose end comes before its start gives an empty list; the two days are not swapped.
  EXPECT_TRUE(general.LogFiles().GetLogFiles(first + 1, first).isEmpty());

  const QString data = general.FileLocation(PlayoutGeneralInterface::kDataFolder);
  // Called for its effect alone: opening the store creates its file in the data folder, which the
  // cart store listing below expects to find.
  general.PlayoutAudio();
  touch(joinPath(data, QStringLiteral("Station.ini")));
  // The journal beside the store must appear in neither listing, although its name begins with the
  // store's file name.
  touch(joinPath(data, CartStore::fileName() + QStringLiteral("-journal")));
  EXPECT_EQ(general.GetFiles(PlayoutGeneralInterface::kSettingsFiles),
            QStringList{QFileInfo(joinPath(data, QStringLiteral("Station.ini"))).absoluteFilePath()});
  EXPECT_EQ(general.GetFiles(PlayoutGeneralInterface::kCartStoreFiles),
            QStringList{QFileInfo(joinPath(data, CartStore::fileName())).absoluteFilePath()});
  EXPECT_TRUE(general.GetFiles(2).isEmpty());
}

// A row index is not a folder number: row 0 is folder 1, row 3 is folder 4 and row 4 is folder 12.
// The registry uses the folder numbers as value names.
TEST(FileLocations, ChangedFoldersAreStoredAndDefaultsDropTheirValue) {
  test::ScopedMachineRoot root;
  const QString key = PlayoutGeneralInterface::registryKey();
  WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("4"), QStringLiteral("/srv/logs"));
  FileLocationsModel model;
  ASSERT_EQ(model.rows().size(), PlayoutGeneralInterface::folderNumbers().size());
  EXPECT_EQ(model.rows()[3].folder, QStringLiteral("/srv/logs"));
  EXPECT_FALSE(model.changed());
  // With nothing edited, apply() answers false, so its result tells whether something was stored
  // and not whether an error occurred.
  EXPECT_FALSE(model.apply());

  // Blanks around the text are trimmed, backslashes become slashes and the closing slash goes,
  // giving C:/Playout/Data.
  model.setFolder(0, QStringLiteral("  C:\\Playout\\Data\\  "));  // typed the Windows way
  model.setFolder(3, QString());                                  // back to the default
  // After trimming, this equals the default of folder 12, so no value is stored; a value would pin
  // the folder to today's default.
  model.setFolder(4, PlayoutGeneralInterface::defaultFileLocation(12) + QStringLiteral(" "));
  EXPECT_TRUE(model.changed());
  ASSERT_TRUE(model.apply());
  PlayoutGeneralInterface general;
  EXPECT_EQ(general.FileLocation(1), QStringLiteral("C:/Playout/Data"));
  EXPECT_EQ(general.FileLocation(4), PlayoutGeneralInterface::defaultFileLocation(4));
  EXPECT_FALSE(Registry::instance().value(RegRoot::LocalMachine, key, QStringLiteral("4")).has_value());
  EXPECT_FALSE(Registry::instance().value(RegRoot::LocalMachine, key, QStringLiteral("12")).has_value());
  EXPECT_FALSE(model.changed());
}

TEST(FileLocations, ShowingAsksTheInstalledOpenerAndWithoutOneChangesNothing) {
  test::ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  // Installing an empty opener returns the one in place, which is kept so that it can be put back
  // at the end.
  PlayoutGeneralInterface::FileLocationsOpener previous = PlayoutGeneralInterface::setFileLocationsOpener({});
  EXPECT_FALSE(general.ShowFileLocations(true, true, true));
  QStringList asked;
  char ownerStandIn = 0;
  QWidget* const owner = reinterpret_cast<QWidget*>(&ownerStandIn);  // only passed on, never used
  // The flag serves twice: as the third argument, which reaches the opener as floating, and as the
  // opener's reply, which ShowFileLocations must hand back unchanged.
  for (const bool changed : {false, true}) {
    PlayoutGeneralInterface::setFileLocationsOpener([&, changed](bool floating, QWidget* o) {
      asked << QString::fromLatin1(floating ? "floating" : "not floating") +
                   QString::fromLatin1(o == owner ? " over the owner" : " over another");
      return changed;
    });
    EXPECT_EQ(general.ShowFileLocations(true, true, changed, owner), changed);
  }
  EXPECT_EQ(asked.join(QLatin1Char('|')), QStringLiteral("not floating over the owner|floating over the owner"));
  // Also drops the last lambda, which holds references to asked and owner and must not outlive
  // them.
  PlayoutGeneralInterface::setFileLocationsOpener(std::move(previous));
}

}  // namespace
}  // namespace kestrune
