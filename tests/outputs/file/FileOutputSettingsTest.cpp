// The File/FTP output's settings: storage, defaults, the previous version's import, the update
// file entries and the list operations.
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "outputs/file/FileOutputFixture.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/Registry.h"
#include "service/OutputFactory.h"
#include "service/ServiceGlobals.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;

// Each test starts on the current tree of "Profile1". The services key and the import flag are
// process-wide state that PreviousVersionTreeIsImported changes, so every exit path has to put
// them back.
class FileOutputSettings : public ::testing::Test {
 protected:
  FileOutputSettings() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
    registerWebOutputs();
  }
  // The import test switches both values back itself before its second half, but a failing ASSERT
  // returns before that point. Resetting them here keeps the next test from reading the previous
  // version's tree.
  ~FileOutputSettings() override {
    setImportingPreviousVersion(false);
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
  }
  // Writers and readers in these tests build the key through the same function as the code, so a
  // test depends on the service and output numbers and not on the key's layout.
  static QString outputKey(int service, int output) { return OutputRegistryKey(service, outputtype::FileFTP, output); }
  // ASSERT_TRUE returns from this helper only, which is why it must be void. After a failed write
  // the calling test goes on, with the failure recorded.
  static void text(const QString& key, const QString& name, const QString& value) {
    ASSERT_TRUE(Registry::instance().setString(HKLM, key, name, value));
  }
  static void dword(const QString& key, const QString& name, quint32 value) {
    ASSERT_TRUE(Registry::instance().setDword(HKLM, key, name, value));
  }
  // Reads the hive file itself and not through Registry, so a test sees what really lies on disk.
  static QByteArray hiveBytes() { return readFile(Registry::hivePath(HKLM)); }

  // As a member it is constructed before the constructor's body runs and destroyed after the
  // destructor's body, so it is in place for all the key changes made there.
  ScopedMachineRoot root;
};

// Nearly every field gets a value that differs from its default, because a field that SaveSettings
// or ReadSettings forgot would otherwise pass unnoticed.
TEST_F(FileOutputSettings, EveryValueSurvivesStoreAndRead) {
  cFileOutput o;
  o.UseFTPServer = true;
  o.FTPServerName = QStringLiteral("ftp.example.org");
  o.FTPServerPort = 2121;
  o.FTPUsername = QStringLiteral("station");
  o.FTPPassword = QStringLiteral("Secr3t pass");
  o.FTPUseProxy = -1;
  o.FTPProxyName = QStringLiteral("proxy.example.org");
  o.FTPProxyPort = 8080;
  o.FTPPassiveMode = false;
  o.CopyAdditionalFiles = false;
  o.AlwaysCopyFiles = true;
  // The two entries get opposite flags and different numbers: entry 1 has UseMultipleVersions on,
  // AddNoCache off and 30 seconds, entry 2 the reverse and 60. Entries that were swapped or read
  // from one key would show.
  for (int j = 1; j <= 2; ++j) {
    auto e = std::make_shared<cFileParameters>();
    e->setSourceFileName(QStringLiteral("C:\\Templates\\page%1.html").arg(j));
    e->setDestinationFileName(QStringLiteral("www/page%1.html").arg(j));
    e->UseMultipleVersions = j == 1;
    e->RefreshTagSeconds = 30 * j;
    e->AddNoCache = j == 2;
    e->UseUpdateRules = true;
    e->UpdateRulesUsingItem = j;
    e->UpdateRulesFlags = updaterule::Song | updaterule::News;
    e->SimpleTextFormat = QStringLiteral("simple %1 <KIV_NOW_ITEMTITLE>").arg(j);
    o.AddUpdateFile(e);
  }
  // Service 2 and output 3 differ on purpose: exchanging the two numbers would lead to another
  // key.
  o.SaveSettings(2, 3);
  EXPECT_FALSE(hiveBytes().contains("Secr3t pass")) << "the password is stored scrambled";
  // The in-memory -1 is stored as 1, and the read below turns it back into -1. Code that looks at
  // the registry must therefore not expect the value the object holds.
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, outputKey(2, 3), QStringLiteral("FTPUseProxy")), 1);

  cFileOutput r;
  // A new output is Off, and ReadSettings is what moves it to OK.
  EXPECT_EQ(r.Status(), outputstatus::Off);
  ASSERT_TRUE(r.ReadSettings(2, 3));
  EXPECT_EQ(r.Status(), outputstatus::OK);
  EXPECT_TRUE(r.UseFTPServer);
  EXPECT_EQ(r.FTPServerName, o.FTPServerName);
  EXPECT_EQ(r.FTPServerPort, 2121);
  EXPECT_EQ(r.FTPUsername, o.FTPUsername);
  EXPECT_EQ(r.FTPPassword, o.FTPPassword);
  EXPECT_EQ(r.FTPUseProxy, -1);
  EXPECT_EQ(r.FTPProxyName, o.FTPProxyName);
  EXPECT_EQ(r.FTPProxyPort, 8080);
  EXPECT_FALSE(r.FTPPassiveMode);
  EXPECT_FALSE(r.CopyAdditionalFiles);
  EXPECT_TRUE(r.AlwaysCopyFiles);
  ASSERT_EQ(r.UpdateFileCount(), 2);
  for (int j = 1; j <= 2; ++j) {
    const cFileParameters& a = *o.UpdateFile(j);
    const cFileParameters& b = *r.UpdateFile(j);
    EXPECT_EQ(b.SourceFileName(), a.SourceFileName());
    // Paths are compared with literals and not with the other object, since they are derived from
    // the file names: "C:\Templates\page1.html" gives "C:\Templates\", trailing separator
    // included.
    EXPECT_EQ(b.SourcePath, QStringLiteral("C:\\Templates\\"));
    EXPECT_EQ(b.DestinationFileName(), a.DestinationFileName());
    EXPECT_EQ(b.DestinationPath, QStringLiteral("www/"));
    EXPECT_EQ(b.UseMultipleVersions, a.UseMultipleVersions);
    EXPECT_EQ(b.RefreshTagSeconds, a.RefreshTagSeconds);
    EXPECT_EQ(b.AddNoCache, a.AddNoCache);
    EXPECT_EQ(b.UseUpdateRules, a.UseUpdateRules);
    EXPECT_EQ(b.UpdateRulesUsingItem, a.UpdateRulesUsingItem);
    EXPECT_EQ(b.UpdateRulesFlags, a.UpdateRulesFlags);
    EXPECT_EQ(b.SimpleTextFormat, a.SimpleTextFormat);
  }
}

