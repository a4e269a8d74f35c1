// A process killed in the middle of a store: the hive holds the old or the new service tree,
// whole. The helper process stores generation after generation of one service (StoreGenerations).
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "StorageTestSupport.h"
#include "StoreGenerations.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

QProcessEnvironment helperEnvironment(const ScopedMachineRoot& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KESTRUNE_ROOT", root.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Runs "store <generation> <point>" to its end; true when the helper killed itself.
bool storeInHelper(const ScopedMachineRoot& root, int generation, const QString& point) {
  QProcess p;
  p.setProcessEnvironment(helperEnvironment(root));
  p.start(QStringLiteral(STORAGE_HELPER), {"store", QString::number(generation), point});
  EXPECT_TRUE(p.waitForFinished(30000));
  if (p.exitStatus() == QProcess::CrashExit) return true;
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return false;
}

int generationInHive(QString* why) {
  const RegFile file = RegFile::read(Registry::hivePath(RegRoot::LocalMachine));
  return wholeGeneration(file, why);
}

// The first generation, with the settings dialog's "StripTaggedStrings" = 0 that every store keeps.
void storeFirstGeneration(const ScopedMachineRoot& root) {
  ASSERT_TRUE(Registry::instance().setDword(
      RegRoot::LocalMachine, CurrentServicesKey(kGenerationProfile) + "\\Service1", "StripTaggedStrings", 0));
  ASSERT_FALSE(storeInHelper(root, 1, "none"));
  QString why;
  ASSERT_EQ(generationInHive(&why), 1) << why.toStdString();
}

}  // namespace

TEST_F(StorageTest, AStoreKilledAtAnyOfItsStepsLeavesTheOldTreeWhole) {
  storeFirstGeneration(root);
  int generation = 1;
  for (const QString point : {"first-save", "middle-save", "last-save"}) {
    SCOPED_TRACE(point.toStdString());
    ++generation;
    EXPECT_TRUE(storeInHelper(root, generation, point)) << "the helper was to die at " << point.toStdString();
    QString why;
    EXPECT_EQ(generationInHive(&why), generation - 1) << why.toStdString();
    // The next store after the crash goes through.
    EXPECT_FALSE(storeInHelper(root, generation, "none"));
    EXPECT_EQ(generationInHive(&why), generation) << why.toStdString();
  }
}

TEST_F(StorageTest, AStoreKilledAtARandomMomentLeavesOneWholeTree) {
  storeFirstGeneration(root);
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  QRandomGenerator random(seed);
  int last = 1;
  for (int round = 0; round < 12; ++round) {
    QProcess p;
    p.setProcessEnvironment(helperEnvironment(root));
    p.start(QStringLiteral(STORAGE_HELPER), {"churn", QString::number(last + 1)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Once it has stored one generation, kill it somewhere in a later store.
    while (!p.canReadLine()) ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
    QThread::usleep(random.bounded(30000));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(10000));
    QString why;
    const int g = generationInHive(&why);
    ASSERT_GE(g, last + 1) << "round " << round << ": " << why.toStdString();
    last = g;
  }
}
