// The previous version's tree ("Software\Kestrune\KIV v3"), written by hand as that version left
// it, imported once and stored under the current tree.
#include "StorageTestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

const QString kOld = PreviousServicesKey("Profile1") + "\\Service1";

void writePreviousTree(const QString& oldLogs) {
  auto text = [](const QString& key, const QString& name, const QString& value) {
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, key, name, value));
  };
  auto dword = [](const QString& key, const QString& name, quint32 value) {
    ASSERT_TRUE(Registry::instance().setDword(RegRoot::LocalMachine, key, name, value));
  };
  text(kOld, "ServiceName", "Old Radio");
  text(kOld, "NoPictureFileName", "old.jpg");
  text(kOld, "LoggingPath", oldLogs);
  text(kOld, "TravelFlagActivateString", " TRAVEL");
  dword(kOld, "TravelFlagDeactivateTimeout", 45);
  dword(kOld, "InstantUpdate", 1);
  text(kOld, "UpdateDisplayInterval", "12.5");  // halves go to the even neighbour
  text(kOld, "UpdateOnTimingChange", "1");
  text(kOld, "ProcessPresenterUpdates", "0");
  text(kOld, "ProcessShowUpdates", " 2 seconds");  // the number at the start
  text(kOld, "FacebookPageID", "never read");
  text(kOld, "NumberUpdatesOnServer", "13.5");
  text(kOld, "LastUpdateOnServerIndex", "99999");  // beyond 16 bits
  dword(kOld, "InfoSourceType", 0);
  dword(kOld, "OlvaneTCPControlPort", 4);
  text(kOld, "InfoSourceFileName", "c:\\old\\now.txt");
  // File/FTP outputs in two old lists; their interval under the current kind key (absent here).
  text(kOld + "\\Web", "NumberOutputs", "2");
  text(kOld + "\\File", "NumberOutputs", "2");
  for (int n = 1; n <= 2; ++n) {
    // One key per old kind; the output number ends each value name.
    text(kOld + "\\Web", QStringLiteral("Label%1").arg(n), QStringLiteral("web %1").arg(n));
    text(kOld + "\\Web", QStringLiteral("Port%1").arg(n), QStringLiteral("%1").arg(10 + n));
    text(kOld + "\\File", QStringLiteral("Label%1").arg(n), QStringLiteral("file %1").arg(n));
    text(kOld + "\\File", QStringLiteral("Port%1").arg(n), QStringLiteral("%1").arg(20 + n));
  }
  text(kOld + "\\HTTPRequest", "NumberOutputs", "1");
  text(kOld + "\\HTTPRequest", "UpdateInterval", "15");
  text(kOld + "\\HTTPRequest", "Label1", "old http");
  text(kOld + "\\Serial", "NumberOutputs", "1");
  dword(kOld + "\\Serial", "UpdateInterval", 5);
  text(kOld + "\\Serial", "Label1", "old serial");
  text(kOld + "\\DAB", "NumberOutputs", "2");
  text(kOld + "\\DAB", "UpdateInterval", "20.5");
  text(kOld + "\\DAB", "Label1", "old dab 1");
  text(kOld + "\\DAB", "Label2", "old dab 2");
  text(kOld + "\\Encoder", "NumberOutputs", "0");
  dword(kOld + "\\KIVRelay", "NumberOutputs", 1);
  dword(kOld + "\\KIVRelay", "UpdateInterval", 3);
  text(kOld + "\\KIVRelay", "Label1", "old relay");  // relays take their defaults
}

}  // namespace

