// The relay path and probe lines, two ways:
// - the input as a line from a controller: a path line or a probe read from it reads the same
//   again once written out, no line is both, and the two ways of finding a service in a path agree;
// - the input as a route through four services' relay outputs: the path it builds, written as a
//   path line and read back, holds the same hops, and each service finds in it how often and by
//   which relay output the line left it before.
//   build-fuzz/fuzz/relaypath/relay_path_fuzz -max_len=1024 NEW_CORPUS fuzz/relaypath/corpus
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "controllink/RelayPath.h"

using namespace kestrune;
using namespace kestrune::controller;

namespace {

std::array<RelayPath*, 4> g_services{};

void check(bool ok, const char* what, const QString& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, qPrintable(detail.left(300)));
  abort();
}

void agreeOn(const QString& path) {
  for (const RelayPath* service : g_services)
    check((service->returnedThrough(path) > 0) == (service->timesPassed(path) > 0),
          "a service that finds itself in a path has passed it", path);
}

void asControllerLine(const QString& line) {
  RelayPath reader;
  QString probe;
  const bool isPath = reader.takePathLine(line);
  const bool isProbe = RelayPath::isProbe(line, probe);
  check(!(isPath && isProbe), "a line is a path line or a probe, not both", line);
  if (isPath) {
    const QString path = reader.takePath();
    check(reader.takePath().isEmpty(), "a path is taken once", line);
    check(reader.takePathLine(RelayPath::pathLine(path)), "a path line written out is one", path);
    check(reader.takePath() == path, "a path line written out reads the same", path);
    agreeOn(path);
  }
  if (isProbe) {
    QString again;
    check(RelayPath::isProbe(RelayPath::probeLine(probe), again) && again == probe,
          "a probe written out reads the same", probe);
    agreeOn(probe);
  }
}

void asRoute(const uint8_t* data, size_t size) {
  QString path;
  QStringList hops;
  std::array<int, 4> times{}, firstRelay{};
  for (size_t i = 0; i < size; ++i) {
    const int service = data[i] & 3, relay = 1 + (data[i] >> 2);
    path = g_services[service]->extended(path, relay);
    hops << g_services[service]->identity() + '.' + QString::number(relay);
    ++times[service];
    if (firstRelay[service] == 0) firstRelay[service] = relay;
  }
  RelayPath reader;
  check(reader.takePathLine(RelayPath::pathLine(path)), "a relayed line's path line is one", path);
  const QString read = reader.takePath();
  check(read == path, "a path line read back holds the same path", path);
  check((read.isEmpty() ? QStringList() : read.split(',')) == hops, "a path line read back holds the same hops", path);
  check(RelayPath::tooLong(read) == (hops.size() >= RelayPath::kMaxHops), "a path is too long from kMaxHops hops",
        path);
  for (size_t s = 0; s < g_services.size(); ++s) {
    check(g_services[s]->timesPassed(read) == times[s], "a service counts its hops", path);
    check(g_services[s]->returnedThrough(read) == firstRelay[s], "a service finds the relay output it left by", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The identities come from the machine root: a folder of its own.
  static QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  new QCoreApplication(*argc, *argv);
  for (size_t s = 0; s < g_services.size(); ++s) g_services[s] = new RelayPath(int(s) + 1);
  for (size_t a = 0; a < g_services.size(); ++a)
    for (size_t b = a + 1; b < g_services.size(); ++b)
      check(g_services[a]->identity() != g_services[b]->identity(), "services have identities of their own");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  asControllerLine(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  asRoute(data, size);
  return 0;
}
