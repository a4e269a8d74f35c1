// The engine without windows, end to end: a controller on loopback sends its lines to a service's
// control server, and the service's real outputs publish them: a File output writes a local page
// from its template and a DAB output sends the text to a DAB text server (the DAB link library's
// own server control) on loopback.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "common/RegistryTools.h"
#include "console/ServiceConsole.h"
#include "console/ServiceView.h"
#include "dablink/Muxgate.h"
#include "outputs/dab/cDABOutput.h"
#include "outputs/file/cFileOutput.h"
#include "service/OutputFactory.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "support/CorePatience.h"
#include "support/TestSupport.h"

namespace kestrune::test {
namespace {

// What the service console shows, kept instead: the status panels only.
class HeadlessView : public iServiceView {
 public:
  QHash<QString, QString> panels;

  void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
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

// The DAB text server on a port of its own with one service; keeps every text a client made current.
struct DabTextServer {
  DabTextServer() {
    server.setListenPort(0);
    server.AddService(QStringLiteral("Kestrune FM"), QStringLiteral("secret"), QStringLiteral("Default text"));
    server.Listen();
    QObject::connect(&server, &Muxgate::SetDLS, [this](const QString&, const QString& text) { texts << text; });
    QObject::connect(&server, &Muxgate::ClientLogin, [this](const QString& s, bool ok, const QString&, const QString&) {
      logins << s + (ok ? QStringLiteral("|1") : QStringLiteral("|0"));
    });
  }
  Muxgate server;
  QStringList texts;
  QStringList logins;
};

// A controller: a TCP client of the service's control server, line by line.
class Controller {
 public:
  explicit Controller(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      while (socket_.canReadLine()) received << QString::fromLatin1(socket_.readLine()).chopped(2);
    });
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
  }
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QString& line) { socket_.write((line + QStringLiteral("\r\n")).toLatin1()); }
  QStringList received;

 private:
  QTcpSocket socket_;
};

QString itemLine(const QString& reference, const QString& title, const QString& artist) {
  return QStringLiteral(
             "SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"%1\" ItemType=\"7\" ItemTitle=\"%2\" "
             "ArtistName_1=\"%3\"")
      .arg(reference, title, artist);
}

QString fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

class ControllerRoad : public ::testing::Test {
 protected:
  ControllerRoad() {
    setProfileName(QStringLiteral("Test"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Test")));
    setImportingPreviousVersion(false);
    page_ = QDir(pages_.path()).filePath(QStringLiteral("now.txt"));
    seedService();
  }
  ~ControllerRoad() override { console_.reset(); }

  // Service 1 with its control server (the controller's first port), updating its outputs as soon
  // as an item arrives, and one output of each kind as their own settings store them.
  void seedService() {
    using namespace RegistryTools;
    const QString key = ServiceRegistryKey(1);
    WriteLong(HKEY_LOCAL_MACHINE, ServicesKey(), QStringLiteral("NumberServices"), 1);
    WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), QStringLiteral("Radio One"));
    WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("OlvaneTCPControlPort"), 1);
    WriteLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("InstantUpdate"), 1);
    for (int type : {outputtype::FileFTP, outputtype::DAB})
      WriteLong(HKEY_LOCAL_MACHINE, key + QLatin1Char('\\') + outputKindKey(type), QStringLiteral("NumberOutputs"), 1);

    const QString templateFile = QDir(pages_.path()).filePath(QStringLiteral("now.tpl"));
    QFile t(templateFile);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("On air: <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>\r\n");
    t.close();
    cFileOutput file;
    auto entry = std::make_shared<cFileParameters>();
    entry->setSourceFileName(templateFile);
    entry->setDestinationFileName(page_);
    entry->AddNoCache = false;
    file.AddUpdateFile(entry);
    file.SaveSettings(1, 1);

    cDABOutput dab;
    dab.ServerName = QStringLiteral("127.0.0.1");
    dab.ServerPort = dab_.server.boundPort();
    dab.ServiceName = QStringLiteral("Kestrune FM");
    dab.ServicePassword = QStringLiteral("secret");
    dab.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
    dab.SaveSettings(1, 1);
  }

  // The service's window without the window: loaded as the main window loads it.
  ServiceConsole& open() {
    ConsoleOptions options;
    options.listenPort = [](qint32) { return 0; };  // any free port: a test takes no fixed one
    console_ = std::make_unique<ServiceConsole>(&view_, options);
    console_->ServiceNumber = 1;
    console_->Form_Load();
    return *console_;
  }

  ScopedMachineRoot root_;
  ScopedTempFolder temp_;  // the File output's temporary files
  QTemporaryDir pages_;
  QString page_;
  DabTextServer dab_;
  outputfactory::ScopedOutputClass files_{outputtype::FileFTP, [] { return std::make_shared<cFileOutput>(); }};
  outputfactory::ScopedOutputClass dabs_{outputtype::DAB, [] { return std::make_shared<cDABOutput>(); }};
  HeadlessView view_;
  std::unique_ptr<ServiceConsole> console_;
};

TEST_F(ControllerRoad, EachItemTheControllerSendsReachesThePageAndTheDabServer) {
  ServiceConsole& console = open();
  ASSERT_TRUE(console.controlServer().isListening());
  Controller controller(console.controlServer().boundPort());
  ASSERT_TRUE(eventually("the controller connected", [&] { return controller.connected(); }));
  controller.send(QStringLiteral("NET_CONTROL_LOGON Studio A"));
  ASSERT_TRUE(eventually("control granted", [&] { return controller.received.contains("NET_CONTROL_GRANTED"); }))
      << controller.received.join('\n').toStdString();
  EXPECT_EQ(view_.panels.value(QStringLiteral("netcontrol")), QStringLiteral("Studio A has Control"));

  // Each item replaces the last on both: the second proves the outputs stay up between updates.
  const struct {
    const char* reference;
    const char* title;
    const char* artist;
  } items[] = {{"A1", "Night Bus", "The Rovers"}, {"A2", "Last Train", "Kay Holm"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.title);
    const QString page = QStringLiteral("On air: %1 by %2\r\n").arg(item.title, item.artist);
    const QString text = QStringLiteral("%1 - %2").arg(item.title, item.artist);
    controller.send(itemLine(item.reference, item.title, item.artist));
    EXPECT_TRUE(eventually("the page of " + page.toStdString(), [&] { return fileText(page_) == page; }))
        << fileText(page_).toStdString();
    EXPECT_TRUE(eventually("the DAB text " + text.toStdString(), [&] { return dab_.texts.contains(text); }))
        << dab_.texts.join('\n').toStdString();
    EXPECT_EQ(dab_.texts.last(), text);
  }
  EXPECT_EQ(dab_.logins, QStringList{"Kestrune FM|1"}) << "one logon carried both texts";
  EXPECT_EQ(QDir(pages_.path()).entryList(QDir::Files), (QStringList{"now.tpl", "now.txt"}))
      << "no temporary page is left beside the page";

  controller.send(QStringLiteral("NET_CONTROL_LOGOFF"));
  EXPECT_TRUE(eventually("control ended", [&] { return controller.received.contains("NET_CONTROL_ENDED"); }));
}

}  // namespace
}  // namespace kestrune::test