TEST_F(StorageTest, ThePreviousVersionIsImportedOnceAndStoredUnderTheCurrentTree) {
  const QString oldLogs = root.path() + "/old logs";
  writePreviousTree(oldLogs);
  // One output was already moved to the current tree: it reads its own key, not the old one.
  setText(serviceKey() + "\\DAB\\Output2", "Label", "current dab 2");
  const QStringList previousBefore = hive().dump(PreviousServicesKey("Profile1"));

  // As the main window does it: load from the previous tree, then store under the current one.
  setImportingPreviousVersion(true);
  setServicesKey(PreviousServicesKey("Profile1"));
  cKIVService s;
  ASSERT_TRUE(s.LoadService(1));
  EXPECT_FALSE(s.LoadedIncompletely());
  EXPECT_EQ(s.ServiceName, "Old Radio");
  EXPECT_EQ(s.NoPictureFileName, "old.jpg");
  EXPECT_EQ(s.LoggingPath, oldLogs);
  EXPECT_EQ(s.TravelFlagActivateString, " TRAVEL");
  EXPECT_EQ(s.TravelFlagDeactivateTimeout, 45);
  EXPECT_TRUE(s.InstantUpdate);
  EXPECT_EQ(s.UpdateDisplayInterval, 12);
  EXPECT_EQ(s.UpdateOnTimingChange, -1);
  EXPECT_FALSE(s.ProcessPresenterUpdates);
  EXPECT_TRUE(s.ProcessShowUpdates);
  EXPECT_EQ(s.FacebookPageID, "") << "the previous version had none";
  EXPECT_EQ(s.NumberUpdatesOnServer, 14);
  EXPECT_EQ(s.LastUpdateOnServerIndex, 32767);
  EXPECT_EQ(s.OlvaneTCPControlPort, 4);
  EXPECT_EQ(s.InfoSourceFileName, "c:\\old\\now.txt");
  EXPECT_EQ(labels(s, outputtype::FileFTP), QStringList({"web 1", "web 2", "file 1", "file 2"}));
  EXPECT_EQ(storedFake(s.FileFTPOutput(4))->Port, 22);
  EXPECT_EQ(labels(s, outputtype::HTTP), QStringList({"old http"}));
  EXPECT_EQ(labels(s, outputtype::Serial), QStringList({"old serial"}));
  EXPECT_EQ(labels(s, outputtype::DAB), QStringList({"old dab 1", "current dab 2"}));
  EXPECT_EQ(labels(s, outputtype::KIVRelay), QStringList({"default"}));
  EXPECT_EQ(s.OutputCount(outputtype::Encoder), 0);
  EXPECT_EQ(s.OutputUpdateInterval(outputtype::FileFTP), 0);
  EXPECT_EQ(s.OutputUpdateInterval(outputtype::HTTP), 15);
  EXPECT_EQ(s.OutputUpdateInterval(outputtype::Serial), 5);
  EXPECT_EQ(s.OutputUpdateInterval(outputtype::DAB), 20);
  EXPECT_EQ(s.OutputUpdateInterval(outputtype::KIVRelay), 3);

  // The imported outputs are under the current tree already, the "File" ones as 3 and 4.
  {
    const RegFile file = hive();
    const QString ftp = serviceKey() + "\\FileFTP";
    EXPECT_EQ(file.subKeys(ftp), QStringList({"Output1", "Output2", "Output3", "Output4"}));
    EXPECT_EQ(file.value(ftp + "\\Output3", "Label")->text, "file 1");
    EXPECT_EQ(file.value(ftp + "\\Output4", "Port")->dword, 22u);
    EXPECT_EQ(file.value(serviceKey() + "\\HTTP\\Output1", "Label")->text, "old http");
    EXPECT_EQ(file.value(serviceKey() + "\\DAB\\Output1", "Label")->text, "old dab 1");
    EXPECT_FALSE(file.hasKey(serviceKey() + "\\KIVRelay\\Output1"));
    EXPECT_FALSE(file.value(serviceKey(), "ServiceName")) << "the service itself waits for the store";
  }

  setImportingPreviousVersion(false);
  setServicesKey(CurrentServicesKey("Profile1"));
  s.StoreServiceInformation();
  EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();
  const RegFile file = hive();
  EXPECT_EQ(file.value(serviceKey(), "ServiceName")->text, "Old Radio");
  EXPECT_EQ(file.value(serviceKey(), "TravelFlagActivateString")->text, "TRAVEL");
  EXPECT_EQ(file.value(serviceKey(), "UpdateDisplayInterval")->dword, 12u);
  EXPECT_EQ(file.value(serviceKey(), "FacebookPageID")->text, "");
  EXPECT_EQ(file.value(serviceKey() + "\\FileFTP", "NumberOutputs")->dword, 4u);
  EXPECT_EQ(file.value(serviceKey() + "\\KIVRelay\\Output1", "Label")->text, "default");
  EXPECT_EQ(file.subKeys(serviceKey()).size(), 9);
  EXPECT_FALSE(file.hasKey(serviceKey() + "\\Web"));
  EXPECT_FALSE(file.hasKey(serviceKey() + "\\HTTPRequest"));
  EXPECT_EQ(file.dump(PreviousServicesKey("Profile1")), previousBefore) << "the previous tree is only read";

  // From now on the current tree is read, and nothing is imported again.
  cKIVService again;
  again.LoadService(1);
  EXPECT_EQ(again.ServiceName, "Old Radio");
  EXPECT_EQ(labels(again, outputtype::FileFTP), labels(s, outputtype::FileFTP));
  EXPECT_EQ(labels(again, outputtype::DAB), labels(s, outputtype::DAB));
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(storedFake(again.FileFTPOutput(n))->imported) << n;
  EXPECT_EQ(again.OutputUpdateInterval(outputtype::HTTP), 15);
}
