// The IP/serial output's stored values, the previous version's import, its texts and its
// registration with the output factory and the dialog table.
#include <gtest/gtest.h>

#include "common/RegistryTools.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/Registry.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;
namespace RT = kestrune::RegistryTools;

namespace {

// Saves an IP/serial output to the registry and reads it back, then checks defaults, the import
// from the older key layout, the display texts and the registration. Each settings test works
// under a machine root of its own with the profile "Studio", which the paths built by key() also
// name, so the two must stay the same. Data goes from an output's fields through SaveSettings to a
// key per service, kind and output number, and comes back through ReadSettings, whose result tells
// an import from a plain read. The texts and the registration need no stored values.
struct IPSerialSettings : ::testing::Test {
  ScopedMachineRoot root;
  void SetUp() override { setProfileName(QStringLiteral("Studio")); }
  static QString key(const char* kind, int service, int output) {
    return QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Studio\\Service%1\\%2\\Output%3")
        .arg(service)
        .arg(QString::fromLatin1(kind))
        .arg(output);
  }
};

// Fields get values away from their defaults, such as mode 1 instead of 0, so that one which is
// not stored or not read back shows up as a difference.
TEST_F(IPSerialSettings, EveryValueIsStoredWithItsKindAndReadBack) {
  cIPSerialOutput a;
  a.SerialMode = 1;
  a.SerialAddress = QStringLiteral("rds.local:7000");
  // An empty string has to be stored as such. If it counted as missing, the second output would
  // read "9600,n,8,1" instead.
  a.Settings.clear();
  a.HandShaking = 3;
  a.CloseAfterSend = true;
  // The line break and the quotes check that the text comes back unaltered from the registry.
  a.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>\r\nline \"two\""));
  a.AppendCharsFormat = QStringLiteral("{0D}{0A}");
  a.AlternateStrings = QStringLiteral("Alt one|FILE:sched.txt");
  a.AlternateStringsWhenEmpty = false;
  a.TravelActivateFormat = QStringLiteral("RT+ON{0D}");
  a.TravelDeactivateFormat = QString();
  a.MaxNumberChars = 64;
  a.UseSlowSend = true;
  a.SaveSettings(2, 3);

  const QString k = key("Serial", 2, 3);
  struct Stored {
    const char* name;
    bool dword;
  };
  const Stored values[] = {{"Mode", true},
                           {"Address", false},
                           {"Settings", false},
                           {"Handshaking", true},
                           {"CloseAfterSend", true},
                           {"SimpleTextFormat", false},
                           {"AppendCharsFormat", false},
                           {"AlternateStrings", false},
                           {"AlternateStringsWhenEmpty", true},
                           {"TravelActivateFormat", false},
                           {"TravelDeactivateFormat", false},
                           {"MaxNumberChars", true},
                           {"UseSlowSend", true}};
  // Only numbers are told from other types here: true means a DWORD, false any other type.
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    const auto stored = Registry::instance().value(RegRoot::LocalMachine, k, QString::fromLatin1(v.name));
    // ASSERT ends the test here, so the optional is not dereferenced while empty.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type == RegValue::Type::Dword, v.dword);
  }
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, k, QStringLiteral("CloseAfterSend")), 1);
  // The 7 is the fallback for a missing value, so reading 0 proves that false was really written.
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, k, QStringLiteral("AlternateStringsWhenEmpty"), 7), 0);

  cIPSerialOutput b;
  EXPECT_FALSE(b.ReadSettings(2, 3));  // only an import answers true
  EXPECT_EQ(b.SerialMode, 1);
  EXPECT_EQ(b.SerialAddress, a.SerialAddress);
  EXPECT_EQ(b.Settings, QString());
  EXPECT_EQ(b.HandShaking, 3);
  EXPECT_TRUE(b.CloseAfterSend);
  EXPECT_EQ(b.SimpleTextFormat(), a.SimpleTextFormat());
  EXPECT_EQ(b.AppendCharsFormat, a.AppendCharsFormat);
  EXPECT_EQ(b.AlternateStrings, a.AlternateStrings);
  EXPECT_FALSE(b.AlternateStringsWhenEmpty);
  EXPECT_EQ(b.TravelActivateFormat, a.TravelActivateFormat);
  EXPECT_EQ(b.TravelDeactivateFormat, QString());
  EXPECT_EQ(b.MaxNumberChars, 64);
  EXPECT_TRUE(b.UseSlowSend);

  // A custom output's base keeps its values under "Custom".
  a.RegBaseType = QStringLiteral("Custom");
  // Output number 4 has not been saved before, so the check for an absent "Serial" key cannot be
  // upset by the first save.
  a.SaveSettings(2, 4);
  EXPECT_TRUE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, key("Custom", 2, 4)));
  EXPECT_FALSE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, key("Serial", 2, 4)));
}

