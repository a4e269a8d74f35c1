// A second process for the registry tests: writes hives while the test kills it or races it.
// (Named .cc so that the test program's source glob leaves it out: it has its own main.)
//   registry_helper churn            rewrites one tree again and again, each time as one batch
//   registry_helper writer <name> <n> writes n values under its own key and n under a shared
//                                     key, each as its own write
//   registry_helper guest <ini file>  run as another user: reads and writes HKEY_LOCAL_MACHINE
//                                     "Software\Test" and the INI file twice each and prints
//                                     what it got ("read: ...", "write: ok|refused", "ini: ...",
//                                     "ini write: ok|refused") and each problem reported
//                                     ("problem: ...")
// The machine root comes from KESTRUNE_ROOT. Prints "ready" once it has started writing.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "platform/IniFile.h"
#include "platform/ProblemReport.h"
#include "platform/Registry.h"

using namespace kestrune;

namespace {
const QString kTree = QStringLiteral("Software\\Test\\Tree");
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 2 && args[1] == QLatin1String("churn")) {
    for (quint32 gen = 1;; ++gen) {
      RegistryBatch b;
      b.deleteKey(RegRoot::LocalMachine, kTree);
      for (int k = 0; k < 50; ++k)
        for (int v = 0; v < 20; ++v)
          b.setString(RegRoot::LocalMachine, kTree + QStringLiteral("\\Key%1").arg(k), QStringLiteral("Value%1").arg(v),
                      QStringLiteral("generation %1\nline two \"quoted\" \\").arg(gen));
      b.setDword(RegRoot::LocalMachine, kTree, QStringLiteral("Generation"), gen);
      if (!Registry::instance().apply(b)) return 2;
      if (gen == 1) {
        std::puts("ready");
        std::fflush(stdout);
      }
    }
  }
  if (args.size() >= 4 && args[1] == QLatin1String("writer")) {
    const QString name = args[2];
    const int n = args[3].toInt();
    std::puts("ready");
    std::fflush(stdout);
    for (int i = 0; i < n; ++i) {
      Registry& r = Registry::instance();
      if (!r.setString(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\") + name, QStringLiteral("V%1").arg(i),
                       name + QString::number(i)))
        return 2;
      if (!r.setDword(RegRoot::LocalMachine, QStringLiteral("Software\\Test\\Shared"),
                      name + QStringLiteral("-%1").arg(i), quint32(i)))
        return 2;
    }
    return 0;
  }
  if (args.size() >= 3 && args[1] == QLatin1String("guest")) {
    auto say = [](const QString& line) {
      std::puts(line.toUtf8().constData());
      std::fflush(stdout);
    };
    setProblemReporter([&](const QString& text) { say(QStringLiteral("problem: ") + text); });
    const QString key = QStringLiteral("Software\\Test");
    for (int round = 0; round < 2; ++round) {
      const auto v = Registry::instance().value(RegRoot::LocalMachine, key, QStringLiteral("Kept"));
      say(QStringLiteral("read: ") + (v ? v->text : QStringLiteral("<missing>")));
      const bool written =
          Registry::instance().setString(RegRoot::LocalMachine, key, QStringLiteral("New"), QStringLiteral("guest"));
      say(QStringLiteral("write: ") + (written ? QStringLiteral("ok") : QStringLiteral("refused")));
    }
    for (int round = 0; round < 2; ++round) {
      say(QStringLiteral("ini: ") +
          ini::getString(QStringLiteral("General"), QStringLiteral("Kept"), QStringLiteral("<missing>"), args[2]));
      const bool written = ini::writeString(QStringLiteral("General"), QStringLiteral("New"), QStringLiteral("guest"), args[2]);
      say(QStringLiteral("ini write: ") + (written ? QStringLiteral("ok") : QStringLiteral("refused")));
    }
    return 0;
  }
  std::fprintf(stderr, "usage: registry_helper churn | writer <name> <count> | guest <ini file>\n");
  return 1;
}
