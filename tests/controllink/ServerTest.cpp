// The control server against raw TCP peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "LinkPeers.h"
#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "controllink/ControlWire.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "platform/SocketSend.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramIdentity program;
    program.title = QStringLiteral("OlvaneKIV4");
    program.major = 4;
    program.minor = 0;
    program.revision = 7;
    server.setApplicationObject(program);
    ASSERT_TRUE(server.Listen(0)) << server.ListenError().toStdString();
    port = server.boundPort();
  }
  void TearDown() override { codepage::setCurrent(1252); }

  std::unique_ptr<RawPeer> peer() { return std::make_unique<RawPeer>(port); }
  // A peer that has logged on as the controller under `name`.
  std::unique_ptr<RawPeer> controller(const QByteArray& name) {
    auto p = peer();
    EXPECT_EQ(p->ask("NET_CONTROL_LOGON " + name, 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
    return p;
  }

  uNetControlServer server;
  ServerEvents events{server};
  quint16 port = 0;
};

TEST_F(ServerFixture, BuiltInsAreAnsweredToAnyClientWithoutReachingTheWindow) {
  struct Case {
    QByteArray command;
    QStringList reply;
  };
  const QString none = QStringLiteral("-Controller         : No controller connected");
  const Case cases[] = {
      {"HELP", {"-", "-Commands:"}},
      {"help", {"-", "-Commands:"}},
      {"STATUS?", {"-Service Name       : Radio One", none, "-Connections        : 1"}},
      {"LIST", {"-Test Message       : The control link is working"}},
      {"Service_Name?", {"-Service Name       : Radio One"}},  // the window's, not the program's
      {"VERSION?", {"-Version            : OlvaneKIV4 4.0.7"}},
      {"net_control?", {none}},
      {"NET_CONTROL_LOGOFF", {"NET_CONTROL_ENDED"}},
  };
  auto p = peer();
  for (const Case& c : cases) EXPECT_EQ(p->ask(c.command, int(c.reply.size())), c.reply) << c.command.constData();
  // Every reply line ends with CR LF and nothing else came.
  EXPECT_TRUE(p->bytes.endsWith("NET_CONTROL_ENDED\r\n"));
  EXPECT_EQ(p->bytes.count("\r\n"), p->lines.size());
  EXPECT_FALSE(p->bytes.contains("\r\r"));
  // A line that is no built-in, from a client that is not the controller, is ignored.
  p->line("SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"A1\"");
  p->line("LIST");
  EXPECT_TRUE(p->waitForLines(int(p->lines.size()) + 1));
  EXPECT_TRUE(events.events.isEmpty()) << events.events.join(u'|').toStdString();
}

TEST_F(ServerFixture, HelpWithoutAnAnswerStillRepliesAndStatusGivesTheConnections) {
  uNetControlServer bare;
  ASSERT_TRUE(bare.Listen(0));
  RawPeer p(bare.boundPort());
  EXPECT_EQ(p.ask("HELP", 1), QStringList{QStringLiteral("-")});
  EXPECT_EQ(p.ask("STATUS?", 2), (QStringList{QStringLiteral("-Controller         : No controller connected"),
                                              QStringLiteral("-Connections        : 1")}));
  // No window to name its service: the label alone, never the program's title.
  EXPECT_EQ(p.ask("SERVICE_NAME?", 1), QStringList{QStringLiteral("-Service Name       : ")});
}

TEST_F(ServerFixture, OneControllerAtATimeAndControlIsFreeOnceItsConnectionCloses) {
  auto a = controller("Studio A");
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOn(Studio A@127.0.0.1)")));
  EXPECT_TRUE(server.hasController());
  EXPECT_EQ(server.Controller().Name, QStringLiteral("Studio A"));
  EXPECT_EQ(server.Controller().Port, a->socket().localPort());

  auto b = peer();
  EXPECT_EQ(b->ask("net_control_logon Studio B", 1), QStringList{QStringLiteral("NET_CONTROL_REFUSED Studio A")});
  EXPECT_EQ(b->ask("NET_CONTROL?", 1), QStringList{QStringLiteral("-Controller         : Studio A")});
  EXPECT_EQ(b->ask("STATUS?", 3).mid(1),
            (QStringList{QStringLiteral("-Controller         : Studio A"), QStringLiteral("-Connections        : 2")}));
  b->line("SET_CURRENT_ITEM from B");

  // The controller's lines reach the window, built-ins excepted; a second logon is granted again
  // without a second event.
  a->line("SET_CURRENT_ITEM from A");
  EXPECT_EQ(a->ask("HELP", 2), (QStringList{QStringLiteral("-"), QStringLiteral("-Commands:")}));
  EXPECT_EQ(a->ask("NET_CONTROL_LOGON Studio A", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
  a->line("UPDATE");
  ASSERT_TRUE(events.waitFor(QStringLiteral("Message(UPDATE)")));
  EXPECT_EQ(events.events,
            (QStringList{QStringLiteral("LoggedOn(Studio A@127.0.0.1)"),
                         QStringLiteral("Message(SET_CURRENT_ITEM from A)"), QStringLiteral("Message(UPDATE)")}));

  a->abort();
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  EXPECT_FALSE(server.hasController());
  EXPECT_EQ(b->ask("NET_CONTROL_LOGON Studio B", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
  EXPECT_TRUE(events.waitFor(QStringLiteral("LoggedOn(Studio B@127.0.0.1)")));
}

TEST_F(ServerFixture, LogoffEndsControlAndLaterLinesAreIgnored) {
  auto a = controller("Studio A");
  auto b = peer();
  EXPECT_EQ(b->ask("NET_CONTROL_LOGOFF", 1), QStringList{QStringLiteral("NET_CONTROL_ENDED")});
  EXPECT_TRUE(server.hasController());  // not b's to end
  EXPECT_EQ(a->ask("net_control_logoff", 1), QStringList{QStringLiteral("NET_CONTROL_ENDED")});
  a->line("SET_CURRENT_ITEM after logoff");
  EXPECT_EQ(a->ask("NET_CONTROL?", 1), QStringList{QStringLiteral("-Controller         : No controller connected")});
  EXPECT_EQ(events.events, (QStringList{QStringLiteral("LoggedOn(Studio A@127.0.0.1)"), QStringLiteral("LoggedOff")}));
  // The connection stays and can log on again.
  EXPECT_EQ(a->ask("NET_CONTROL_LOGON Studio A", 1), QStringList{QStringLiteral("NET_CONTROL_GRANTED")});
}

TEST_F(ServerFixture, LogonWithoutANameUsesThePeerAddressAndIsLogged) {
  QTemporaryDir logs;
  setDebugPath(logs.path());
  setDebugMode(5);
  auto a = controller("");
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOn(127.0.0.1@127.0.0.1)")));
  a->abort();
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  auto b = controller("Studio B");
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOn(Studio B@127.0.0.1)")));
  setDebugMode(0);
  setDebugPath({});
  QString log;
  for (const QString& name : QDir(logs.path()).entryList(QDir::Files)) {
    QFile file(logs.path() + u'/' + name);
    if (file.open(QIODevice::ReadOnly)) log += QString::fromLatin1(file.readAll());
  }
  EXPECT_TRUE(log.contains(QStringLiteral("Studio B has control, from 127.0.0.1:%1").arg(b->socket().localPort())))
      << log.toStdString();
}

// Strangers asking for control while it is held, with names as long as a line may be: the log
// names each in part, keeps the rest of the line, and stops at the strangers' bound.
TEST_F(ServerFixture, RefusedLogonsWriteABoundedLog) {
  QTemporaryDir logs;
  resetDebugLogState();
  setDebugPath(logs.path());
  setDebugMode(5);
  auto a = controller("Studio A");
  const QByteArray name(controllink::kMaxLineBytes - 100, 'n');
  constexpr int kTries = 200;
  QByteArray burst;
  for (int i = 0; i < kTries; ++i) burst += "NET_CONTROL_LOGON " + name + "\r\n";
  RawPeer stranger(port);
  stranger.send(burst);
  EXPECT_TRUE(stranger.waitForLines(kTries, 20000)) << stranger.lines.size();
  setDebugMode(0);
  setDebugPath({});
  QString log;
  qint64 bytes = 0;
  for (const QString& file : QDir(logs.path()).entryList(QDir::Files)) {
    QFile f(logs.path() + u'/' + file);
    if (f.open(QIODevice::ReadOnly)) log += QString::fromLatin1(f.readAll());
    bytes += f.size();
  }
  resetDebugLogState();
  const QStringList refused = log.split(QStringLiteral("\r\n")).filter(QStringLiteral("refused, Studio A has control"));
  EXPECT_EQ(refused.size(), kStrangerDebugLinesPerInterval);
  ASSERT_FALSE(refused.isEmpty());
  EXPECT_TRUE(refused[0].contains(QStringLiteral(" more characters] from 127.0.0.1:"))) << refused[0].toStdString();
  EXPECT_EQ(log.count(QStringLiteral("further ones are held back")), 1);
  EXPECT_LT(bytes, 64 * 1024);
}

TEST_F(ServerFixture, LinesAreSplitAtEveryLineEndAndDecodedInTheCodePage) {
  struct Case {
    const char* name;
    int codePage;
    QList<QByteArray> writes;
    QStringList messages;
  };
  const Case cases[] = {
      {"three line ends", 1252, {"A\r\nB\nC\rD\r\n"}, {"A", "B", "C", "D"}},
      {"CR LF cut between reads, empty lines dropped", 1252, {"E\r", "\n\r\n\nF", "G\n"}, {"E", "FG"}},
      {"Windows-1252", 1252, {"caf\xE9 \x80\r\n"}, {QStringLiteral("café €")}},
      {"UTF-8 cut inside a character", 65001, {"caf\xC3", "\xA9\n"}, {QStringLiteral("café")}},
      // NUL is dropped wherever it stands; every other byte stays as the code page reads it.
      {"NUL bytes",
       1252,
       {QByteArray("\0SET\0_X \0\x01\x7F\xFF\0\r\n\0\0\r\n", 19)},
       {QStringLiteral("SET_X \u0001\u007F\u00FF")}},
  };
  for (const Case& c : cases) {
    codepage::setCurrent(c.codePage);
    events.events.clear();
    auto a = controller("Studio A");
    for (const QByteArray& w : c.writes) {
      a->send(w);
      pumpEvents(20);  // lets each write arrive as a read of its own
    }
    a->line("END");
    ASSERT_TRUE(events.waitFor(QStringLiteral("Message(END)"))) << c.name;
    QStringList expected = c.messages;
    expected << QStringLiteral("END");
    EXPECT_EQ(events.messages(), expected) << c.name;
    a->abort();
    ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  }
}

TEST_F(ServerFixture, RepliesAreEncodedInTheCodePage) {
  codepage::setCurrent(1252);
  auto a = controller(
      "St\xFA"
      "dio");
  auto b = peer();
  b->ask("NET_CONTROL?", 1);
  EXPECT_TRUE(
      b->bytes.endsWith("-Controller         : St\xFA"
                        "dio\r\n"));
}

TEST_F(ServerFixture, ALineOverItsSendersLimitClosesItsConnection) {
  // The controller's lines may hold a whole items list; any other client's are bounded tighter.
  const QByteArray controllers(controllink::kMaxControllerLineBytes, 'x');
  const QByteArray others(controllink::kMaxLineBytes, 'o');
  struct Case {
    const char* name;
    bool asController;
    QByteArray bytes;
    bool closes;
  };
  const Case cases[] = {
      {"controller: 4 MiB", true, controllers + "\r\n", false},
      {"controller: 4 MiB and one byte", true, controllers + "y\r\n", true},
      {"controller: 4 MiB and one byte, no end yet", true, controllers + "y", true},
      {"other client: 64 KiB", false, others + "\r\n", false},
      {"other client: 64 KiB and one byte", false, others + "y\r\n", true},
      {"other client: 64 KiB and one byte, no end yet", false, others + "y", true},
      // The limit is the one of the moment the line is read: a logon in the same write as the line
      // (a relay output that starts at once) lets it through; after a logoff it is the tight one.
      {"logon, then a long line in one write", false, "NET_CONTROL_LOGON Relay\r\n" + others + "y\r\n", false},
      {"logoff, then a long line in one write", true, "NET_CONTROL_LOGOFF\r\n" + others + "y\r\n", true},
  };
  for (const Case& c : cases) {
    events.events.clear();
    auto a = c.asController ? controller("Studio A") : peer();
    a->send("BEFORE\r\n" + c.bytes);
    if (c.closes) {
      EXPECT_TRUE(a->waitForClose(20000)) << c.name;
      EXPECT_FALSE(server.hasController()) << c.name;
    } else {
      a->line("LIST");
      EXPECT_TRUE(a->waitForLines(int(a->lines.size()) + 1, 20000)) << c.name;
      EXPECT_TRUE(a->connected()) << c.name;
      a->abort();
    }
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; })) << c.name;
    // Only a controller's lines reach the window, and the long one whole.
    QStringList expected;
    if (c.asController) expected << QStringLiteral("BEFORE");
    if (!c.closes) {
      const QByteArray line = c.bytes.mid(c.bytes.lastIndexOf('\n', c.bytes.size() - 3) + 1).chopped(2);
      if (c.asController || c.bytes.startsWith("NET_CONTROL_LOGON")) expected << QString::fromLatin1(line);
    }
    EXPECT_EQ(events.messages(), expected) << c.name;
  }
}

// Far more lines than the server handles in one pass, then the close: every whole line still
// reaches the window before the logoff, in order.
TEST_F(ServerFixture, LinesSentJustBeforeACloseAreHandledFirst) {
  auto a = controller("Studio A");
  QByteArray burst;
  QStringList expected{QStringLiteral("LoggedOn(Studio A@127.0.0.1)")};
  for (int i = 0; i < 500; ++i) {
    burst += "L" + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    expected << QStringLiteral("Message(L%1)").arg(i);
  }
  expected << QStringLiteral("LoggedOff");
  a->send(burst + "half a line");
  a->close();
  ASSERT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  EXPECT_EQ(events.events, expected);
}

TEST_F(ServerFixture, SendToControllerReachesOnlyTheController) {
  EXPECT_FALSE(server.SendToController(QStringLiteral("GET_INFORMATION")));
  auto b = peer();
  auto a = controller("Studio A");
  EXPECT_TRUE(server.SendToController(QStringLiteral("GET_INFORMATION")));
  EXPECT_TRUE(server.SendToController(QStringLiteral("-one\r\n-two\r\n")));
  ASSERT_TRUE(a->waitForLines(4));
  EXPECT_EQ(a->bytes, QByteArray("NET_CONTROL_GRANTED\r\nGET_INFORMATION\r\n-one\r\n-two\r\n"));
  pumpEvents(50);
  EXPECT_TRUE(b->bytes.isEmpty());
}

TEST_F(ServerFixture, GetInformationSentFromTheLogonHandlerFollowsTheGrant) {
  QObject::connect(&server, &uNetControlServer::ControllerLoggedOn,
                   [this] { server.SendToController(QStringLiteral("GET_INFORMATION")); });
  auto a = peer();
  EXPECT_EQ(a->ask("NET_CONTROL_LOGON Studio A", 2),
            (QStringList{QStringLiteral("NET_CONTROL_GRANTED"), QStringLiteral("GET_INFORMATION")}));
}

TEST_F(ServerFixture, ListenFailuresAreReported) {
  uNetControlServer second;
  EXPECT_FALSE(second.Listen(port));
  EXPECT_FALSE(second.ListenError().isEmpty());
  EXPECT_FALSE(second.isListening());
  EXPECT_FALSE(second.Listen(70000));
  EXPECT_TRUE(second.ListenError().contains(QStringLiteral("70000")));
  EXPECT_TRUE(second.Listen(0));
  EXPECT_TRUE(second.ListenError().isEmpty());
  EXPECT_TRUE(server.Listen(port));  // already listening there
}

TEST_F(ServerFixture, StopListeningKeepsConnectionsAndCloseConnectionsDropsThem) {
  auto a = controller("Studio A");
  auto b = peer();
  server.StopListening();
  const HeldPort held(port);
  EXPECT_FALSE(server.isListening());
  RawPeer late(port, false);
  EXPECT_TRUE(late.waitForClose());
  EXPECT_EQ(a->ask("LIST", 1).size(), 1);  // still served

  server.CloseConnections();
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_FALSE(server.hasController());
  EXPECT_TRUE(a->waitForClose());
  EXPECT_TRUE(b->waitForClose());
  EXPECT_EQ(events.events.count(QStringLiteral("LoggedOff")), 1);

  ASSERT_TRUE(server.Listen(port));
  auto c = controller("Studio C");
  EXPECT_TRUE(events.waitFor(QStringLiteral("LoggedOn(Studio C@127.0.0.1)")));
}

TEST_F(ServerFixture, AcceptedConnectionsKeepAlive) {
  auto a = peer();
  auto b = controller("Studio B");
  ASSERT_TRUE(waitFor([this] { return server.connectionCount() == 2; }));
  // The server's ends of these two connections, told apart by the peers' ports from those of other
  // programs (a port freed by a closed server may be given to the next one while connections it
  // accepted linger). While a reply is still unacknowledged the kernel shows the retransmit timer
  // instead, so the keep-alive timers are looked for until the connections are quiet.
  const QList<quint16> peerPorts{a->socket().localPort(), b->socket().localPort()};
  QMap<quint16, int> timers;  // peer's port -> timer kind at the server's end
  const bool keptAlive = waitFor(
      [&] {
        timers.clear();
        for (const TcpEntry& e : establishedOnPort(port))
          if (e.localPort == port && peerPorts.contains(e.remotePort)) timers[e.remotePort] = e.timer;
        return timers.size() == 2 && std::all_of(timers.begin(), timers.end(), [](int timer) { return timer == 2; });
      },
      kPatienceMs);
  std::string seen;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    seen += " from port " + std::to_string(it.key()) + ": timer " + std::to_string(it.value()) + ";";
  EXPECT_TRUE(keptAlive) << "no keep-alive timer on both accepted connections:" << seen;
}

TEST_F(ServerFixture, AHandlerThatWaitsStillGetsTheNextLinesAtOnceAndInOrder) {
  QStringList seen;
  std::unique_ptr<RawPeer> a;
  events.onMessage = [&](const QString& line) {
    seen << line;
    if (line == QLatin1String("WAIT")) {
      // As an output update that keeps the message loop running: the controller sends more.
      a->send("NEXT\r\nAFTER\r\n");
      waitFor([&] { return seen.contains(QStringLiteral("AFTER")); });
      seen << QStringLiteral("WAIT done");
    }
  };
  a = controller("Studio A");
  a->send("WAIT\r\nQUEUED\r\n");
  ASSERT_TRUE(waitFor([&] { return seen.contains(QStringLiteral("WAIT done")); }));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("WAIT"), QStringLiteral("QUEUED"), QStringLiteral("NEXT"),
                               QStringLiteral("AFTER"), QStringLiteral("WAIT done")}));
}

