// The DAB output's registry values, the previous version's import and its place in the service's
// load and store.
#include <gtest/gtest.h>

#include "common/GeneralTools.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/Registry.h"
#include "service/OutputFactory.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// Checks how a DAB output's settings travel between the object and the registry. SaveSettings
// writes them under a key of the output's own, and ReadSettings takes them back from there,
// filling in defaults and holding numbers to their range. When that key does not exist,
// ReadSettings takes the values from the older key, which several outputs share, and stores them
// under the new key in the same call. The last test goes the same way through a whole service,
// which stores its outputs and has a second service object load them.
constexpr RegRoot HKLM = RegRoot::LocalMachine;

class DABOutputSettings : public ::testing::Test {
 protected:
  // The root member is constructed before this body runs, so the profile and the services key are
  // set with the test root already in place. Both must be set before a test builds a key or reads
  // an output.
  DABOutputSettings() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
  }
  static QString key(int output) { return OutputRegistryKey(1, outputtype::DAB, output); }
  static QString legacyKey() { return PreviousKindRegistryKey(1, QStringLiteral("DAB")); }
  static std::optional<RegValue> stored(const QString& k, const QString& name) {
    return Registry::instance().value(HKLM, k, name);
  }
  // ASSERT_TRUE can only stand in a function returning void, and on failure it leaves this helper
  // alone: the test records the failure and carries on.
  static void setText(const QString& k, const QString& name, const QString& value) {
    ASSERT_TRUE(Registry::instance().setString(HKLM, k, name, value));
  }
  static void setDword(const QString& k, const QString& name, quint32 value) {
    ASSERT_TRUE(Registry::instance().setDword(HKLM, k, name, value));
  }
  // Numbers and flag differ from the defaults, so a setting that is lost on the way shows up:
  // 40001 against 4000, 35 against 20, false against true. 40001 also lies above 32767, which a
  // signed 16-bit port could not hold, and a limit of 0 must come back as 0 and not as the default
  // 128.
  static void fill(cDABOutput& o) {
    o.ServerName = QStringLiteral("dab.example");
    o.ServerPort = 40001;
    o.ServiceName = QStringLiteral("Kestrune FM");
    o.ServicePassword = QStringLiteral("on-air pw");
    o.ListenServerPort = 4100;
    o.ListenServiceName = QStringLiteral("Relay In");
    o.ListenServicePassword = QStringLiteral("relay pw");
    o.PollSeconds = 35;
    o.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
    o.AppendCharsFormat = QStringLiteral("{0D}{0A}");
    o.AlternateStrings = QStringLiteral("A|FILE:sched.txt|");
    o.AlternateStringsWhenEmpty = false;
    o.MaxNumberChars = 0;
  }
  // Compares field by field with EXPECT, so one run reports each difference. A new setting needs a
  // line here and a value in fill, and it changes the count of 13 in the round trip test.
  static void expectSame(const cDABOutput& a, const cDABOutput& b) {
    EXPECT_EQ(a.ServerName, b.ServerName);
    EXPECT_EQ(a.ServerPort, b.ServerPort);
    EXPECT_EQ(a.ServiceName, b.ServiceName);
    EXPECT_EQ(a.ServicePassword, b.ServicePassword);
    EXPECT_EQ(a.ListenServerPort, b.ListenServerPort);
    EXPECT_EQ(a.ListenServiceName, b.ListenServiceName);
    EXPECT_EQ(a.ListenServicePassword, b.ListenServicePassword);
    EXPECT_EQ(a.PollSeconds, b.PollSeconds);
    EXPECT_EQ(a.SimpleTextFormat(), b.SimpleTextFormat());
    EXPECT_EQ(a.AppendCharsFormat, b.AppendCharsFormat);
    EXPECT_EQ(a.AlternateStrings, b.AlternateStrings);
    EXPECT_EQ(a.AlternateStringsWhenEmpty, b.AlternateStringsWhenEmpty);
    EXPECT_EQ(a.MaxNumberChars, b.MaxNumberChars);
  }

  test::ScopedMachineRoot root;
};

