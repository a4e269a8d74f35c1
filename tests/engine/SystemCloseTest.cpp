// The system's close (SIGTERM, SIGINT) while outputs wait on peers that take the connection and
// never answer, with the information still coming: the update that runs finishes without waiting
// for them, the work remembered meanwhile and every request after the close start nothing, and a
// controller line that comes after the close is not taken up.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "common/RegistryTools.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/file/FtpSession.h"
#include "outputs/file/cFileOutput.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/shared/CurlTransfer.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "platform/EventWait.h"
#include "playout/PlayoutItem.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/CorePatience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// Longer than any deadline of these tests: an output that waits this long has not been ended by
// the close.
constexpr int kOwnLimitMs = 120000;
constexpr int kOwnLimitSeconds = kOwnLimitMs / 1000;

// A peer that takes every connection and never says a word, nor reads one.
class SilentPeer {
 public:
  SilentPeer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) taken_.push_back(s);
    });
  }
  quint16 port() const { return server_.serverPort(); }
  int taken() const { return int(taken_.size()); }

 private:
  QTcpServer server_;
  std::vector<QTcpSocket*> taken_;  // children of the server
};

PlayoutItemPtr song(const QString& title) {
  auto item = PlayoutItem::create();
  item->itemType = 1;
  item->itemTitle = title;
  return item;
}

// Every test starts and ends with no close asked, and the outputs' own limits long.
class SystemClose : public ::testing::Test {
 public:
  SystemClose() {
    forgetSystemClose();
    wininet::detail::setGreetingTimeLimit(kOwnLimitSeconds);
    wininet::detail::setReplyTimeLimit(kOwnLimitSeconds);
    cIPSerialOutput::setWaitPeriods(kOwnLimitMs, kOwnLimitMs);
    QFile t(templateFile());
    if (t.open(QIODevice::WriteOnly)) t.write("On air: <KIV_NOW_ITEMTITLE>\r\n");
  }
  ~SystemClose() override {
    forgetSystemClose();
    wininet::detail::setGreetingTimeLimit(wininet::detail::kDefaultGreetingTimeLimit);
    wininet::detail::setReplyTimeLimit(60);
  }
  SystemClose(const SystemClose&) = delete;
  SystemClose& operator=(const SystemClose&) = delete;

 protected:
  QString templateFile() const { return QDir(pages_.path()).filePath(QStringLiteral("now.tpl")); }
  QString pageFile() const { return QDir(pages_.path()).filePath(QStringLiteral("now.txt")); }

  ScopedMachineRoot root_;
  ScopedTempFolder temp_;
  QTemporaryDir pages_;
};

// The File/FTP output of `peer`, with a page made from the template.
std::shared_ptr<cFileOutput> ftpOutput(quint16 port, const QString& templ, const QString& page) {
  auto out = std::make_shared<cFileOutput>();
  out->UseFTPServer = true;
  out->FTPServerName = QStringLiteral("127.0.0.1");
  out->FTPServerPort = port;
  out->FTPUsername = QStringLiteral("studio");
  out->FTPPassword = QStringLiteral("secret");
  auto entry = std::make_shared<cFileParameters>();
  entry->setSourceFileName(templ);
  entry->setDestinationFileName(QFileInfo(page).fileName());
  out->AddUpdateFile(entry);
  return out;
}

std::shared_ptr<cDABOutput> dabOutput(quint16 port) {
  auto out = std::make_shared<cDABOutput>();
  out->ServerName = QStringLiteral("127.0.0.1");
  out->ServerPort = port;
  out->ServiceName = QStringLiteral("Kestrune FM");
  out->ServicePassword = QStringLiteral("secret");
  out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  out->setPhaseWaitMs(kOwnLimitMs);
  return out;
}

struct OutputCase {
  const char* name;
  int (cKIVService::*add)(iKIVOutputPtr);
  // Waits on its peer inside the update (the others hand their sends on and return).
  bool waits;
  std::function<iKIVOutputPtr(quint16 port, const QString& templ, const QString& page)> make;
};

