// RegistryTools inside a write group: nothing reaches the hive before commit, readers see the
// gathered changes, nested groups join the outer one and take back only their own changes.
#include <gtest/gtest.h>

#include "common/RegistryTools.h"
#include "common/RegistryWriteGroup.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::RegistryTools;

namespace {
const QString kKey = QStringLiteral("Software\\Test\\Group");
constexpr RegRoot HKLM = RegRoot::LocalMachine;
}  // namespace

TEST(RegistryWriteGroup, ChangesWaitForTheCommitAndReadersSeeThemMeanwhile) {
  test::ScopedMachineRoot root;
  ASSERT_TRUE(WriteString(HKLM, kKey + "\\Old", "Name", "old"));
  ASSERT_TRUE(WriteLong(HKLM, kKey, "Kept", 5));
  {
    WriteGroup group;
    EXPECT_TRUE(DeleteKey(HKLM, kKey));
    EXPECT_FALSE(KeyExists(HKLM, kKey + "\\Old"));
    EXPECT_FALSE(KeyExists(HKLM, kKey));
    EXPECT_EQ(ReadLong(HKLM, kKey, "Kept", -1), -1);
    EXPECT_TRUE(WriteString(HKLM, kKey + "\\NEW\\Deep", "Name", "new"));
    EXPECT_TRUE(WriteLong(HKLM, kKey, "kept", -1));
    EXPECT_TRUE(KeyExists(HKLM, kKey));
    EXPECT_TRUE(KeyExists(HKLM, kKey + "\\new"));
    EXPECT_EQ(ReadString(HKLM, kKey + "\\new\\deep", "NAME"), "new");
    EXPECT_EQ(ReadLong(HKLM, kKey, "Kept"), -1);
    EXPECT_TRUE(DeleteValue(HKLM, kKey, "Kept"));
    EXPECT_EQ(ReadLong(HKLM, kKey, "Kept", 7), 7);
    // The hive itself is untouched so far.
    EXPECT_TRUE(Registry::instance().keyExists(HKLM, kKey + "\\Old"));
    EXPECT_EQ(Registry::instance().value(HKLM, kKey, "Kept")->dword, 5u);
    EXPECT_TRUE(group.commit());
  }
  Registry::resetInstance();  // read back from the file
  EXPECT_FALSE(KeyExists(HKLM, kKey + "\\Old"));
  EXPECT_EQ(ReadString(HKLM, kKey + "\\New\\Deep", "Name"), "new");
  EXPECT_EQ(ReadLong(HKLM, kKey, "Kept", 7), 7);
}

TEST(RegistryWriteGroup, AGroupThatEndsWithoutCommitKeepsNothingAndNestedOnesJoin) {
  test::ScopedMachineRoot root;
  ASSERT_TRUE(WriteString(HKLM, kKey, "Name", "old"));
  {
    WriteGroup dropped;
    WriteString(HKLM, kKey, "Name", "dropped");
  }
  EXPECT_EQ(ReadString(HKLM, kKey, "Name"), "old");
  EXPECT_EQ(WriteGroup::active(), nullptr);

  WriteGroup outer;
  WriteString(HKLM, kKey, "Outer", "1");
  {
    WriteGroup inner;
    WriteString(HKLM, kKey, "Inner", "1");
    inner.discard();  // takes back only its own change
  }
  {
    WriteGroup inner;
    WriteString(HKLM, kKey, "Joined", "1");
    EXPECT_TRUE(inner.commit());
  }
  EXPECT_EQ(WriteGroup::active(), &outer);
  EXPECT_FALSE(Registry::instance().value(HKLM, kKey, "Joined")) << "the outer group writes it";
  EXPECT_TRUE(outer.commit());
  EXPECT_EQ(ReadString(HKLM, kKey, "Outer"), "1");
  EXPECT_EQ(ReadString(HKLM, kKey, "Joined"), "1");
  EXPECT_EQ(ReadString(HKLM, kKey, "Inner", "none"), "none");
  EXPECT_EQ(WriteGroup::active(), nullptr);
}
