// Plays the server end of a DAB link to a real client control over loopback: the input is cut
// into the server's answers (raw bytes, well-formed answers, an overlong line, a close), the
// host's calls (logon, texts, clear, version check, close, connect again) and pauses in which the
// client's timers run. Besides not crashing, the client must:
// - send only lines of its own commands, a text only as the host gave it (up to its first CR);
// - keep its properties consistent (an agreed version only while connected, no server address
//   while closed);
// - report a link as up only after the server agreed to it, and once (again only for a version
//   check the host made itself), and as ended at most once;
// - notice when the server ends the link.
//   build-fuzz/fuzz/dablink/dablink_client_fuzz NEW_CORPUS fuzz/dablink/corpus_client
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dablink/DABClient.h"

using namespace kestrune;

namespace {

QTcpServer* g_listener = nullptr;
const char* const kAnswers[] = {"RS_DLS_SERVER\r", "OK\r", "FAIL\r", "RS_DLS_SERVER\rOK\r", "OK\rOK\r", "\r"};
const char* const kCommands[] = {"RS_DLS_CLIENT", "RS_DLS_VERSION ", "SERVICE ", "PASSWORD ",
                                 "SET_DLS ",      "CLEAR_DLS",       "CLOSE_DLS"};

void check(bool ok, const char* what, const QByteArray& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, detail.left(200).constData());
  abort();
}

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  do QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  while (t.elapsed() < ms);
}

template <typename Condition>
bool pumpUntil(Condition done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// A text for the host to set: printable characters, now and then a CR or LF.
QString textFrom(const uint8_t* data, size_t length) {
  QString text;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = data[i];
    text += b == 0 ? QChar('\r') : b == 1 ? QChar('\n') : QChar(char16_t(0x20 + b % 0x5f));
  }
  return text;
}

struct Link {
  std::unique_ptr<QTcpSocket> peer;  // the server's end
  QByteArray sent;                   // what the server sent on this link
  int connected = 0, closed = 0;
  int checks = 0;  // version checks the host made itself
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The library reads its debug settings from the machine root: a folder of its own.
  static QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  new QCoreApplication(*argc, *argv);
  g_listener = new QTcpServer;
  check(g_listener->listen(QHostAddress::LocalHost, 0), "listening on a free port");
  return 0;
}

namespace {

void runInput(const uint8_t* data, size_t size) {
  DABClient client;
  client.setTimeUnitMs(1);  // time-out 10 ms, keep-alive 20 ms, text refresh 15 ms
  Link link;
  QStringList texts;    // what the host set, as it may go out
  QByteArray received;  // what the client sent, on every link
  QObject::connect(&client, &DABClient::Connected, [&] {
    ++link.connected;
    // The greeting leads to the version check, which the host may also make on its own: either
    // way the server agreed to a version with an "OK".
    check(link.sent.contains("OK\r"), "a link is up only after the server agreed to it");
  });
  QObject::connect(&client, &DABClient::Closed, [&] { ++link.closed; });

  auto connect = [&] {
    if (link.peer) received += link.peer->readAll();
    link = Link{};
    if (client.Connect(QStringLiteral("127.0.0.1"), g_listener->serverPort()) != DABRSuccess) return;
    check(pumpUntil([] { return g_listener->hasPendingConnections(); }, 5000), "the client connects");
    link.peer.reset(g_listener->nextPendingConnection());
    link.peer->setParent(nullptr);
  };
  auto serverSends = [&](const QByteArray& bytes) {
    if (!link.peer || link.peer->state() != QAbstractSocket::ConnectedState) return;
    link.sent += bytes;
    link.peer->write(bytes);
    link.peer->flush();
  };
  auto consistent = [&] {
    if (!client.ServerVersion().isEmpty()) check(client.State() == DABConnected, "a version only while connected");
    if (client.State() == DABClosed) check(client.ServerAddress().isEmpty(), "no server address while closed");
    // Each "OK" to a version check reports the link up: the host's own checks may add to the one
    // that the greeting starts.
    check(link.connected <= 1 + link.checks, "a link is reported up once, and again only on a check of the host");
    check(link.closed <= 1, "a link is reported ended at most once");
    if (link.peer) received += link.peer->readAll();
  };

  connect();
  size_t pos = 0;
  while (pos < size) {
    const uint8_t op = data[pos++];
    const size_t length = pos < size ? data[pos] % 32 : 0;
    switch (op >> 4) {
      case 0:
      case 1:
      case 2: {  // raw bytes from the server
        const size_t take = std::min(size_t(op & 15) * 4, size - pos);
        serverSends(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(take)));
        pos += take;
        break;
      }
      case 3:
      case 4:
      case 5:
        serverSends(kAnswers[op % std::size(kAnswers)]);
        break;
      case 6: {  // the host sets a text
        ++pos;
        const size_t take = std::min(length, size - std::min(pos, size));
        const QString text = textFrom(data + pos, take);
        pos += take;
        texts << text.left(text.indexOf(QLatin1Char('\r')));
        client.SetDLS(text);
        break;
      }
      case 7:
        client.ClearDLS();
        break;
      case 8:
        client.ServiceLogin(QStringLiteral("Kestrune FM"), QStringLiteral("secret"));
        break;
      case 9:
        if (client.CheckVersion(op & 1 ? QStringLiteral("1") : QStringLiteral("2"))) ++link.checks;
        break;
      case 10:
        if (client.CloseConnection() == DABRSuccess) check(client.State() == DABClosed, "closed at once");
        break;
      case 11:
        if (client.State() == DABClosed) connect();
        break;
      case 12:
        if (op & 1) serverSends(QByteArray(70 * 1024, 'x'));  // a line without end
        break;
      case 13: {  // the server ends the link: the client notices
        if (!link.peer) break;
        // Only a client with a link has one to notice ending: one "FAIL" that settles both a version
        // check and a logon the host sent before the version was agreed leaves it at DABConnected
        // with no link, as the protocol says.
        const bool ours = client.State() != DABClosed && !client.ServerAddressIP().isEmpty();
        if (op & 1)
          link.peer->abort();
        else
          link.peer->disconnectFromHost();
        if (ours)
          check(pumpUntil([&] { return client.State() == DABClosed || client.ServerAddressIP().isEmpty(); }, 5000),
                "the server's end is noticed");
        break;
      }
      default:  // time passes: answers arrive, timers run
        pump(op & 8 ? 1 + (op & 1) : 0);
        break;
    }
    consistent();
  }
  pump(1);
  consistent();
  // Every line the client sent is one of its commands; a text is one the host set. The last piece
  // is empty, or a line still on its way.
  QList<QByteArray> lines = received.split('\r');
  lines.removeLast();
  for (const QByteArray& line : lines) {
    bool known = false;
    for (const char* command : kCommands)
      known = known || line.startsWith(command) || line == QByteArray(command).trimmed();
    check(known, "the client sends only its commands", line);
    if (line.startsWith("SET_DLS "))
      check(texts.contains(QString::fromLatin1(line.mid(8))), "a text as the host set it", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runInput(data, size);
  // The client's socket, closed with the client, deletes itself once it sees that the server's end
  // has gone too: then nothing of this input is left for the next one (libFuzzer looks for leaks
  // after each input that leaves memory behind, which is slow).
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return 0;
}