TEST_F(DABOutputSettings, AllThirteenValuesRoundTripWithPasswordsScrambled) {
  cDABOutput saved;
  fill(saved);
  saved.SaveSettings(1, 2);
  // The count catches a value that is written but that expectSame does not know of.
  EXPECT_EQ(Registry::instance().valueNames(HKLM, key(2)).size(), 13);
  EXPECT_EQ(stored(key(2), "ServerPort")->dword, 40001u);
  EXPECT_EQ(stored(key(2), "AlternateStringsWhenEmpty")->dword, 0u);
  // The two passwords are stored in different forms: this one is exactly what ScrambleText gives,
  // while the listening password must differ from that.
  EXPECT_EQ(stored(key(2), "ServicePassword")->text, GeneralTools::ScrambleText("on-air pw"));
  const QString listen = stored(key(2), "ListenServicePassword")->text;
  EXPECT_FALSE(listen.contains("relay")) << listen.toStdString();
  EXPECT_NE(listen, GeneralTools::ScrambleText("relay pw"));  // told apart from a clear value

  cDABOutput read;
  EXPECT_TRUE(read.ReadSettings(1, 2));
  expectSame(read, saved);

  // An older version stored the listening password in clear: it reads as it stands.
  setText(key(2), "ListenServicePassword", "clear pw");
  EXPECT_TRUE(read.ReadSettings(1, 2));
  EXPECT_EQ(read.ListenServicePassword, "clear pw");
  // An empty stored text is a valid value too and must read as an empty password.
  setText(key(2), "ListenServicePassword", "");
  EXPECT_TRUE(read.ReadSettings(1, 2));
  EXPECT_EQ(read.ListenServicePassword, "");
}

TEST_F(DABOutputSettings, MissingValuesTakeDefaultsAndNumbersKeepToTheirRange) {
  // With the output's own key present, though empty, ReadSettings has no reason to import, so each
  // missing value falls to its default.
  ASSERT_TRUE(Registry::instance().createKey(HKLM, key(1)));
  cDABOutput read;
  // These two are set beforehand to tell two kinds of default apart: a missing server name becomes
  // empty, while a missing template leaves the object's current one.
  read.setSimpleTextFormat(QStringLiteral("kept"));
  read.ServerName = QStringLiteral("replaced");
  EXPECT_TRUE(read.ReadSettings(1, 1));
  EXPECT_EQ(read.ServerName, "");
  EXPECT_EQ(read.ServerPort, 4000);
  EXPECT_EQ(read.ListenServerPort, 4000);
  EXPECT_EQ(read.PollSeconds, 20);
  EXPECT_EQ(read.SimpleTextFormat(), "kept");  // the current template is the default
  EXPECT_TRUE(read.AlternateStringsWhenEmpty);
  EXPECT_EQ(read.MaxNumberChars, 128);
  EXPECT_FALSE(Registry::instance().keyExists(HKLM, legacyKey()));

  // Too large a number is held at the top of its range: 70000 becomes 65535 for a port, and 40000
  // becomes 32767 for the length limit, the most a qint16 holds.
  setDword(key(1), "ServerPort", 70000);
  // As a signed 32-bit number this is -1, so it ends at the lower bound 0 and not at 65535.
  setDword(key(1), "ListenServerPort", 0xFFFFFFFF);
  setDword(key(1), "MaxNumberChars", 40000);
  setDword(key(1), "AlternateStringsWhenEmpty", 7);
  EXPECT_TRUE(read.ReadSettings(1, 1));
  EXPECT_EQ(read.ServerPort, 65535);
  EXPECT_EQ(read.ListenServerPort, 0);
  EXPECT_EQ(read.MaxNumberChars, 32767);
  EXPECT_TRUE(read.AlternateStringsWhenEmpty);
}