// Only four values are stored, so whatever else ReadSettings returns is its default for a key that
// exists but lacks the value.
TEST_F(FileOutputSettings, MissingValuesReadTheirDefaults) {
  const QString key = outputKey(1, 1);
  // Neither 5 nor 7 is a value the output stores itself. They read as true and -1, which shows
  // that the numbers are normalised and not taken over.
  dword(key, QStringLiteral("UseFTPServer"), 5);
  dword(key, QStringLiteral("FTPUseProxy"), 7);
  // The count decides how many "FileN" subkeys are read; the entry itself lies in "File1" below
  // the output's key.
  dword(key, QStringLiteral("NumberFiles"), 1);
  text(key + QStringLiteral("\\File1"), QStringLiteral("SourceFileName"), QStringLiteral("/t/now.html"));
  cFileOutput o;
  ASSERT_TRUE(o.ReadSettings(1, 1));
  EXPECT_TRUE(o.UseFTPServer);
  EXPECT_EQ(o.FTPUseProxy, -1);
  EXPECT_EQ(o.FTPServerPort, 21);
  // The proxy port falls back to 21 as well, the same default as the server port.
  EXPECT_EQ(o.FTPProxyPort, 21);
  EXPECT_TRUE(o.FTPPassiveMode);
  // A new output copies pictures, a stored one without the value does not.
  EXPECT_TRUE(cFileOutput().CopyAdditionalFiles);
  EXPECT_FALSE(o.CopyAdditionalFiles);
  EXPECT_FALSE(o.AlwaysCopyFiles);
  ASSERT_EQ(o.UpdateFileCount(), 1);
  const cFileParameters& f = *o.UpdateFile(1);
  EXPECT_EQ(f.SourcePath, QStringLiteral("/t/"));
  EXPECT_TRUE(f.AddNoCache);
  EXPECT_FALSE(f.UseUpdateRules);
  EXPECT_EQ(f.RefreshTagSeconds, 0);
  EXPECT_EQ(f.SimpleTextFormat, cFileParameters::DefaultSimpleTextFormat());
}