TEST_F(IPSerialSettings, MissingValuesTakeTheirDefaultsAndBigLengthsAreHeld) {
  const QString k = key("Serial", 1, 1);
  // This single value also makes the key exist. Without the key ReadSettings would turn to the
  // import instead of filling in defaults.
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, k, QStringLiteral("MaxNumberChars"), 70000);
  cIPSerialOutput o;
  // The template is treated differently from the address set next: with no stored value it keeps
  // what the object holds, while the address "9" goes back to "1".
  o.setSimpleTextFormat(QStringLiteral("kept"));
  o.SerialAddress = QStringLiteral("9");
  o.ReadSettings(1, 1);
  EXPECT_EQ(o.SerialMode, 0);
  EXPECT_EQ(o.SerialAddress, QStringLiteral("1"));
  EXPECT_EQ(o.Settings, QStringLiteral("9600,n,8,1"));
  EXPECT_EQ(o.SimpleTextFormat(), QStringLiteral("kept"));
  EXPECT_TRUE(o.AlternateStringsWhenEmpty);
  EXPECT_EQ(o.TravelActivateFormat, QStringLiteral("TA=1{0D}{0A}"));
  EXPECT_EQ(o.TravelDeactivateFormat, QStringLiteral("TA=0{0D}{0A}"));
  // 70000 is held at 32767, the largest signed 16-bit number, and not wrapped round to 4464.
  EXPECT_EQ(o.MaxNumberChars, 32767);
  EXPECT_FALSE(o.UseSlowSend);
}

TEST_F(IPSerialSettings, MissingKeyImportsThePreviousVersionAndStoresItAtOnce) {
  // The old layout has one key for all serial outputs of a service and puts the output number at
  // the end of the value name, so output 2 reads "CommPort2".
  const QString old = QStringLiteral("Software\\Kestrune\\KIV v3\\Profiles\\Studio\\Service1\\Serial");
  auto put = [&](const char* name, const QString& v) {
    RT::WriteString(RT::HKEY_LOCAL_MACHINE, old, QString::fromLatin1(name), v);
  };
  // Output 1's port is also the default address. Taking the wrong suffix, or none, would give "1"
  // and not the expected "4".
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, old, QStringLiteral("CommPort1"), 1);
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, old, QStringLiteral("CommPort2"), 4);
  put("Settings2", QStringLiteral("19200,e,7,1"));
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, old, QStringLiteral("Handshaking2"), 2);
  // Both field names are old ones. The import has to rewrite them to <KIV_NOW_ITEMTITLE> and
  // <KIV_NOW_ARTISTNAMES>.
  put("SimpleTextFormat2", QStringLiteral("Now <KIV_NOW_ITEMNAME> by <KIV_NOW_ARTISTS>"));
  // The old flags and lengths are strings: "0" and "1" must become booleans, and "40 chars" yields
  // its leading number, 40.
  put("AlternateStringsWhenEmpty2", QStringLiteral("0"));
  put("MaxNumberChars2", QStringLiteral("40 chars"));
  put("UseSlowSend2", QStringLiteral("1"));

  cIPSerialOutput o;
  // Set beforehand to show that the import puts the mode back to 0, as the old values describe a
  // COM port.
  o.SerialMode = 1;
  o.CloseAfterSend = true;
  EXPECT_TRUE(o.ReadSettings(1, 2));
  EXPECT_EQ(o.SerialMode, 0);
  EXPECT_EQ(o.SerialAddress, QStringLiteral("4"));
  EXPECT_EQ(o.Settings, QStringLiteral("19200,e,7,1"));
  EXPECT_EQ(o.HandShaking, 2);
  EXPECT_EQ(o.SimpleTextFormat(), QStringLiteral("Now <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>"));
  EXPECT_FALSE(o.AlternateStringsWhenEmpty);
  EXPECT_EQ(o.MaxNumberChars, 40);
  EXPECT_TRUE(o.UseSlowSend);
  EXPECT_TRUE(o.CloseAfterSend);  // the previous version had none: left as it was
  EXPECT_EQ(o.TravelActivateFormat, QStringLiteral("TA=1{0D}{0A}"));

  // Stored at once under the current key; the next read finds it there.
  const QString k = key("Serial", 1, 2);
  EXPECT_EQ(RT::ReadString(RT::HKEY_LOCAL_MACHINE, k, QStringLiteral("Address")), QStringLiteral("4"));
  EXPECT_EQ(RT::ReadString(RT::HKEY_LOCAL_MACHINE, k, QStringLiteral("Settings")), QStringLiteral("19200,e,7,1"));
  cIPSerialOutput again;
  // False, because the import has already created the current key and nothing is imported a second
  // time.
  EXPECT_FALSE(again.ReadSettings(1, 2));
  EXPECT_EQ(again.SerialAddress, QStringLiteral("4"));

  // A custom output's base takes nothing from the old IP/serial list.
  cIPSerialOutput base;
  // Service and output number still match the old values, so only the base type keeps them from
  // being imported.
  base.RegBaseType = QStringLiteral("Custom");
  EXPECT_FALSE(base.ReadSettings(1, 2));
  EXPECT_EQ(base.SerialAddress, QStringLiteral("1"));
  // Reading plain defaults creates no key, unlike an import.
  EXPECT_FALSE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, key("Custom", 1, 2)));
}

