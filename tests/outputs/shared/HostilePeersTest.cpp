// Every link the programs read lines from, against the same hostile peers: each goes through the
// one line channel, so each must hold the same bounds, whatever the peer sends and whether it
// reads or not, at every debug mode. The peer is a separate process that sends as fast as the
// link takes it; meanwhile another service on the same event loop must still answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "controllink/uNetControlClient.h"
#include "controllink/uNetControlServer.h"
#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"
#include "outputs/ipserial/uComm3.h"
#include "outputs/shared/DevicePeers.h"
#include "platform/CodePage.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

enum class Wire { Controller, Dab, Device };

// What a hostile peer does (hostile_peer.py), in the line form of the wire it is on.
struct Hostile {
  const char* name;
  QString kind;  // hostile_peer.py's KIND, with "%e" for the wire's line end
  bool reads;
};

const Hostile kHostiles[] = {
    {"short unknown lines, never reading", QStringLiteral("lines:XYZ%e"), false},
    {"questions, never reading the answers", QStringLiteral("lines:%q%e"), false},
    {"random bytes, never reading", QStringLiteral("random"), false},
    {"an endless line", QStringLiteral("endless"), false},
    {"faster than it is served, reading", QStringLiteral("fast:%q%e"), true},
};

// One link of the programs and how the hostile peer meets it.
struct User {
  virtual ~User() = default;
  virtual Wire wire() const = 0;
  // A request the link answers (fast case); a server user's peer sends it, a client user's peer
  // sends what the link takes as a reply.
  virtual QString request() const = 0;
  // Server users listen (the port to connect to); client users connect to `port`; a serial port
  // is reached through the device side of its pty pair.
  virtual quint16 listen() { return 0; }
  virtual void connectTo(quint16) {}
  virtual QString devicePath() const { return {}; }
  virtual bool linkGone() const = 0;
  // The link must end: the peer sends a line beyond the wire's limit, or leaves answers unread.
  virtual bool mustEnd(const Hostile& h) const { return h.kind == QLatin1String("endless") && wire() != Wire::Device; }
};

struct ControlPort : User {
  uNetControlServer server;
  Wire wire() const override { return Wire::Controller; }
  QString request() const override { return QStringLiteral("VERSION?"); }
  quint16 listen() override { return server.Listen(0) ? server.boundPort() : 0; }
  bool linkGone() const override { return server.connectionCount() == 0; }
  bool mustEnd(const Hostile& h) const override {
    return User::mustEnd(h) || (!h.reads && h.kind == QLatin1String("lines:%q%e"));
  }
};

struct RelayClient : User {
  uNetControlClient client;
  Wire wire() const override { return Wire::Controller; }
  QString request() const override { return QStringLiteral("SET_CURRENT_ITEM Title=x"); }
  void connectTo(quint16 port) override {
    client.Connect(QStringLiteral("127.0.0.1"), port, 1, -1, QStringLiteral("relay"));
  }
  bool linkGone() const override { return client.linkState() == uNetControlClient::LinkState::Idle; }
};

struct DabServer : User {  // Muxgate, and a DAB output's listening service
  Muxgate server;
  DabServer() {
    server.setListenPort(0);
    server.AddService(QStringLiteral("Radio One"), QStringLiteral("secret"), QStringLiteral("default"));
  }
  Wire wire() const override { return Wire::Dab; }
  QString request() const override { return QStringLiteral("RS_DLS_CLIENT"); }
  quint16 listen() override { return server.Listen() ? server.boundPort() : 0; }
  bool linkGone() const override { return server.connectionCount() == 0; }
  // Every line of it is answered: one that does not read has its answers pile up.
  bool mustEnd(const Hostile& h) const override { return !h.reads && h.kind != QLatin1String("random"); }
};

struct DabClientLink : User {
  DABClient client;
  // The peer never answers the greeting: only its own bytes may end the link within the test.
  DabClientLink() { client.setTimeOut(300); }
  Wire wire() const override { return Wire::Dab; }
  QString request() const override { return QStringLiteral("OK"); }
  void connectTo(quint16 port) override { client.Connect(QStringLiteral("127.0.0.1"), port); }
  bool linkGone() const override { return client.State() == DABClosed; }
};

