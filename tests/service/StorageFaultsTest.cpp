// The faults a store or a load must survive: a store is one write, a failing store leaves the old
// tree, a service that could not load all of its outputs is not stored over them, and stored
// numbers too big for their members are clamped.
#include <QDir>

#include "StorageTestSupport.h"
#include "platform/Paths.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// A stored service "Old" with two HTTP outputs and one DAB output.
void storeOldService() {
  // The tree is made by a real store, so the tests begin with what the service itself writes. The
  // ports 1 to 3 differ so that outputs can be told apart.
  cKIVService s;
  s.LoadService(1);
  s.ServiceName = "Old";
  s.AddHTTPOutput(makeStored(outputtype::HTTP, "http 1", 1));
  s.AddHTTPOutput(makeStored(outputtype::HTTP, "http 2", 2));
  s.AddDABOutput(makeStored(outputtype::DAB, "dab 1", 3));
  s.StoreServiceInformation();
}

}  // namespace

TEST_F(StorageTest, AStoreReachesTheHiveInOneWrite) {
  storeOldService();
  // A second object loads the stored tree and changes it. Removing one HTTP output leaves "http 2"
  // and "dab 1", which is why the hook must have run exactly twice.
  cKIVService s;
  s.LoadService(1);
  s.ServiceName = "New";
  s.RemoveHTTPOutput(1);
  int probes = 0;
  // StoredFakeOutput::SaveSettings calls this hook before it writes anything of its own. The hook
  // is static and refers to the local `probes`, so it must not be called after this test; the
  // fixture's destructor clears it.
  StoredFakeOutput::onSave() = [&](StoredFakeOutput&, int, int) {
    // While the outputs save, the file (and any other reader) still holds the old tree whole.
    ++probes;
    const RegFile file = hive();
    EXPECT_EQ(file.value(serviceKey(), "ServiceName")->text, "Old");
    EXPECT_EQ(file.value(serviceKey() + "\\HTTP", "NumberOutputs")->dword, 2u);
    EXPECT_EQ(file.value(serviceKey() + "\\HTTP\\Output1", "Label")->text, "http 1");
    // The registry object in this process must not show the half-made tree either, not only the
    // file.
    EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, serviceKey(), "ServiceName")->text, "Old");
  };
  s.StoreServiceInformation();
  EXPECT_EQ(probes, 2);
  const RegFile file = hive();
  EXPECT_EQ(file.value(serviceKey(), "ServiceName")->text, "New");
  // The remaining output moves up: "http 2" was Output2 and is now Output1. A leftover Output2 key
  // would show in this list.
  EXPECT_EQ(file.subKeys(serviceKey() + "\\HTTP"), QStringList({"Output1"}));
  EXPECT_EQ(file.value(serviceKey() + "\\HTTP\\Output1", "Label")->text, "http 2");
}

TEST_F(StorageTest, AFailedStoreLeavesTheOldTreeAndSaysSo) {
  enum class Fault { OutputThrows, HiveUnwritable };
  // The first fault strikes while an output saves, the second when the finished tree is to be
  // written to disk. Both must end the same way.
  for (Fault fault : {Fault::OutputThrows, Fault::HiveUnwritable}) {
    SCOPED_TRACE(int(fault));
    test::ScopedMachineRoot fresh;
    storeOldService();
    // Comparing the raw bytes catches any rewrite of the file, even one that would read back with
    // the same values.
    const QByteArray before = hiveBytes();
    const QString tmp = Registry::hivePath(RegRoot::LocalMachine) + ".tmp";
    cKIVService s;
    s.LoadService(1);
    s.ServiceName = "New";
    if (fault == Fault::OutputThrows)
      storedFake(s.DABOutput(1))->throwOnSave = true;
    else
      ASSERT_TRUE(QDir().mkpath(tmp));  // the new hive file cannot be made
    ui->messages.clear();
    s.StoreServiceInformation();
    EXPECT_EQ(hiveBytes(), before);
    EXPECT_EQ(RegistryTools::ReadString(RegRoot::LocalMachine, serviceKey(), "ServiceName"), "Old");
    const QStringList shown = messages();
    // Must be an ASSERT, since last() may not be called on an empty list.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("There was a problem storing the settings of Service 1"))
        << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains("left as they were"));
    if (fault == Fault::OutputThrows) {
      EXPECT_TRUE(shown.last().contains("DAB output 1"));
    }

    // Once the fault is gone the store goes through.
    if (fault == Fault::OutputThrows)
      storedFake(s.DABOutput(1))->throwOnSave = false;
    else
      ASSERT_TRUE(QDir(tmp).removeRecursively());
    ui->messages.clear();
    // The same object is stored again without a new load, so a failed store must also leave the
    // service's own changes in place, here the name "New".
    s.StoreServiceInformation();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(hive().value(serviceKey(), "ServiceName")->text, "New");
    EXPECT_EQ(hive().subKeys(serviceKey() + "\\HTTP").size(), 2);
  }
}