TEST_F(DABOutputSettings, PreviousVersionValuesAreImportedAndSavedAtOnce) {
  // Two outputs in the old kind key, each value name ending with the output's number.
  setText(legacyKey(), "ServerName2", "old.dab.example");
  // The older version kept numbers and flags as text, so the import has to convert them: "4010" to
  // 4010, and "0" to false.
  setText(legacyKey(), "ServerPort2", "4010");
  setText(legacyKey(), "ServiceName2", "Kestrune Gold");
  setText(legacyKey(), "ServicePassword2", GeneralTools::ScrambleText("gold pw"));
  setText(legacyKey(), "PollSeconds2", "30");
  // Both field names are old ones, and the import must rewrite them to <KIV_NOW_ITEMTITLE> and
  // <KIV_NOW_ARTISTNAMES>.
  setText(legacyKey(), "SimpleTextFormat2", "<KIV_NOW_ITEMNAME> by <KIV_NOW_ARTISTS>");
  setText(legacyKey(), "AppendCharsFormat2", "{0A}");
  // Output 2 has no AlternateStrings2, so its default text becomes the alternate strings. Output 1
  // has both values, and there the alternate strings win.
  setText(legacyKey(), "DefaultText2", "Kestrune Gold - the best");
  setText(legacyKey(), "AlternateStringsWhenEmpty2", "0");
  setText(legacyKey(), "MaxNumberChars2", "64");
  setText(legacyKey(), "DefaultText1", "only a default");
  setText(legacyKey(), "AlternateStrings1", "its own|alternates");

  cDABOutput second;
  EXPECT_TRUE(second.ReadSettings(1, 2));
  EXPECT_EQ(second.ServerName, "old.dab.example");
  EXPECT_EQ(second.ServerPort, 4010);
  EXPECT_EQ(second.ServiceName, "Kestrune Gold");
  EXPECT_EQ(second.ServicePassword, "gold pw");
  EXPECT_EQ(second.PollSeconds, 30);
  EXPECT_EQ(second.SimpleTextFormat(), "<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>");
  EXPECT_EQ(second.AppendCharsFormat, "{0A}");
  EXPECT_EQ(second.AlternateStrings, "Kestrune Gold - the best");
  EXPECT_FALSE(second.AlternateStringsWhenEmpty);
  EXPECT_EQ(second.MaxNumberChars, 64);
  // The old key holds no listening values for this output, so they take their defaults.
  EXPECT_EQ(second.ListenServiceName, "");
  EXPECT_EQ(second.ListenServerPort, 4000);
  // Saved at once under its own key, so the next read takes the current values.
  ASSERT_TRUE(Registry::instance().keyExists(HKLM, key(2)));
  cDABOutput again;
  EXPECT_TRUE(again.ReadSettings(1, 2));
  expectSame(again, second);

  // Output 1 is read after output 2 was imported, so importing one output must leave the other's
  // old values in place. What the old key lacks for output 1 takes the defaults.
  cDABOutput first;
  EXPECT_TRUE(first.ReadSettings(1, 1));
  EXPECT_EQ(first.AlternateStrings, "its own|alternates");
  EXPECT_EQ(first.SimpleTextFormat(), cDABOutput::kDefaultTemplate);
  EXPECT_EQ(first.ServerPort, 4000);
  EXPECT_EQ(first.MaxNumberChars, 128);
  EXPECT_TRUE(first.AlternateStringsWhenEmpty);
}

TEST_F(DABOutputSettings, ServiceLoadsAndStoresItsDabOutputs) {
  // Registration has to come first, as the factory call below depends on it. The kind is asked for
  // in lower case.
  registerBroadcastOutputs();
  auto made = outputfactory::createOutput(QStringLiteral("dab"));
  ASSERT_TRUE(std::dynamic_pointer_cast<cDABOutput>(made));
  EXPECT_EQ(made->outputType(), outputtype::DAB);

  setText(ServiceRegistryKey(1), "ServiceName", "Kestrune FM");
  cKIVService service;
  ASSERT_TRUE(service.LoadService(1));
  auto first = std::make_shared<cDABOutput>();
  fill(*first);
  auto second = std::make_shared<cDABOutput>();
  second->ServiceName = QStringLiteral("Second");
  service.AddDABOutput(first);
  service.AddDABOutput(second);
  service.StoreServiceInformation();

  // A fresh service object is used so that the outputs must come from the registry and not from
  // the objects added above.
  cKIVService loaded;
  ASSERT_TRUE(loaded.LoadService(1));
  ASSERT_EQ(loaded.OutputCount(outputtype::DAB), 2);
  // Outputs are numbered from 1, in the order they were added.
  auto back = std::dynamic_pointer_cast<cDABOutput>(loaded.DABOutput(1));
  ASSERT_TRUE(back);
  expectSame(*back, *first);
  EXPECT_EQ(std::dynamic_pointer_cast<cDABOutput>(loaded.DABOutput(2))->ServiceName, "Second");
}

}  // namespace
