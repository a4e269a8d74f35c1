// The real program as a playout system meets it: two copies, each with a machine root of its own,
// and the committed controller tool (controller_client.py) logging on to the first. The first
// copy's outputs are real: a File/FTP output writing a local file, an IP/serial output on a TCP
// device of the test's, a DAB output on the real display server program, and a relay output that
// feeds the second copy, which writes a file of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <functional>

#include "ProgramRun.h"
#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "console/ControllerCommands.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/file/cFileOutput.h"
#include "outputs/file/cFileParameters.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/shared/DisplayServerProgram.h"
#include "platform/CodePage.h"
#include "platform/EventWait.h"
#include "platform/Registry.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"
#include "support/TestWatchdog.h"

namespace kestrune::test {
namespace {

const QString kProfile = QStringLiteral("Test");

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// Writes the registry of another machine root from this process, through the program's own
// storage, and puts this process's root back afterwards.
class SeedingRoot {
 public:
  explicit SeedingRoot(const QString& root) : previous_(qgetenv("KESTRUNE_ROOT")) {
    qputenv("KESTRUNE_ROOT", root.toUtf8());
    Registry::resetInstance();
    codepage::reload();
    setProfileName(kProfile);
    setServicesKey(CurrentServicesKey(kProfile));
  }
  ~SeedingRoot() {
    Registry::resetInstance();
    qputenv("KESTRUNE_ROOT", previous_);
    Registry::resetInstance();
    codepage::reload();
  }

 private:
  QByteArray previous_;
};

// One service on the control port; `addOutputs` adds its outputs before it is stored.
void seedService(const ProgramRoot& root, const QString& name, int controlPort, bool instantUpdate,
                 const std::function<void(cKIVService&)>& addOutputs) {
  SeedingRoot seeding(root.path());
  using namespace RegistryTools;
  DeleteKey(HKEY_LOCAL_MACHINE, ServiceRegistryKey(1));  // an earlier attempt's, on another port
  WriteLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), 1);
  WriteString(HKEY_LOCAL_MACHINE, ServiceRegistryKey(1), QStringLiteral("ServiceName"), name);
  cKIVService service;
  ASSERT_TRUE(service.LoadService(1));
  service.InfoSourceType = 0;
  service.OlvaneTCPControlPort = controlPort;
  service.InstantUpdate = instantUpdate;
  service.ProcessPresenterUpdates = true;
  service.ProcessShowUpdates = true;
  service.NumberUpdatesOnServer = 1000;
  service.UpdateDisplayInterval = 1;
  addOutputs(service);
  ASSERT_TRUE(service.StoreServiceInformation());
}

// A File/FTP output that renders `templateText` into `destination` on every update.
std::shared_ptr<cFileOutput> fileOutput(const ProgramRoot& root, const QString& templateText,
                                        const QString& destination) {
  const QString templateFile = root.file(QStringLiteral("template.txt"));
  QFile f(templateFile);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(templateText.toUtf8());
  auto output = std::make_shared<cFileOutput>();
  auto entry = std::make_shared<cFileParameters>();
  entry->setSourceFileName(templateFile);
  entry->setDestinationFileName(destination);
  entry->AddNoCache = false;
  output->AddUpdateFile(entry);
  return output;
}

QString fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lines of the debug log from the one that starts handling `line` to the end of its handling.
QStringList handlingOf(const QStringList& log, const QString& line) {
  // The entry as the log writes it (a long line is cut there).
  const qsizetype start = log.indexOf(debugEntryText(QStringLiteral("Started MessageFromController (1) :") + line));
  if (start < 0) return {};
  const qsizetype end = log.indexOf(QStringLiteral("Finished MessageFromController"), start);
  return log.mid(start, end < 0 ? -1 : end - start + 1);
}

bool containsUpdateStart(const QStringList& lines) {
  for (const QString& l : lines)
    if (l.startsWith(QStringLiteral("Start frmService:UpdateOutputs "))) return true;
  return false;
}