TEST(IPSerialTexts, InformationAndStatusTexts) {
  struct Info {
    qint32 mode;
    const char* address;
    const char* text;
  };
  // Mode 0 is shown as a port, while modes 1 and 2 share the "IP:" text.
  for (const Info c :
       {Info{0, "2", "Port: 2"}, Info{1, "host:23", "IP: host:23"}, Info{2, "10.0.0.5:23", "IP: 10.0.0.5:23"}}) {
    cIPSerialOutput o;
    o.SerialMode = c.mode;
    o.SerialAddress = QString::fromLatin1(c.address);
    EXPECT_EQ(o.GetInformationString(), QString::fromLatin1(c.text));
  }
  cIPSerialOutput o;
  // Starts at 0 so that yellow can only come from GetStatusString, which returns the colour
  // through its argument.
  qint32 colour = 0;
  EXPECT_EQ(o.Status(), 0);
  EXPECT_EQ(o.GetStatusString(colour), QStringLiteral("Off"));
  EXPECT_EQ(colour, statuscolour::Yellow);
  EXPECT_EQ(o.outputType(), 5);
  EXPECT_EQ(o.GetShortTypeDescription(), QStringLiteral("IP/Serial"));
  EXPECT_EQ(o.SimpleTextFormat(), cIPSerialOutput::kDefaultTemplate);
  EXPECT_EQ(o.RegBaseType, QStringLiteral("Serial"));
}

TEST(IPSerialRegistration, FactoryAndDialogTableKnowTheKind) {
  // Has to run first, since it enters the kind in both the factory and the dialog table.
  registerBroadcastOutputs();
  iKIVOutputPtr made = outputfactory::createOutput(outputtype::Serial);
  ASSERT_TRUE(made);
  EXPECT_NE(std::dynamic_pointer_cast<cIPSerialOutput>(made), nullptr);
  EXPECT_NE(dynamic_cast<iKIVSerialOutput*>(made.get()), nullptr);
  // The factory also finds the kind by its text, here in lower case.
  EXPECT_NE(outputfactory::createOutput(QStringLiteral("serial")), nullptr);
  EXPECT_TRUE(outputdialogs::hasOutputDialog(outputtype::Serial));
}

}  // namespace