// A hand-written tree of the previous version, imported as the main window does it: the outputs
// of the old "Web" list first, then those of the old "File" list.
TEST_F(FileOutputSettings, PreviousVersionTreeIsImported) {
  // The old layout is flat: the output's number ends the value name, as in "FTPServerName1", and
  // an entry's value carries both numbers, so "Output1.SourceFileName2" is file 2 of output 1. The
  // current layout uses subkeys instead.
  const QString old = PreviousServicesKey(QStringLiteral("Profile1")) + QStringLiteral("\\Service1");
  text(old, QStringLiteral("ServiceName"), QStringLiteral("Old Radio"));
  const QString web = old + QStringLiteral("\\Web"), file = old + QStringLiteral("\\File");
  text(web, QStringLiteral("NumberOutputs"), QStringLiteral("2"));
  // Web output 1: everything given, numbers in the loose forms the old version wrote.
  text(web, QStringLiteral("FTPServerName1"), QStringLiteral("ftp.old.example"));
  // The leading digits count and the rest is dropped, so this reads as 2121.
  text(web, QStringLiteral("FTPServerPort1"), QStringLiteral("2121abc"));
  text(web, QStringLiteral("FTPUsername1"), QStringLiteral("olduser"));
  text(web, QStringLiteral("FTPPassword1"), GeneralTools::ScrambleText(QStringLiteral("oldpass"), true));
  text(web, QStringLiteral("FTPUseProxy1"), QStringLiteral("1"));
  text(web, QStringLiteral("FTPProxyName1"), QStringLiteral("proxy.old"));
  // Present but empty is not the same as missing: this port becomes 0, while output 2, which has
  // no such value, gets 21.
  text(web, QStringLiteral("FTPProxyPort1"), QStringLiteral(""));
  dword(web, QStringLiteral("FTPPassiveMode1"), 0);
  text(web, QStringLiteral("Output1.NumberFiles"), QStringLiteral("2"));
  text(web, QStringLiteral("Output1.SourceFileName1"), QStringLiteral("C:\\KIV\\now.htm"));
  text(web, QStringLiteral("Output1.DestinationFileName1"), QStringLiteral("/www/now.htm"));
  text(web, QStringLiteral("Output1.UseMultipleVersions1"), QStringLiteral("1"));
  // Halves round to the even neighbour, so 2.5 becomes 2 and not 3.
  text(web, QStringLiteral("Output1.RefreshTagSeconds1"), QStringLiteral("2.5"));
  text(web, QStringLiteral("Output1.AddNoCache1"), QStringLiteral("0"));
  text(web, QStringLiteral("Output1.UseUpdateRules1"), QStringLiteral("-1"));
  text(web, QStringLiteral("Output1.UpdateRulesUsingItem1"), QStringLiteral("3"));
  text(web, QStringLiteral("Output1.UpdateRulesFlags1"), QStringLiteral("72"));
  // These two tags have old names. The import rewrites them, ITEMNAME to ITEMTITLE and ARTISTS to
  // ARTISTNAMES, and leaves the text between them alone.
  text(web, QStringLiteral("Output1.SimpleTextFormat1"), QStringLiteral("<KIV_NOW_ITEMNAME> - <KIV_NOW_ARTISTS>"));
  // The second entry has a source and nothing else, which checks the defaults of a single entry
  // inside an output that is otherwise fully given.
  text(web, QStringLiteral("Output1.SourceFileName2"), QStringLiteral("C:\\KIV\\next.htm"));
  text(web, QStringLiteral("CopyAdditionalFiles1"), QStringLiteral("1"));
  text(web, QStringLiteral("AlwaysCopyFiles1"), QStringLiteral("1"));
  // Web output 2: nothing but a server name; the defaults apply.
  text(web, QStringLiteral("FTPServerName2"), QStringLiteral("second.example"));
  // File output 1: a server name left behind does not make it an FTP output.
  text(file, QStringLiteral("NumberOutputs"), QStringLiteral("1"));
  text(file, QStringLiteral("FTPServerName1"), QStringLiteral("left.over"));
  text(file, QStringLiteral("Output1.NumberFiles"), QStringLiteral("1"));
  text(file, QStringLiteral("Output1.SourceFileName1"), QStringLiteral("C:\\KIV\\file.txt"));
  text(file, QStringLiteral("Output1.DestinationFileName1"), QStringLiteral("C:\\Out\\file.txt"));

  // Both switches have to be set before LoadService: the flag selects the import and the key says
  // which tree the service is loaded from.
  setImportingPreviousVersion(true);
  setServicesKey(PreviousServicesKey(QStringLiteral("Profile1")));
  cKIVService s;
  ASSERT_TRUE(s.LoadService(1));
  EXPECT_FALSE(s.LoadedIncompletely());
  // Two "Web" outputs and one "File" output share a single list. The "File" output, number 1 in
  // its own old list, therefore becomes number 3.
  ASSERT_EQ(s.OutputCount(outputtype::FileFTP), 3);

  auto* w1 = dynamic_cast<cFileOutput*>(s.FileFTPOutput(1).get());
  ASSERT_TRUE(w1);
  EXPECT_TRUE(w1->UseFTPServer);
  EXPECT_EQ(w1->FTPServerName, QStringLiteral("ftp.old.example"));
  EXPECT_EQ(w1->FTPServerPort, 2121);
  EXPECT_EQ(w1->FTPUsername, QStringLiteral("olduser"));
  EXPECT_EQ(w1->FTPPassword, QStringLiteral("oldpass"));
  // The import keeps the 1 as it is. The same setting read from the current tree gives -1, as the
  // end of this test shows.
  EXPECT_EQ(w1->FTPUseProxy, 1);
  EXPECT_EQ(w1->FTPProxyName, QStringLiteral("proxy.old"));
  EXPECT_EQ(w1->FTPProxyPort, 0) << "an empty text is 0";
  EXPECT_FALSE(w1->FTPPassiveMode);
  EXPECT_TRUE(w1->CopyAdditionalFiles);
  EXPECT_TRUE(w1->AlwaysCopyFiles);
  EXPECT_EQ(w1->Status(), outputstatus::OK);
  ASSERT_EQ(w1->UpdateFileCount(), 2);
  const cFileParameters& f1 = *w1->UpdateFile(1);
  EXPECT_EQ(f1.SourceFileName(), QStringLiteral("C:\\KIV\\now.htm"));
  EXPECT_EQ(f1.SourcePath, QStringLiteral("C:\\KIV\\"));
  EXPECT_EQ(f1.DestinationPath, QStringLiteral("/www/"));
  EXPECT_TRUE(f1.UseMultipleVersions);
  EXPECT_EQ(f1.RefreshTagSeconds, 2) << "halves go to the even neighbour";
  EXPECT_FALSE(f1.AddNoCache);
  EXPECT_TRUE(f1.UseUpdateRules);
  EXPECT_EQ(f1.UpdateRulesUsingItem, 3);
  EXPECT_EQ(f1.UpdateRulesFlags, 72);
  EXPECT_EQ(f1.SimpleTextFormat, QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
  const cFileParameters& f2 = *w1->UpdateFile(2);
  EXPECT_EQ(f2.DestinationFileName(), QString());
  EXPECT_TRUE(f2.AddNoCache);
  EXPECT_EQ(f2.SimpleTextFormat, cFileParameters::DefaultSimpleTextFormat());

  auto* w2 = dynamic_cast<cFileOutput*>(s.FileFTPOutput(2).get());
  EXPECT_TRUE(w2->UseFTPServer);
  EXPECT_EQ(w2->FTPServerPort, 21);
  EXPECT_EQ(w2->FTPProxyPort, 21);
  EXPECT_TRUE(w2->FTPPassiveMode);
  // The import treats a missing value like a stored output without it, so this is false although a
  // newly created output has true.
  EXPECT_FALSE(w2->CopyAdditionalFiles);
  EXPECT_EQ(w2->UpdateFileCount(), 0);

  auto* f = dynamic_cast<cFileOutput*>(s.FileFTPOutput(3).get());
  EXPECT_FALSE(f->UseFTPServer);
  EXPECT_EQ(f->FTPServerName, QStringLiteral("left.over"));
  ASSERT_EQ(f->UpdateFileCount(), 1);
  EXPECT_EQ(f->UpdateFile(1)->DestinationPath, QStringLiteral("C:\\Out\\"));

  // The "Web" outputs are under the current tree at once; the loader stored the "File" one.
  EXPECT_EQ(RegistryTools::ReadString(HKLM, outputKey(1, 1), QStringLiteral("FTPServerName")),
            QStringLiteral("ftp.old.example"));
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, outputKey(1, 1), QStringLiteral("FTPUseProxy")), 1);
  EXPECT_EQ(
      RegistryTools::ReadString(HKLM, outputKey(1, 1) + QStringLiteral("\\File1"), QStringLiteral("SimpleTextFormat")),
      f1.SimpleTextFormat);
  // The fallback of -5 tells a stored 0 from a missing value; with a fallback of 0 the check would
  // pass even if nothing had been written.
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, outputKey(1, 3), QStringLiteral("UseFTPServer"), -5), 0);

  // Stored and read again from the current tree, the output is what was imported.
  setImportingPreviousVersion(false);
  // The key and the flag change back before the store, so that the service is written to, and then
  // loaded from, the current tree.
  setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
  s.StoreServiceInformation();
  cKIVService again;
  ASSERT_TRUE(again.LoadService(1));
  auto* r1 = dynamic_cast<cFileOutput*>(again.FileFTPOutput(1).get());
  // Imported as 1, stored as 1 and now read as -1: this is the one checked field whose in-memory
  // value changes over the round trip.
  EXPECT_EQ(r1->FTPUseProxy, -1);
  EXPECT_EQ(r1->FTPPassword, QStringLiteral("oldpass"));
  EXPECT_EQ(r1->UpdateFile(1)->UpdateRulesFlags, 72);
  EXPECT_EQ(again.OutputCount(outputtype::FileFTP), 3);
}