struct DeviceLink : User {
  uComm3 link;
  qint64 received = 0;
  bool tookItsTime = false;
  DeviceLink() {
    QObject::connect(&link, &uComm3::DataRecieved, [this](const QString&, qint32 n) {
      received += n;
      if (!std::exchange(tookItsTime, true)) takeItsTime();
    });
  }
  // The host takes its time over the first piece: its handler runs a nested event loop, so the
  // pieces wait, and only the port (or socket) stands between the peer and the program's memory.
  // It holds what arrives up to its bound and then leaves the rest to the system; the loop goes
  // on for a few turns after it is full, in which a port without a bound would read on.
  void takeItsTime() {
    const QPointer<QIODevice> device = link.findChild<QIODevice*>();
    int turnsFull = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
      if (device && device->bytesAvailable() >= kMaxUnreadBytes) ++turnsFull;
    });
    turn.start();
    EXPECT_TRUE(eventually("the link's device to hold its fill", [&] { return turnsFull >= 10; }));
  }
  Wire wire() const override { return Wire::Device; }
  QString request() const override { return QStringLiteral("STATUS OK"); }
  void connectTo(quint16 port) override {
    link.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    link.OpenPort();
  }
  bool linkGone() const override { return !link.Connected(); }
};

// The same link on a serial port: COM7, mapped to the program's side of a pty pair.
struct SerialLink : DeviceLink {
  PtyPair pty;
  SerialLink() {
    EXPECT_TRUE(pty.ok()) << "socat pty pair";
    pty.mapAsComPort(7);
    link.setAddress(QStringLiteral("COM7"));
    EXPECT_TRUE(link.OpenPort()) << link.ErrorDescription().toStdString();
  }
  QString devicePath() const override { return pty.deviceSide(); }
};

// The other service on the same event loop, asked VERSION? again each time it answered.
class OtherService {
 public:
  OtherService() {
    EXPECT_TRUE(server_.Listen(0));
    socket_.connectToHost(QStringLiteral("127.0.0.1"), server_.boundPort());
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      while (socket_.canReadLine())
        if (socket_.readLine().startsWith("-Version")) ++answers_;
      ask();
    });
    QObject::connect(&socket_, &QTcpSocket::connected, [this] { ask(); });
  }
  int answers() const { return answers_; }

 private:
  void ask() { socket_.write("VERSION?\r\n"); }
  uNetControlServer server_;
  QTcpSocket socket_;
  int answers_ = 0;
};

struct Peaks {
  qint64 held = 0, unread = 0, unsent = 0;
  int lines = 0;
};

Peaks peaksOfBoth() {
  const LineChannel::Peaks here = LineChannel::peaks();
  const dab::LineChannelPeaks library = dab::lineChannelPeaks();
  return {std::max<qint64>(here.heldBytes, library.heldBytes), std::max(here.unreadBytes, library.unreadBytes),
          std::max(here.unsentBytes, library.unsentBytes), std::max(here.linesPerPass, library.linesPerPass)};
}

qint64 folderBytes(const QString& path) {
  qint64 total = 0;
  for (const QFileInfo& f : QDir(path).entryInfoList(QDir::Files)) total += f.size();
  return total;
}

class DebugModeForBoth {
 public:
  explicit DebugModeForBoth(int mode) {
    setDebugMode(mode);
    setDebugPath(dir_.path());
    resetDebugLogState();
    dab::adoptHostSettings(codepage::current(), mode, dir_.path(), QStringLiteral("hostile"));
  }
  ~DebugModeForBoth() {
    setDebugMode(0);
    setDebugPath({});
    resetDebugLogState();
    dab::adoptHostSettings(codepage::current(), 0, {}, QStringLiteral("hostile"));
  }
  qint64 logBytes() const { return folderBytes(dir_.path()); }

 private:
  QTemporaryDir dir_;
};