// A copy of the program started on the first control port of `ports` that it can listen on
// (others may hold a port: a second copy, another test). `seed` writes the service for a port.
class ProgramCopy {
 public:
  ProgramCopy() : run_(root_) {}
  ProgramRoot& root() { return root_; }
  bool start(const QList<int>& ports, const std::function<void(int port)>& seed) {
    for (int port : ports) {
      seed(port);
      run_.start({QStringLiteral("/DEBUG"), QStringLiteral("/Profile=") + kProfile});
      const QString listening = QStringLiteral("Control server: listening on port %1").arg(6900 + port);
      const QString refused = QStringLiteral("Unable to listen on port %1").arg(6900 + port);
      bool decided = waitUntil(
                         [&] {
                           for (const QString& l : root_.debugLines())
                             if (l == listening || l.startsWith(refused)) return true;
                           return !run_.running();
                         },
                         30000, nullptr, 50) == WaitResult::Done;
      if (decided && run_.running() && root_.debugLines().contains(listening)) {
        port_ = port;
        return true;
      }
      run_.signal(SIGTERM);
      run_.waitForExit(10000);
    }
    return false;
  }
  int tcpPort() const { return 6900 + port_; }
  int controlPort() const { return port_; }
  QStringList log() const { return root_.debugLines(); }
  int stop() {
    run_.signal(SIGTERM);
    if (!run_.waitForExit(20000)) return -1;
    return run_.exitStatus() == QProcess::NormalExit ? run_.exitCode() : -1;
  }

 private:
  ProgramRoot root_;
  ProgramRun run_;
  int port_ = 0;
};

// The committed controller tool, driven through its standard input and output.
class ControllerTool {
 public:
  ~ControllerTool() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool start(int tcpPort, const QString& name) {
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      while (process_.canReadLine()) received_ << QString::fromUtf8(process_.readLine()).chopped(1);
    });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {sourceDir() + QStringLiteral("/tests/console/controller_client.py"), QStringLiteral("--port"),
                    QString::number(tcpPort), QStringLiteral("--name"), name});
    return process_.waitForStarted(10000) && waitFor(QStringLiteral("connected"));
  }
  void send(const QString& line) { process_.write((line + QLatin1Char('\n')).toUtf8()); }
  // Waits until the tool has printed `line` (`count` times).
  bool waitFor(const QString& line, int count = 1, int ms = 15000) {
    return waitUntil([&] { return received_.count(line) >= count; }, ms, nullptr, 20) == WaitResult::Done;
  }
  // What the server sent, without the tool's own notes.
  QStringList serverLines() const {
    QStringList out;
    for (const QString& l : received_)
      if (l.startsWith(QStringLiteral("< "))) out << l.mid(2);
    return out;
  }
  bool finish() {
    process_.closeWriteChannel();
    return process_.waitForFinished(15000) && process_.exitCode() == 0 && received_.contains(QStringLiteral("closed"));
  }

 private:
  QProcess process_;
  QStringList received_;
};

// A TCP device for the IP/serial output: everything any connection sends, in order.
class TcpDevice {
 public:
  TcpDevice() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { bytes_ += s->readAll(); });
      }
    });
  }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  QByteArray bytes() const { return bytes_; }

 private:
  QTcpServer server_;
  QByteArray bytes_;
};

QString item(const QString& title, const QString& reference) {
  return QStringLiteral("AppVer=\"4.0\" Reference=\"%1\" ItemType=\"7\" ItemTitle=\"%2\" ArtistName_1=\"Artist\"")
      .arg(reference, title);
}

