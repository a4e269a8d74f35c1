/*
 * Turns socket data and the signals of the server and client into lists of text that a test can
 * compare. The peer's bytes arrive only while the event loop runs, so the waiting methods check a
 * list or a socket state through the shared waitFor, up to a time limit. The connection lookup
 * asks the kernel's tables in /proc instead, and so ties these helpers to Linux.
 */
#include "LinkPeers.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include "platform/EventWait.h"

namespace kestrune::test {

RawPeer::RawPeer(quint16 port, bool waitConnected) {
  QObject::connect(&socket_, &QIODevice::readyRead, [this] {
    const QByteArray data = socket_.readAll();
    bytes += data;
    pending_ += data;
    qsizetype end;
    // One read may hold several lines or stop inside one, even between CR and LF. "A\r\nB\r"
    // yields the line A and keeps "B\r" for the next read.
    while ((end = pending_.indexOf("\r\n")) >= 0) {
      lines << QString::fromLatin1(pending_.left(end));
      pending_.remove(0, end + 2);
    }
  });
  socket_.connectToHost(QHostAddress::LocalHost, port);
  // The result is dropped, so a test that depends on the connection checks connected() itself.
  if (waitConnected) waitFor([this] { return connected(); });
}

void RawPeer::send(const QByteArray& data) {
  socket_.write(data);
  socket_.flush();
}

bool RawPeer::waitForLines(int count, int ms) {
  return waitFor([this, count] { return lines.size() >= count; }, ms);
}

bool RawPeer::waitForClose(int ms) {
  // A connection that was refused ends in this state too, so it also counts as closed.
  return waitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
}

QStringList RawPeer::ask(const QByteArray& text, int count) {
  // Taken before sending, so earlier lines stay out of the result. Lines the peer did not ask for
  // still count, and after a timeout the result is shorter than `count`.
  const qsizetype before = lines.size();
  line(text);
  waitForLines(int(before) + count);
  return lines.mid(before);
}

ServerEvents::ServerEvents(uNetControlServer& server) {
  QObject::connect(&server, &uNetControlServer::ControllerLoggedOn, [this](const ControllerClient& client) {
    events << QStringLiteral("LoggedOn(%1@%2)").arg(client.Name, client.Address);
  });
  QObject::connect(&server, &uNetControlServer::ControllerLoggedOff, [this] { events << QStringLiteral("LoggedOff"); });
  QObject::connect(&server, &uNetControlServer::MessageFromController, [this](const QString& line) {
    events << QStringLiteral("Message(%1)").arg(line);
    // The event is recorded first, so messages that arrive while the handler waits are listed
    // after this one.
    if (onMessage) onMessage(line);
  });
  // `help` is read at each request, so a test may change it after construction.
  QObject::connect(&server, &uNetControlServer::HelpRequested, [this](QString& text) { text = help; });
  QObject::connect(&server, &uNetControlServer::StatusRequested, [this](QString& text) { text = status; });
  QObject::connect(&server, &uNetControlServer::ServiceNameRequested, [this](QString& name) { name = serviceName; });
}

QStringList ServerEvents::messages() const {
  QStringList out;
  // Cuts the 8 characters of "Message(" and the closing bracket: "Message(UPDATE)" has 15
  // characters, and the 6 from index 8 are UPDATE.
  for (const QString& e : events)
    if (e.startsWith(QLatin1String("Message("))) out << e.mid(8, e.size() - 9);
  return out;
}

bool ServerEvents::waitFor(const QString& event, int ms) const {
  // The qualifier is needed because the member waitFor hides the free function.
  return test::waitFor([this, event] { return events.contains(event); }, ms);
}

bool ServerEvents::waitForCount(int count, int ms) const {
  return test::waitFor([this, count] { return events.size() >= count; }, ms);
}

ClientEvents::ClientEvents(uNetControlClient& client) {
  QObject::connect(&client, &uNetControlClient::Connecting, [this] { events << QStringLiteral("Connecting"); });
  QObject::connect(&client, &uNetControlClient::Connected, [this] { events << QStringLiteral("Connected"); });
  QObject::connect(&client, &uNetControlClient::ControlGranted, [this] { events << QStringLiteral("ControlGranted"); });
  QObject::connect(&client, &uNetControlClient::ControlRefused,
                   [this](const QString& holder) { events << QStringLiteral("ControlRefused(%1)").arg(holder); });
  QObject::connect(&client, &uNetControlClient::ControlEnded,
                   [this](const QString& name) { events << QStringLiteral("ControlEnded(%1)").arg(name); });
  QObject::connect(&client, &uNetControlClient::Disconnected, [this] { events << QStringLiteral("Disconnected"); });
  QObject::connect(&client, &uNetControlClient::MessageFromServer,
                   [this](const QString& line) { events << QStringLiteral("Server(%1)").arg(line); });
}

bool ClientEvents::waitFor(const QString& event, int times, int ms) const {
  return test::waitFor([this, event, times] { return count(event) >= times; }, ms);
}

QList<TcpEntry> establishedOnPort(quint16 port) {
  QList<TcpEntry> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file(QString::fromLatin1(table));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> rows = file.readAll().split('\n');
    // Row 0 holds the column headings; the empty piece after the last newline fails the size check
    // below.
    for (qsizetype i = 1; i < rows.size(); ++i) {
      const QList<QByteArray> f = rows[i].simplified().split(' ');
      if (f.size() < 6 || f[3] != "01") continue;  // 01: established
      TcpEntry entry;
      // Ports are in hexadecimal after the colon: "0100007F:1F90" gives 8080.
      entry.localPort = quint16(f[1].mid(f[1].indexOf(':') + 1).toUInt(nullptr, 16));
      entry.remotePort = quint16(f[2].mid(f[2].indexOf(':') + 1).toUInt(nullptr, 16));
      entry.timer = f[5].left(f[5].indexOf(':')).toInt(nullptr, 16);
      // A loopback connection has one row for each end, so it can appear twice with the ports
      // swapped; localPort tells the ends apart.
      if (entry.localPort == port || entry.remotePort == port) out << entry;
    }
  }
  return out;
}

int floodCycles(int usual) {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("KESTRUNE_FLOOD_CYCLES", &ok);
  // Unset, unreadable, zero and negative values all fall back to `usual`.
  return ok && n > 0 ? n : usual;
}

int openDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

}  // namespace kestrune::test
