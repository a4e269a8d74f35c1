/*
 * Exercises the RegistryTools functions by writing values under one key and reading them back
 * through readers of the same or another type. The tests that use the key share its path, so each
 * declares a ScopedMachineRoot first and counts on finding nothing there from an earlier test.
 * Reads never fail outright here: a missing or unusable value yields the caller's default, and a
 * number too large for the reader yields the nearest limit.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "support/TestSupport.h"

using namespace kestrune;
namespace RT = kestrune::RegistryTools;

namespace {

const QString kKey = QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\P\\Service1");

TEST(RegistryTools, ReadsBackWhatWasWrittenWhateverTheDefault) {
  test::ScopedMachineRoot root;
  EXPECT_FALSE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, kKey));
  EXPECT_EQ(
      RT::ReadString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServiceName"), QStringLiteral("Unknown Service")),
      QStringLiteral("Unknown Service"));
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("NumberUpdatesOnServer"), 25), 25);
  // Line breaks, quotes, a backslash, braces and characters beyond Latin-1 must all survive the
  // round trip unchanged.
  const QString text = QStringLiteral("Line 1\r\nLine \"2\" \\ {x} \u00e9\u4e2d");
  // The value equals the default passed with it, yet it must still be stored. The reads below use
  // other defaults, so a skipped write would show up: InstantUpdate would come back as 7 instead
  // of 0.
  ASSERT_TRUE(RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServiceName"), text, text));
  ASSERT_TRUE(RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("UpdateOnTimingChange"), -1, -1));
  ASSERT_TRUE(RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstantUpdate"), 0, 0));
  EXPECT_TRUE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, kKey));
  // Key paths and value names are matched without regard to case.
  EXPECT_TRUE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, kKey.toUpper()));
  EXPECT_EQ(RT::ReadString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("servicename")), text);
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("UpdateOnTimingChange"), 0), -1);
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstantUpdate"), 7), 0);
  EXPECT_FALSE(RT::KeyExists(RT::HKEY_CURRENT_USER, kKey));
}

TEST(RegistryTools, TextAndNumberCrossReads) {
  test::ScopedMachineRoot root;
  RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort1"), QStringLiteral("4000"));
  RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Junk"), QStringLiteral("abc"));
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Neg"), -5);
  // Text that holds a number converts, so "4000" reads as 4000, while "abc" does not and gives the
  // default 9.
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort1"), 1), 4000);
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Junk"), 9), 9);
  EXPECT_EQ(RT::ReadString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Neg")), QStringLiteral("-5"));
  // A nonzero number counts as true, negative ones included.
  EXPECT_TRUE(RT::ReadBoolean(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Neg")));
}

// A stored number outside the reader's range is brought to the nearest limit and logged, while one
// in range, or a default used for a missing value, passes silently.
TEST(RegistryTools, NarrowReadersClampWithADebugLine) {
  test::ScopedMachineRoot root;
  setDebugMode(5);
  setDebugPath(root.path() + QStringLiteral("/dbg/"));
  resetDebugLogState();
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort"), 70000);
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("MaxNumberChars"), -40000);
  RT::WriteLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("PollSeconds"), 20);
  RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Huge"), QStringLiteral("99999999999"));
  EXPECT_EQ(RT::ReadInteger16(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort"), 4000), 32767);
  EXPECT_EQ(RT::ReadInteger16(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("MaxNumberChars"), 128), -32768);
  EXPECT_EQ(RT::ReadInteger16(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("PollSeconds"), 0), 20);
  EXPECT_EQ(RT::ReadInteger16(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Missing"), 4000), 4000);
  // The same stored 70000 meets a different limit here: 65535 from the caller's range, not the
  // 32767 of the 16-bit reader.
  EXPECT_EQ(RT::ReadLongInRange(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort"), 1, 1, 65535), 65535);
  EXPECT_EQ(RT::ReadLong(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Huge"), 0), 2147483647);
  QFile log(root.path() + QStringLiteral("/dbg/OlvaneKIV4.") + QDate::currentDate().toString("yyyyMMdd") + ".log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(log.readAll());
  // Four reads were clamped: ServerPort twice, MaxNumberChars and Huge. PollSeconds and Missing
  // add no line.
  EXPECT_EQ(text.count(QStringLiteral("outside")), 4);
  EXPECT_TRUE(text.contains(QStringLiteral("\"ServerPort\" under \"") + kKey + QStringLiteral("\" is 70000")));
  // Debug mode and path are set through free functions and outlast this test, so they are put back
  // for the tests that follow.
  setDebugMode(0);
  setDebugPath({});
}

TEST(RegistryTools, DeleteKeyAndValueTolerateMissing) {
  test::ScopedMachineRoot root;
  RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\DAB\\Output1"), QStringLiteral("ServerName"),
                  QStringLiteral("h"));
  RT::WriteString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("A"), QStringLiteral("1"));
  EXPECT_TRUE(RT::DeleteValue(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("A")));
  // Deleting a value that is already gone still counts as success, and the same holds for the key
  // below.
  EXPECT_TRUE(RT::DeleteValue(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("A")));
  EXPECT_EQ(RT::ReadString(RT::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("A"), QStringLiteral("gone")),
            QStringLiteral("gone"));
  // Deleting a key takes its subkeys along: DAB\Output1 was written beneath it and must be gone
  // too.
  EXPECT_TRUE(RT::DeleteKey(RT::HKEY_LOCAL_MACHINE, kKey));
  EXPECT_FALSE(RT::KeyExists(RT::HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\DAB\\Output1")));
  EXPECT_TRUE(RT::DeleteKey(RT::HKEY_LOCAL_MACHINE, kKey));
}

TEST(RegistryTools, ReadIniValue) {
  test::ScopedMachineRoot root;
  const QString file = root.path() + QStringLiteral("/Custom.ini");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[General]\r\nOutputName=\"My Out\"\r\n");
  // Closing flushes the buffered bytes to disk, which has to happen before ReadIniValue opens the
  // file by its path.
  f.close();
  // Section and name match in any case, and the quotes around the value are not part of the
  // result.
  EXPECT_EQ(RT::ReadIniValue(QStringLiteral("general"), QStringLiteral("outputname"), QStringLiteral("d"), file),
            QStringLiteral("My Out"));
  EXPECT_EQ(RT::ReadIniValue(QStringLiteral("General"), QStringLiteral("Missing"), QStringLiteral("d"), file),
            QStringLiteral("d"));
}

}  // namespace