// Runs one hostile peer against a fresh user until the link has ended (when it must) or the peer
// has sent its fill, with the other service answering meanwhile; then checks the bounds.
void runCase(const std::function<std::unique_ptr<User>()>& make, const Hostile& h, int mode) {
  SCOPED_TRACE(std::string(h.name) + ", debug mode " + std::to_string(mode));
  ScopedMachineRoot root;
  DebugModeForBoth debug(mode);
  LineChannel::resetPeaks();
  dab::resetLineChannelPeaks();
  std::unique_ptr<User> user = make();
  OtherService other;
  const QString end = user->wire() == Wire::Dab ? QStringLiteral("\\r") : QStringLiteral("\\r\\n");
  QString kind = h.kind;
  kind.replace(QLatin1String("%e"), end).replace(QLatin1String("%q"), user->request());
  // Enough to fill every buffer between the two ends many times over.
  const QString limit = QString::number(48 * 1024 * 1024);
  QProcess peer;
  peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString script = sourceDir() + QStringLiteral("/tests/outputs/shared/hostile_peer.py");
  const quint16 serverPort = user->listen();
  if (!user->devicePath().isEmpty()) {
    peer.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("device"), user->devicePath(), kind, limit});
  } else if (serverPort != 0) {
    peer.start(QStringLiteral("/usr/bin/python3"),
               {script, QStringLiteral("connect"), QString::number(serverPort), kind, limit});
  } else {
    peer.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("listen"), kind, limit});
    ASSERT_TRUE(waitFor([&] { return peer.canReadLine(); })) << "the peer's port";
    user->connectTo(quint16(peer.readLine().trimmed().mid(5).toUInt()));
  }
  ASSERT_TRUE(peer.waitForStarted(kPatienceMs));
  bool done = false;
  qint64 sent = 0;
  auto readPeer = [&] {
    while (peer.canReadLine()) {
      const QByteArray line = peer.readLine().trimmed();
      if (line.startsWith("sent ")) sent = line.mid(5).toLongLong();
      if (line == "done" || line == "ended") done = true;
    }
  };
  // The peer has really begun before the link can count as gone.
  ASSERT_TRUE(waitFor([&] {
    readPeer();
    return sent > 0;
  }));
  // A link that must end is waited for until it has: once what it holds for the peer passes its
  // own bound (the peer takes little into its system, hostile_peer.py). Any other is pushed to its
  // bound: the peer has filled what the link lets wait unread, so that the system holds it back
  // from then on, and the other service answers meanwhile; only a link that keeps up with its peer
  // never gets there and serves a fill instead. So no case waits for an amount of work set by the
  // system's buffers, which a slower machine would take longer over than the deadline allows.
  const int answersBefore = other.answers();
  int answersAtBound = -1;
  const bool finished = waitFor(
      [&] {
        readPeer();
        if (answersAtBound < 0 && peaksOfBoth().unread >= kMaxUnreadBytes) answersAtBound = other.answers();
        const bool over = user->mustEnd(h) ? user->linkGone()
                                           : (answersAtBound >= 0 && other.answers() >= answersAtBound + 3) || done ||
                                                 sent >= 8 * 1024 * 1024;
        return over && other.answers() >= answersBefore + 3;
      },
      3 * kPatienceMs);
  const Peaks peaks = peaksOfBoth();
  peer.kill();
  peer.waitForFinished(kPatienceMs);
  EXPECT_TRUE(finished) << "sent " << sent << ", the other service answered " << other.answers() - answersBefore
                        << " times, link gone " << user->linkGone();
  if (user->mustEnd(h)) {
    EXPECT_TRUE(user->linkGone());
  }
  // The link reads through a channel at all.
  if (h.kind != QLatin1String("endless")) {
    EXPECT_GT(peaks.lines, 0);
  }
  // What a link holds of its peer: one line at its longest and one read.
  EXPECT_LE(peaks.held, 64 * 1024 + kReadChunkBytes);
  // What waits in the device is bounded too: beyond it TCP holds the peer back.
  EXPECT_LE(peaks.unread, kMaxUnreadBytes);
  EXPECT_LE(peaks.lines, kLinesPerPass);
  // A peer that does not read is dropped once what waits for it passes the bound (an answer more
  // may have been queued on top).
  EXPECT_LE(peaks.unsent, kMaxUnsentBytes + 1024);
  // The lines a peer causes in the log are bounded (budgets), never one per line it sends.
  EXPECT_LT(debug.logBytes(), 2 * 1024 * 1024);
}

void runTable(const std::function<std::unique_ptr<User>()>& make) {
  for (const Hostile& h : kHostiles)
    for (int mode : {0, 10, -1}) runCase(make, h, mode);
}

TEST(HostilePeers, ControlPort) {
  runTable([] { return std::make_unique<ControlPort>(); });
}

TEST(HostilePeers, RelayClient) {
  runTable([] { return std::make_unique<RelayClient>(); });
}

TEST(HostilePeers, DabLinkServer) {
  runTable([] { return std::make_unique<DabServer>(); });
}

TEST(HostilePeers, DabLinkClient) {
  runTable([] { return std::make_unique<DabClientLink>(); });
}

TEST(HostilePeers, DeviceLink) {
  runTable([] { return std::make_unique<DeviceLink>(); });
}

TEST(HostilePeers, SerialPort) {
  runTable([] { return std::make_unique<SerialLink>(); });
}

}  // namespace
}  // namespace kestrune::test