const OutputCase kCases[] = {
    {"File/FTP", &cKIVService::AddFileFTPOutput, true,
     [](quint16 port, const QString& templ, const QString& page) { return ftpOutput(port, templ, page); }},
    {"DAB", &cKIVService::AddDABOutput, true,
     [](quint16 port, const QString&, const QString&) { return dabOutput(port); }},
    {"IP/serial", &cKIVService::AddSerialOutput, false,
     [](quint16 port, const QString&, const QString&) {
       auto out = std::make_shared<cIPSerialOutput>();
       out->SerialMode = 1;
       out->SerialAddress = QStringLiteral("127.0.0.1:%1").arg(port);
       return out;
     }},
    {"HTTP", &cKIVService::AddHTTPOutput, false,
     [](quint16 port, const QString&, const QString&) {
       auto out = std::make_shared<cHTTPOutput>();
       out->ServerName = QStringLiteral("127.0.0.1");
       out->ServerPort = port;
       // Two pieces: the second follows a pause of the output's own.
       out->setSimpleTextFormat(QStringLiteral("?now=<KIV_NOW_ITEMTITLE>####?again=<KIV_NOW_ITEMTITLE>"));
       return out;
     }},
    {"streaming", &cKIVService::AddEncoderOutput, false,
     [](quint16 port, const QString&, const QString&) {
       auto out = std::make_shared<cEncoderOutput>();
       out->CastServerName = QStringLiteral("127.0.0.1");
       out->CastServerPort = port;
       out->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
       return out;
     }},
    {"relay", &cKIVService::AddKIVRelayOutput, false,
     [](quint16 port, const QString&, const QString&) {
       auto out = std::make_shared<cKIVRelayOutput>();
       out->overrideTcpPort(port);
       return out;
     }},
};

// Each kind of output updates against a silent peer while new information keeps asking for
// updates; the close comes once the peer holds the connection. The update that runs ends soon
// after the close (long before the output's own limits), and nothing starts after it: neither the
// updates remembered meanwhile nor one asked for later.
TEST_F(SystemClose, EndsTheWaitOfEveryKindOfOutputAndStartsNoUpdateAfter) {
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    forgetSystemClose();
    SilentPeer peer;
    cKIVService service;
    service.ServiceName = QStringLiteral("Kestrune FM");
    service.SetCurrentItem(song(QStringLiteral("Night Bus")));
    iKIVOutputPtr output = c.make(peer.port(), templateFile(), pageFile());
    (service.*c.add)(output);
    output->StartOutput(nullptr);
    // A device beside it, for the near-end sends (and the updates) that must not start either.
    SilentPeer devicePeer;
    iKIVOutputPtr device = kCases[2].make(devicePeer.port(), {}, {});
    if (c.add != &cKIVService::AddSerialOutput) {
      service.AddSerialOutput(device);
      device->StartOutput(nullptr);
    }

    std::vector<std::string> events;
    QObject::connect(&service, &cKIVService::UpdateStarted, [&] { events.push_back("started"); });
    QObject::connect(&service, &cKIVService::UpdateFinished, [&] { events.push_back("finished"); });
    int outputsStartedAfterClose = 0;
    QObject::connect(&service, &cKIVService::OutputUpdateStarting, [&] {
      if (systemCloseAsked()) ++outputsStartedAfterClose;
    });
    bool updating = false;
    QObject::connect(&service, &cKIVService::UpdateStarted, [&] { updating = true; });
    QObject::connect(&service, &cKIVService::UpdateFinished, [&] { updating = false; });

    // The item source: new information every 20 ms, remembered while the update runs.
    QTimer source;
    source.setInterval(20);
    int askedWhileUpdating = 0;
    QObject::connect(&source, &QTimer::timeout, [&] {
      if (updating) ++askedWhileUpdating;
      service.SetCurrentItem(song(QStringLiteral("Item %1").arg(events.size())));
      service.UpdateOutputs(updatemode::NewInformation);
      service.CurrentItemNearEnd();
    });
    QElapsedTimer sinceClose;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      // A waiting output: once work has been remembered behind its update.
      if (peer.taken() == 0 || (c.waits && (!updating || askedWhileUpdating < 2))) return;
      closer.stop();
      events.push_back("close");
      sinceClose.start();
      askSystemClose();
    });
    source.start();
    closer.start();
    service.UpdateOutputs(updatemode::Forced);
    if (!sinceClose.isValid()) {
      // An output that hands its send on: the update is over before its peer has the connection.
      EXPECT_FALSE(c.waits) << "the update ended before the close";
      EXPECT_TRUE(eventually("the close", [&] { return sinceClose.isValid(); }));
    } else {
      EXPECT_LT(sinceClose.elapsed(), kPatienceMs) << "the close waited for the output's own limit";
    }
    EXPECT_TRUE(eventually("the work to end", [&] { return !service.WorkInProgress(); }));
    source.stop();
    closer.stop();
    service.UpdateOutputs(updatemode::Forced);
    service.CurrentItemNearEnd();
    EXPECT_FALSE(service.WorkInProgress());

    // The close came during the update of a waiting output; after it, nothing started.
    const auto close = std::find(events.begin(), events.end(), "close");
    ASSERT_NE(close, events.end());
    EXPECT_EQ(std::count(close, events.end(), "started"), 0) << "an update started after the close";
    EXPECT_EQ(outputsStartedAfterClose, 0) << "work (an update, a near-end send) started after the close";
    if (c.waits) {
      EXPECT_EQ(std::count(events.begin(), close, "started"), std::count(events.begin(), close, "finished") + 1);
      EXPECT_EQ(events.back(), "finished") << "the running update finished after the close";
      // Ended by the close, not by its peer: the output does not claim its text went out.
      EXPECT_NE(output->Status(), outputstatus::OK);
    }
    output->StopOutput();
    device->StopOutput();
  }
}