// A missing key with nothing in the previous version either: the output keeps its new values and
// nothing is stored.
TEST_F(FileOutputSettings, NothingToImportStoresNothing) {
  cFileOutput o;
  // The false return says that nothing was read, yet the status still becomes OK, so callers
  // cannot tell the two cases apart by Status().
  EXPECT_FALSE(o.ReadSettings(4, 2));
  EXPECT_EQ(o.Status(), outputstatus::OK);
  EXPECT_TRUE(o.CopyAdditionalFiles);
  EXPECT_EQ(o.FTPServerPort, 21);
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, outputKey(4, 2)));
}

TEST_F(FileOutputSettings, EntriesAndTheirListOperations) {
  // The path part runs up to and including the last separator of either kind, so "a/b\c" gives
  // "a/b\". A name without a separator has an empty path.
  struct PathCase {
    const char* name;
    const char* part;
  } paths[] = {{"C:\\Web\\now.html", "C:\\Web\\"},
               {"pages/now.html", "pages/"},
               {"now.html", ""},
               {"a/b\\c", "a/b\\"},
               {"", ""}};
  for (const PathCase& c : paths)
    EXPECT_EQ(cFileParameters::GetPathPart(QString::fromLatin1(c.name)), QString::fromLatin1(c.part)) << c.name;
  cFileParameters p;
  p.setDestinationFileName(QStringLiteral("/srv/www/now.html"));
  EXPECT_EQ(p.DestinationPath, QStringLiteral("/srv/www/"));
  // Clearing the name clears the path too; a path left from the earlier name would be stale.
  p.setDestinationFileName(QString());
  EXPECT_EQ(p.DestinationPath, QString());

  // The read-only rule properties: every type while the rules are off, else by bit.
  EXPECT_TRUE(p.UpdateIfAdvert() && p.UpdateIfSong() && p.UpdateIfUnknown());
  p.UseUpdateRules = true;
  // With the rules on, a type passes only if its bit is set. The Voice bit is the one that answers
  // for UpdateIfVoiceCustom.
  p.UpdateRulesFlags = updaterule::Voice | updaterule::News;
  EXPECT_TRUE(p.UpdateIfVoiceCustom() && p.UpdateIfNews());
  EXPECT_FALSE(p.UpdateIfAdvert() || p.UpdateIfCart() || p.UpdateIfJingle() || p.UpdateIfSong() || p.UpdateIfUnknown());

  cFileOutput o;
  auto make = [](const char* name) {
    auto e = std::make_shared<cFileParameters>();
    e->setSourceFileName(QString::fromLatin1(name));
    return e;
  };
  // Joins the source names in list order, so one comparison checks the content, the order and the
  // length. Positions count from 1.
  auto names = [&] {
    QStringList l;
    for (int i = 1; i <= o.UpdateFileCount(); ++i) l << o.UpdateFile(i)->SourceFileName();
    return l.join(QLatin1Char(','));
  };
  // The return value is the new entry's position, counted from 1, which also equals the new
  // length.
  EXPECT_EQ(o.AddUpdateFile(make("a")), 1);
  EXPECT_EQ(o.AddUpdateFile(make("b")), 2);
  EXPECT_EQ(o.AddUpdateFile(make("c")), 3);
  EXPECT_EQ(o.GetInformationString(), QStringLiteral("Update 3 files"));
  o.setUpdateFile(2, make("B"));
  EXPECT_EQ(names(), QStringLiteral("a,B,c"));
  // Position 4 is one past the end of a list of three, and setting it appends.
  o.setUpdateFile(4, make("d"));
  EXPECT_EQ(names(), QStringLiteral("a,B,c,d"));
  o.RemoveUpdateFile(1);
  // Three entries remain after the first removal, so 9 is out of range and is ignored. The first
  // removal moved the others down, which makes "B" number 1.
  o.RemoveUpdateFile(9);
  EXPECT_EQ(names(), QStringLiteral("B,c,d"));
  // An out-of-range read gives a null pointer, so callers have to check before they use the entry.
  EXPECT_EQ(o.UpdateFile(4), nullptr);
  EXPECT_EQ(o.DeleteFileName(1), QString());
}

}  // namespace
