// The registry shared by real processes: a writer killed at any moment, and two writers at once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <QFile>

#include "TestPrinters.h"
#include "platform/RegFormat.h"
#include "platform/Registry.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// expectSoundSnapshot spells this same path out key by key, so the two must change together.
const QString kTree = QStringLiteral("Software\\Test\\Tree");

// Returns once the helper is known to be writing, so a caller can race against it at once. It is
// void because the ASSERT macros leave the enclosing function with a plain return.
void startHelper(QProcess& p, const test::ScopedMachineRoot& root, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The helper gets the test's own root, which is how both processes come to share the hive files.
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(REGISTRY_HELPER), args);
  ASSERT_TRUE(p.waitForStarted(10000));
  // "ready": the helper is writing.
  while (!p.canReadLine()) ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
  ASSERT_EQ(p.readLine().trimmed(), QByteArray("ready"));
}

// The whole tree must come from one generation of the churning writer.
void expectWholeTree(Registry& r) {
  // Makes many separate reads and measures them against the generation found first, so the tree
  // must be at rest: a live writer could move on between two reads. The test calls this only after
  // the writer is dead.
  auto gen = r.value(RegRoot::LocalMachine, kTree, QStringLiteral("Generation"));
  ASSERT_TRUE(gen);
  // Generation 7 gives "generation 7", a line break, quotes and a backslash at the very end:
  // characters the hive format has to escape.
  const QString expected = QStringLiteral("generation %1\nline two \"quoted\" \\").arg(gen->dword);
  const QStringList keys = r.subKeys(RegRoot::LocalMachine, kTree);
  ASSERT_EQ(keys.size(), 50);
  for (const QString& k : keys) {
    const QString key = kTree + QLatin1Char('\\') + k;
    const QStringList names = r.valueNames(RegRoot::LocalMachine, key);
    ASSERT_EQ(names.size(), 20) << k.toStdString();
    for (const QString& n : names) ASSERT_EQ(r.value(RegRoot::LocalMachine, key, n)->text, expected);
  }
}

// The hive file as it is at this moment: sound, and holding one whole generation.
void expectSoundSnapshot() {
  // Goes round Registry and parses the bytes of a single read, so the generation number and the
  // values compared with it belong together even while the helper writes.
  QFile f(Registry::hivePath(RegRoot::LocalMachine));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  regformat::ParseResult r = regformat::parse(f.readAll(), QStringLiteral("HKEY_LOCAL_MACHINE"));
  ASSERT_FALSE(r.damaged());
  regformat::Key* tree = r.root->child(QStringLiteral("Software"), false);
  ASSERT_TRUE(tree);
  tree = tree->child(QStringLiteral("Test"), false)->child(QStringLiteral("Tree"), false);
  ASSERT_TRUE(tree);
  const QString expected =
      QStringLiteral("generation %1\nline two \"quoted\" \\").arg(tree->value(QStringLiteral("Generation"))->dword);
  ASSERT_EQ(tree->children.size(), 50u);
  for (const auto& [name, key] : tree->children) {
    ASSERT_EQ(key->values.size(), 20u);
    for (const auto& [n, v] : key->values) ASSERT_EQ(v.text, expected);
  }
}

}  // namespace

// All rounds share one root, so each later helper starts from the hive its killed predecessor left
// behind.
TEST(RegistryProcesses, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewHive) {
  test::ScopedMachineRoot root;
  test::ProblemCapture problems;
  // Lies outside the churned tree but in the same hive file, so the helper has to carry it through
  // its writes.
  ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, QStringLiteral("Software\\Other"),
                                             QStringLiteral("Untouched"), QStringLiteral("yes")));
  const quint32 seed = QRandomGenerator::global()->generate();
  // The seed differs from run to run; a failure prints it, so the same sequence of waits can be
  // drawn again.
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  QRandomGenerator random(seed);
  quint32 lastGeneration = 0;
  for (int round = 0; round < 15; ++round) {
    QProcess writer;
    startHelper(writer, root, {QStringLiteral("churn")});
    // While it writes, every read sees a whole hive.
    for (int i = 0; i < 10; ++i) {
      expectSoundSnapshot();
      QThread::usleep(random.bounded(1000));
    }
    // 0 to 29999 microseconds on top of the waits in the loop, so that the kill lands at varied
    // points of the helper's work.
    QThread::usleep(random.bounded(30000));
    writer.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(writer.waitForFinished(10000));

    // Drops what this process holds in memory, so the checks below judge what the dead writer left
    // on disk.
    Registry::resetInstance();
    Registry& r = Registry::instance();
    expectWholeTree(r);
    const quint32 gen = r.value(RegRoot::LocalMachine, kTree, QStringLiteral("Generation"))->dword;
    EXPECT_GE(gen, 1u);
    lastGeneration = gen;
    EXPECT_EQ(r.value(RegRoot::LocalMachine, QStringLiteral("Software\\Other"), QStringLiteral("Untouched"))->text,
              QStringLiteral("yes"));
  }
  EXPECT_GT(lastGeneration, 0u);
  EXPECT_TRUE(problems.problems.isEmpty()) << problems.problems.join(QLatin1Char('\n')).toStdString();
}

TEST(RegistryProcesses, TwoWritersOfOneHiveLoseNothing) {
  test::ScopedMachineRoot root;
  constexpr int kCount = 150;
  QProcess a, b;
  startHelper(a, root, {QStringLiteral("writer"), QStringLiteral("A"), QString::number(kCount)});
  startHelper(b, root, {QStringLiteral("writer"), QStringLiteral("B"), QString::number(kCount)});
  // This process writes too, at the same time.
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(Registry::instance().setDword(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\Shared"),
                                              QStringLiteral("Main-%1").arg(i), quint32(i)));
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  Registry::resetInstance();
  Registry& r = Registry::instance();
  for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
    EXPECT_EQ(r.valueNames(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\") + name).size(), kCount);
    for (int i = 0; i < kCount; ++i) {
      auto v = r.value(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\") + name, QStringLiteral("V%1").arg(i));
      ASSERT_TRUE(v) << name.toStdString() << i;
      EXPECT_EQ(v->text, name + QString::number(i));
    }
  }
  // Each helper adds kCount values here and the loop above adds 50: 2 * 150 + 50 = 350. A writer
  // that saved the hive without the others' latest values would bring the count down.
  EXPECT_EQ(r.valueNames(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\Shared")).size(), 2 * kCount + 50);
}