TEST_F(ServerFixture, AHandlerMayCloseEverything) {
  events.onMessage = [&](const QString& line) {
    if (line == QLatin1String("CLOSE")) {
      server.StopListening();
      server.CloseConnections();
    }
  };
  auto a = controller("Studio A");
  auto b = peer();
  a->send("FIRST\r\nCLOSE\r\nNEVER\r\n");
  EXPECT_TRUE(a->waitForClose());
  EXPECT_TRUE(b->waitForClose());
  pumpEvents(50);
  EXPECT_EQ(events.events,
            (QStringList{QStringLiteral("LoggedOn(Studio A@127.0.0.1)"), QStringLiteral("Message(FIRST)"),
                         QStringLiteral("Message(CLOSE)"), QStringLiteral("LoggedOff")}));
}

// Sets the send buffer of this process's socket that listens on `port`; the connections it
// accepts inherit it. False when there is none.
bool setListenerSendBuffer(quint16 port, int bytes) {
  for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
    const int fd = name.toInt();
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      continue;
    // Both forms keep the port at the same place.
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) continue;
    if (ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port) != port) continue;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
  }
  return false;
}

// What it waits for is a fixed number of replies, not time: the server's send buffer and the
// peer's receive buffer are kept small, so that the replies held back reach the server's own limit
// after a known number of questions, however slowly the server gets to answer them (each reply
// the system takes at once gives up the processor for the controller, which a busy machine may
// not give back for a while).
TEST_F(ServerFixture, AClientThatAsksButDoesNotReadIsClosed) {
  const int small = 4096;
  ASSERT_TRUE(setListenerSendBuffer(port, small));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  events.help = QString(600, u'x') + QStringLiteral("\r\n");
  QByteArray questions = "NET_CONTROL_LOGON Studio A\r\n";
  // Far more replies than the system holds for the connection and the server's limit together
  // (the system doubles the buffer sizes asked for).
  const qint64 held = 4 * small + kMaxUnsentBytes;
  const qint64 count = 2 * held / events.help.size() + 1;
  questions.reserve(questions.size() + count * 6);
  for (qint64 i = 0; i < count; ++i) questions += "HELP\r\n";
  qsizetype sent = 0;
  bool closed = false;
  EXPECT_TRUE(waitFor(
      [&] {
        while (sent < questions.size()) {
          const ssize_t n =
              ::send(fd, questions.constData() + sent, size_t(questions.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n <= 0) {
            closed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            break;
          }
          sent += n;
        }
        return closed || server.connectionCount() == 0;
      },
      20000));
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_TRUE(events.waitFor(QStringLiteral("LoggedOff")));
  ::close(fd);
}

// The processor is given up after a line to the controller, so that a relay or a controller on
// this machine reads it now; never after an answer to another client, which could otherwise have
// it given up for it on every question it asks.
TEST_F(ServerFixture, TheProcessorIsGivenUpForTheControllerOnlyNeverForAStrangersAnswers) {
  auto studio = controller("Studio A");
  auto stranger = peer();
  constexpr int kQuestions = 50;
  const quint64 before = processorYields();
  for (int i = 0; i < kQuestions; ++i) stranger->line(i % 2 ? "VERSION?" : "NET_CONTROL?");
  ASSERT_TRUE(stranger->waitForLines(kQuestions));
  EXPECT_EQ(processorYields(), before) << "given up for a stranger's answers";
  ASSERT_TRUE(server.SendToController(QStringLiteral("GET_INFORMATION")));
  EXPECT_EQ(processorYields(), before + 1);
  ASSERT_TRUE(studio->waitForLines(2));
}

}  // namespace
}  // namespace kestrune::test