// The answers docs/controller-link.md's example session gives to the client line `asked`.
QStringList documentedReplies(const QString& asked) {
  QFile file(sourceDir() + QStringLiteral("/docs/controller-link.md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString page = QString::fromUtf8(file.readAll());
  const qsizetype start = page.indexOf(QStringLiteral("```session\n"));
  const QStringList rows =
      page.mid(start + 11, page.indexOf(QStringLiteral("```"), start + 11) - start - 11).split(u'\n');
  QStringList replies;
  const qsizetype at = rows.indexOf(QStringLiteral("C: ") + asked);
  for (qsizetype i = at + 1; at >= 0 && i < rows.size() && rows[i].startsWith(QStringLiteral("S: ")); ++i)
    replies << rows[i].mid(3);
  return replies;
}

bool waitForText(const QString& path, const QString& text, int ms = 20000) {
  return waitUntil([&] { return fileText(path) == text; }, ms, nullptr, 20) == WaitResult::Done;
}

TEST(ControllerProgram, APlayoutSystemDrivesTheRealProgramAndItsOutputs) {
  // The program listens on the fixed ports 6901 to 6920. Another run of this test on the same
  // machine (a second build's suite) would take some of them, and its relay would log on at our
  // copy: one run at a time, machine-wide.
  QLockFile ports(QDir::temp().filePath(QStringLiteral("kestrune-control-ports.lock")));
  ports.setStaleLockTime(0);
  // Three runs side by side may queue: the wait has its own limit, well below the test's 300 s,
  // and is not counted as this test's own time.
  QElapsedTimer waited;
  waited.start();
  bool locked = false;
  while (!(locked = ports.tryLock(5000)) && waited.elapsed() < 180000) TestWatchdog::restartTheClock();
  ASSERT_TRUE(locked) << "other runs kept the control ports for three minutes";
  TestWatchdog::restartTheClock();
  DisplayServerProgram muxgate(QStringLiteral("Radio One"), QStringLiteral("dab-secret"), QStringLiteral("Radio One"));
  ASSERT_TRUE(muxgate.start());
  TcpDevice device;

  // The second copy, fed by the first one's relay, updates at once.
  ProgramCopy second;
  const QString secondFile = second.root().file(QStringLiteral("relayed.txt"));
  ASSERT_TRUE(second.start({20, 19, 18, 17, 16, 15}, [&](int port) {
    seedService(second.root(), QStringLiteral("Radio Two"), port, true, [&](cKIVService& s) {
      s.AddFileFTPOutput(fileOutput(second.root(),
                                    QStringLiteral("now=<KIV_NOW_ITEMTITLE>|presenter=<KIV_SPECIAL_PRESENTERFULLNAME>"),
                                    secondFile));
    });
  })) << joined(second.log());

  ProgramCopy first;
  const QString firstFile = first.root().file(QStringLiteral("nowplaying.txt"));
  ASSERT_TRUE(first.start({1, 2, 3, 4, 5, 6}, [&](int port) {
    seedService(first.root(), QStringLiteral("Radio One"), port, false, [&](cKIVService& s) {
      s.AddFileFTPOutput(
          fileOutput(first.root(),
                     QStringLiteral("now=<KIV_NOW_ITEMTITLE>|next1=<KIV_NEXT1_ITEMTITLE>|next2=<KIV_NEXT2_"
                                    "ITEMTITLE>|next3=<KIV_NEXT3_ITEMTITLE>|presenter=<KIV_SPECIAL_"
                                    "PRESENTERFULLNAME>|show=<KIV_SPECIAL_SHOWTITLE>|update=<KIV_"
                                    "SPECIAL_LASTUPDATENUMBER>"),
                     firstFile));
      auto serial = std::make_shared<cIPSerialOutput>();
      serial->SerialMode = 1;
      serial->SerialAddress = device.address();
      serial->Settings.clear();
      serial->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
      serial->AppendCharsFormat = QStringLiteral("{0D}{0A}");
      s.AddSerialOutput(serial);
      auto dab = std::make_shared<cDABOutput>();
      dab->ServerName = QStringLiteral("127.0.0.1");
      dab->ServerPort = muxgate.port();
      dab->ServiceName = QStringLiteral("Radio One");
      dab->ServicePassword = QStringLiteral("dab-secret");
      dab->setSimpleTextFormat(QStringLiteral("Now: <KIV_NOW_ITEMTITLE>"));
      s.AddDABOutput(dab);
      auto relay = std::make_shared<cKIVRelayOutput>();
      relay->KIVAddress = QStringLiteral("127.0.0.1");
      relay->KIVPort = qint16(second.controlPort());
      s.AddKIVRelayOutput(relay);
    });
  })) << joined(first.log());
  // The relay has logged on at the second copy before the controller speaks.
  ASSERT_TRUE(waitUntil(
                  [&] {
                    for (const QString& l : second.log())
                      if (l.contains(QStringLiteral(" has control, from "))) return true;
                    return false;
                  },
                  20000) == WaitResult::Done)
      << joined(second.log());

  ControllerTool controller;
  ASSERT_TRUE(controller.start(first.tcpPort(), QStringLiteral("Studio A")));
  ASSERT_TRUE(controller.waitFor(QStringLiteral("< GET_INFORMATION"))) << joined(controller.serverLines());
  EXPECT_EQ(controller.serverLines().mid(0, 2), QStringList({"NET_CONTROL_GRANTED", "GET_INFORMATION"}));

  // The built-in texts.
  controller.send(QStringLiteral("HELP"));
  controller.send(QStringLiteral("STATUS?"));
  ASSERT_TRUE(controller.waitFor(QStringLiteral("< -Connections        : 1")));
  QStringList expected = controller::helpMessage().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  expected << QStringLiteral("-Service Name       : Radio One") << QStringLiteral("-Controller         : Studio A")
           << QStringLiteral("-Connections        : 1");
  EXPECT_EQ(controller.serverLines().mid(2), expected);
  // The service's name and the program's version, as the page for controllers shows them.
  for (const QString& asked : {QStringLiteral("SERVICE_NAME?"), QStringLiteral("VERSION?")}) {
    const QStringList documented = documentedReplies(asked);
    ASSERT_EQ(documented.size(), 1) << asked.toStdString();
    controller.send(asked);
    EXPECT_TRUE(controller.waitFor(QStringLiteral("< ") + documented.first())) << asked.toStdString() << ":\n"
                                                                               << joined(controller.serverLines());
  }

  // One item: written once it has been quiet for 1.5 s here; at once in the second copy.
  const QString setItem = QStringLiteral("SET_CURRENT_ITEM ") + item(QStringLiteral("Night <b>Bus</b>"), "A1");
  QElapsedTimer sent;
  sent.start();
  controller.send(setItem);
  ASSERT_TRUE(waitForText(firstFile, "now=Night Bus|next1=|next2=|next3=|presenter=|show=|update=1"))
      << fileText(firstFile).toStdString();
  EXPECT_GE(sent.elapsed(), 1500);
  EXPECT_FALSE(containsUpdateStart(handlingOf(first.log(), setItem))) << joined(handlingOf(first.log(), setItem));
  ASSERT_TRUE(waitForText(secondFile, "now=Night Bus|presenter="))
      << fileText(secondFile).toStdString() << "\n--- the relay's link:\n"
      << joined(first.log().filter(QStringLiteral("Control client"))) << "\n--- the second copy:\n"
      << joined(second.log());
  EXPECT_TRUE(containsUpdateStart(handlingOf(second.log(), setItem))) << joined(handlingOf(second.log(), setItem));
  ASSERT_TRUE(waitUntil([&] { return muxgate.receivedLines().contains("SET_DLS Now: Night Bus"); }, 15000) ==
              WaitResult::Done)
      << joined(muxgate.receivedLines()) << "\n--- the first copy's DAB lines:\n"
      << joined(first.log().filter(QStringLiteral("DAB")));
  ASSERT_TRUE(waitUntil([&] { return device.bytes().contains("Night Bus\r\n"); }, 15000) == WaitResult::Done);

  // Items lists update at once: four items, then three empty the fourth slot.
  auto list = [](const QStringList& titles) {
    QStringList items;
    for (const QString& t : titles) items << item(t, QStringLiteral("L-") + t);
    return QStringLiteral("SET LOG CURRENTITEMS,") + items.join(QLatin1Char(','));
  };
  controller.send(list({"Song A", "Song B", "Song C", "Song D"}));
  ASSERT_TRUE(waitForText(firstFile, "now=Song A|next1=Song B|next2=Song C|next3=Song D|presenter=|show=|update=2"))
      << fileText(firstFile).toStdString();
  const QString three = list({"Song A", "Song B", "Song C"});
  controller.send(three);
  ASSERT_TRUE(waitForText(firstFile, "now=Song A|next1=Song B|next2=Song C|next3=|presenter=|show=|update=3"))
      << fileText(firstFile).toStdString();
  EXPECT_TRUE(containsUpdateStart(handlingOf(first.log(), three)));
  // The same list again and a lower-case "log" change nothing; the forced mark that follows is the
  // only update after them.
  controller.send(three);
  controller.send(QStringLiteral("SET log CURRENTITEMS,") + item(QStringLiteral("Ignored"), "X"));
  controller.send(QStringLiteral("UPDATE"));
  ASSERT_TRUE(waitForText(firstFile, "now=Song A|next1=Song B|next2=Song C|next3=|presenter=|show=|update=4"))
      << fileText(firstFile).toStdString();

  // Presenter and show, quoted and escaped.
  const QString presenter = QStringLiteral("SET_PRESENTER PRESENTER=jo FULLNAME=\"Jo {22}DJ{22} Bloggs\"");
  controller.send(presenter);
  controller.send(QStringLiteral("SET_SHOW SHOW=late TITLE=\"The Late Show\""));
  ASSERT_TRUE(waitForText(firstFile,
                          "now=Song A|next1=Song B|next2=Song C|next3=|presenter=Jo \"DJ\" Bloggs|show=The Late "
                          "Show|update=5"))
      << fileText(firstFile).toStdString();
  ASSERT_TRUE(waitForText(secondFile, "now=Song A|presenter=Jo \"DJ\" Bloggs"));

  // The item's end is near: the device hears of it.
  const qsizetype before = device.bytes().size();
  controller.send(QStringLiteral("CURRENTITEM_NEAREND"));
  ASSERT_TRUE(waitUntil([&] { return device.bytes().mid(before).contains("SAE\r\n"); }, 15000) == WaitResult::Done)
      << device.bytes().toStdString();

  // Every line, an unknown one too, reached the second copy in the order it was sent.
  const QString unknown = QStringLiteral("NO_SUCH_COMMAND with parameters");
  controller.send(unknown);
  const QStringList lines{setItem, three, QStringLiteral("UPDATE"), presenter, QStringLiteral("CURRENTITEM_NEAREND"),
                          unknown};
  QStringList handled;
  for (const QString& l : lines) handled << QStringLiteral("Started MessageFromController (1) :") + l;
  ASSERT_TRUE(waitUntil([&] { return containsInOrder(second.log(), handled); }, 15000) == WaitResult::Done)
      << joined(second.log());
  QString missing;
  EXPECT_TRUE(containsInOrder(first.log(), handled, &missing)) << missing.toStdString();
  // In the first copy each line went to the relay before anything else happened.
  for (const QString& l : lines) {
    const QStringList handling = handlingOf(first.log(), l);
    ASSERT_GE(handling.size(), 2) << l.toStdString();
    EXPECT_EQ(handling[1], QStringLiteral("Bouncing to Client KIV 127.0.0.1:%1").arg(second.controlPort()));
  }

  // A whole items list of long items (51 of 1,400 bytes, 71 kB in one line) is taken here and,
  // through the relay, in the second copy; neither link is dropped.
  QStringList longItems;
  for (int i = 1; i <= 51; ++i) {
    QString text = item(QStringLiteral("Long %1").arg(i), QStringLiteral("L%1").arg(i)) + QStringLiteral(" Notes=\"");
    text += QString(1400 - 1 - text.size(), QLatin1Char('n')) + QLatin1Char('"');
    longItems << text;
  }
  const QString longList = QStringLiteral("SET LOG CURRENTITEMS,") + longItems.join(QLatin1Char(','));
  controller.send(longList);
  ASSERT_TRUE(
      waitUntil([&] { return fileText(firstFile).startsWith("now=Long 1|next1=Long 2|next2=Long 3|next3=Long 4|"); },
                20000) == WaitResult::Done)
      << fileText(firstFile).toStdString();
  ASSERT_TRUE(waitForText(secondFile, "now=Long 1|presenter=Jo \"DJ\" Bloggs")) << fileText(secondFile).toStdString();
  for (ProgramCopy* copy : {&first, &second}) {
    const QStringList handling = handlingOf(copy->log(), longList);
    EXPECT_TRUE(handling.contains(QStringLiteral("Received 51 items")));
    EXPECT_TRUE(handling.contains(QStringLiteral("Updating item number 51 to ") + longItems.last()));
    EXPECT_FALSE(handling.contains(QStringLiteral("Failed")));
    EXPECT_TRUE(copy->log().filter(QStringLiteral("sent a line longer than")).isEmpty());
  }

  EXPECT_TRUE(controller.finish());
  EXPECT_EQ(first.stop(), 0);
  EXPECT_EQ(second.stop(), 0);
  EXPECT_EQ(muxgate.terminate(), 0);
}

}  // namespace
}  // namespace kestrune::test