// A curl transfer waited for when the close comes is stopped there: it is not left running with
// the result of a transfer that went well, for its caller to take for the server's answer.
TEST_F(SystemClose, StopsTheTransferThatWasWaitedFor) {
  SilentPeer peer;
  wininet::detail::CurlTransfer transfer;
  ASSERT_TRUE(transfer.valid());
  const QByteArray url = QStringLiteral("ftp://127.0.0.1:%1/").arg(peer.port()).toLatin1();
  curl_easy_setopt(transfer.easy(), CURLOPT_URL, url.constData());
  transfer.start();
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (peer.taken() == 0) return;
    closer.stop();
    askSystemClose();
  });
  closer.start();
  transfer.waitFor(nullptr, nullptr);
  EXPECT_TRUE(systemCloseAsked()) << "the transfer ended before the close";
  EXPECT_FALSE(transfer.running());
  EXPECT_NE(transfer.result(), CURLE_OK);
}

// What the service console shows, kept instead: nothing.
class HeadlessView : public iServiceView {
 public:
  void setPanelText(const QString&, const QString&) override {}
  void setStationName(const QString&) override {}
  void showServiceEnabled() override {}
  void showServiceDisabled(const QString&) override {}
  void UpdateOutputList() override {}
  void UpdateItemsList() override {}
  void selectCurrentItemRow() override {}
  void outputUpdateProgress(qint32, int, qint32) override {}
  void refreshOutputStatus(qint32, int) override {}
  OutputRowTexts currentOutputRow() const override { return {}; }
  bool isMinimised() const override { return false; }
  void setBusyPointer(bool) override {}
  QWidget* dialogOwner() override { return nullptr; }
};

// A controller of one service: logs on, then sends an item each time it is told to.
class Controller {
 public:
  explicit Controller(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      while (socket_.canReadLine()) received << QString::fromLatin1(socket_.readLine()).chopped(2);
    });
    QObject::connect(&socket_, &QTcpSocket::connected, [this] { send(QStringLiteral("NET_CONTROL_LOGON Studio")); });
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
  }
  void send(const QString& line) { socket_.write((line + QStringLiteral("\r\n")).toLatin1()); }
  void sendItem(const QString& title) {
    send(QStringLiteral("SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"R\" ItemType=\"7\" ItemTitle=\"%1\" "
                        "ArtistName_1=\"The Rovers\"")
             .arg(title));
  }
  bool granted() const { return received.contains(QStringLiteral("NET_CONTROL_GRANTED")); }
  QStringList received;

 private:
  QTcpSocket socket_;
};

