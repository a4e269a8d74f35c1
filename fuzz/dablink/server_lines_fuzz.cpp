// Feeds random bytes to the DAB link server's line handling, cut into arrivals on up to four
// connections, mixed with the host's table changes, fallback checks and peer closes. The server
// checks its own bookkeeping after every step and aborts when a service and its connection
// disagree.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "dablink/Muxgate.h"
#include "dablink/MuxgateInternal.h"

using namespace kestrune;

namespace {
QCoreApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_app = new QCoreApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Muxgate server;
  server.setMsgTimeOut(0);
  server.AddService(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("default A"));
  server.AddService(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("default B"));
  size_t pos = 0;
  while (pos < size) {
    const uint8_t op = data[pos++];
    const int connection = 1 + (op & 3);
    switch (op >> 5) {
      case 0:
      case 1:
      case 2:
      case 3: {  // an arrival of up to 255 bytes
        const size_t length = pos < size ? data[pos++] : 0;
        const size_t take = std::min(length, size - pos);
        dab::internal::feedArrival(server, connection,
                                   QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(take)));
        pos += take;
        break;
      }
      case 4:
        dab::internal::runChecks(server);
        break;
      case 5:
        if (op & 4)
          server.RemoveService(op & 8 ? QStringLiteral("A") : QStringLiteral("B"));
        else
          server.AddService(op & 8 ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("a"),
                            QStringLiteral("again"));
        dab::internal::checkConsistency(server);
        break;
      case 6:
        dab::internal::endConnection(server, connection);
        break;
      case 7:
        if (op & 4)
          server.TerminateConnections();
        else
          server.ChangeServicePassword(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("b"));
        dab::internal::checkConsistency(server);
        break;
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