TEST_F(StorageTest, AServiceLoadedIncompletelyIsNotStoredOverWhatItCouldNotRead) {
  enum class Fault { ReadThrows, KeyBroken, NoClass };
  // ReadThrows makes ReadSettings throw, KeyBroken lets it finish but marks the output unreadable,
  // and NoClass leaves no class to make the HTTP outputs from.
  for (Fault fault : {Fault::ReadThrows, Fault::KeyBroken, Fault::NoClass}) {
    SCOPED_TRACE(int(fault));
    test::ScopedMachineRoot fresh;
    // Declared inside the loop so that a class taken away in one pass is back before the next.
    ScopedStoredFakeClasses kinds;
    storeOldService();
    const QString first = serviceKey() + "\\HTTP\\Output1";
    if (fault == Fault::ReadThrows) setDword(first, "ThrowOnRead", 1);
    if (fault == Fault::KeyBroken) setDword(first, "Broken", 1);
    if (fault == Fault::NoClass) kinds.withoutClass(outputtype::HTTP);
    // Taken after the fault is planted, because the planted value is part of what must stay
    // untouched.
    const QByteArray before = hiveBytes();

    cKIVService s;
    events.clear();
    watch(s);
    EXPECT_TRUE(s.LoadService(1));
    EXPECT_EQ(events, QStringList({"Closed", "Opened"}));
    EXPECT_TRUE(s.LoadedIncompletely());
    EXPECT_EQ(labels(s, outputtype::DAB), QStringList({"dab 1"})) << "the other outputs are loaded";
    if (fault == Fault::NoClass) {
      EXPECT_EQ(s.OutputCount(outputtype::HTTP), 0);
    } else {
      // value(1) is the second entry counted from 0. Finding "http 2" there means that the output
      // that failed still holds its place, so the later ones keep their numbers.
      EXPECT_EQ(labels(s, outputtype::HTTP).value(1), "http 2");
    }
    ui->messages.clear();
    s.StoreServiceInformation();
    EXPECT_EQ(hiveBytes(), before);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        messages()[0].startsWith("There was a problem storing the settings of Service 1: not all of its "
                                 "outputs could be loaded (HTTP output 1"))
        << messages()[0].toStdString();

    // A complete load later makes it storable again.
    if (fault != Fault::NoClass) {
      // The fault sits in a stored value here and can be deleted. NoClass has no such value, so
      // that pass ends before this step.
      ASSERT_TRUE(RegistryTools::DeleteValue(RegRoot::LocalMachine, first,
                                             fault == Fault::ReadThrows ? "ThrowOnRead" : "Broken"));
      s.LoadService(1);
      EXPECT_FALSE(s.LoadedIncompletely());
      s.ServiceName = "Mended";
      ui->messages.clear();
      s.StoreServiceInformation();
      EXPECT_TRUE(messages().isEmpty());
      EXPECT_EQ(hive().value(serviceKey(), "ServiceName")->text, "Mended");
    }
  }
}

TEST_F(StorageTest, StoredNumbersBeyondTheirMembersAreClampedWithADebugLine) {
  turnOnDebugLog();
  setDword(serviceKey(), "TravelFlagDeactivateTimeout", 70000);
  // The cast wraps to 4294927296, the unsigned form of the same 32 bits. It must be read back as
  // -40000 and then clamped to -32768, the lowest 16-bit value.
  setDword(serviceKey(), "NumberUpdatesOnServer", quint32(-40000));
  // Exactly the upper limit, so it must be kept as it is and not reported.
  setDword(serviceKey(), "LastUpdateOnServerIndex", 32767);
  setDword(serviceKey(), "UpdateOnTimingChange", 1);  // the settings dialog writes 1
  cKIVService s;
  s.LoadService(1);
  EXPECT_EQ(s.TravelFlagDeactivateTimeout, 32767);
  EXPECT_EQ(s.NumberUpdatesOnServer, -32768);
  EXPECT_EQ(s.LastUpdateOnServerIndex, 32767);
  // A stored 1 is loaded as -1, so code that compares this member must not expect the 1 that is in
  // the registry.
  EXPECT_EQ(s.UpdateOnTimingChange, -1);
  const QString log = debugLog();
  EXPECT_TRUE(log.contains("TravelFlagDeactivateTimeout")) << log.toStdString();
  EXPECT_TRUE(log.contains("70000"));
  EXPECT_TRUE(log.contains("-40000"));
  EXPECT_FALSE(log.contains("LastUpdateOnServerIndex\" under")) << "a number in range writes no line";
  EXPECT_TRUE(log.contains("Started KIVService.LoadService 1"));
  EXPECT_TRUE(log.contains("Finished KIVService.LoadService"));
}