// Twenty services, each with a File/FTP and a DAB output at silent peers and a controller that
// sends an item every 50 ms: their updates wait inside one another. The close ends every one of
// them; no service starts another update, and the items sent after the close are not taken up.
TEST_F(SystemClose, EndsTheWaitsOfTwentyServicesWhoseControllersGoOnSending) {
  constexpr int kServices = 20;
  SilentPeer ftp;
  SilentPeer dab;
  using namespace RegistryTools;
  setProfileName(QStringLiteral("Test"));
  setServicesKey(CurrentServicesKey(QStringLiteral("Test")));
  setImportingPreviousVersion(false);
  WriteLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), kServices);
  for (int n = 1; n <= kServices; ++n) {
    const QString key = ServiceRegistryKey(n);
    WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), QStringLiteral("Radio %1").arg(n));
    WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("OlvaneTCPControlPort"), n);
    WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("InstantUpdate"), 1);
    for (int type : {outputtype::FileFTP, outputtype::DAB})
      WriteLong(HKEY_LOCAL_MACHINE, key + QLatin1Char('\\') + outputKindKey(type), QStringLiteral("NumberOutputs"), 1);
    ftpOutput(ftp.port(), templateFile(), pageFile())->SaveSettings(n, 1);
    dabOutput(dab.port())->SaveSettings(n, 1);
  }
  // The DAB outputs' waits as long as the FTP ones (the setting is not stored).
  outputfactory::ScopedOutputClass files{outputtype::FileFTP, [] { return std::make_shared<cFileOutput>(); }};
  outputfactory::ScopedOutputClass dabs{outputtype::DAB, [] {
                                          auto out = std::make_shared<cDABOutput>();
                                          out->setPhaseWaitMs(kOwnLimitMs);
                                          return out;
                                        }};

  HeadlessView view;
  std::vector<std::unique_ptr<ServiceConsole>> consoles;
  std::vector<std::unique_ptr<Controller>> controllers;
  int startedAfterClose = 0;
  bool closed = false;
  for (int n = 1; n <= kServices; ++n) {
    ConsoleOptions options;
    options.listenPort = [](qint32) { return 0; };
    auto console = std::make_unique<ServiceConsole>(&view, options);
    console->ServiceNumber = n;
    console->Form_Load();
    ASSERT_TRUE(console->controlServer().isListening());
    QObject::connect(console->ServiceInfo(), &cKIVService::UpdateStarted, [&] { startedAfterClose += closed ? 1 : 0; });
    controllers.push_back(std::make_unique<Controller>(console->controlServer().boundPort()));
    consoles.push_back(std::move(console));
  }
  ASSERT_TRUE(eventually("every controller granted", [&] {
    return std::all_of(controllers.begin(), controllers.end(), [](const auto& c) { return c->granted(); });
  }));

  int sent = 0;
  QTimer sending;
  sending.setInterval(50);
  QObject::connect(&sending, &QTimer::timeout, [&] {
    ++sent;
    for (auto& c : controllers) c->sendItem(QStringLiteral("%1 %2").arg(closed ? "Late" : "Item").arg(sent));
  });
  auto busy = [&] {
    return std::count_if(consoles.begin(), consoles.end(), [](const auto& c) { return c->isBusy(); });
  };
  QElapsedTimer sinceClose;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // Every service waits on a peer, each inside the wait of the one before.
    if (ftp.taken() + dab.taken() < kServices || busy() < kServices) return;
    closer.stop();
    closed = true;
    sinceClose.start();
    askSystemClose();
  });
  sending.start();
  closer.start();
  EXPECT_TRUE(eventually(
      "the close", [&] { return closed; }, 4 * kPatienceMs));
  EXPECT_TRUE(eventually("every service's work to end", [&] { return busy() == 0; }));
  EXPECT_LT(sinceClose.elapsed(), kPatienceMs) << "the close waited for the outputs' own limits";
  // The controllers' lines after the close reach the services and start nothing.
  const int lateFrom = sent + 1;
  EXPECT_TRUE(eventually("more items sent", [&] { return sent >= lateFrom + 2; }));
  sending.stop();
  for (auto& c : controllers) c->send(QStringLiteral("VERSION?"));
  EXPECT_TRUE(eventually("every controller answered", [&] {
    return std::all_of(controllers.begin(), controllers.end(), [](const auto& c) {
      return std::any_of(c->received.begin(), c->received.end(),
                         [](const QString& l) { return l.startsWith(QStringLiteral("-Version")); });
    });
  }));
  EXPECT_EQ(startedAfterClose, 0);
  for (auto& c : consoles) {
    EXPECT_FALSE(c->isBusy());
    EXPECT_FALSE(c->ServiceInfo()->CurrentItem()->itemTitle.startsWith(QStringLiteral("Late")))
        << "an item sent after the close was taken up";
  }
  consoles.clear();
}

}  // namespace
}  // namespace kestrune::test
