// Custom outputs at work: the answered questions send through the base output to a real peer on
// loopback, and the output's place in the service's store and load, with and without its
// definition.
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "outputs/custom/CustomOutputFixture.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/ipserial/uComm3.h"
#include "outputs/shared/DabOutputTestSupport.h"
#include "outputs/ui/BroadcastOutputs.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"

using namespace kestrune;

namespace {

using test::makeSong;
using test::waitFor;

// A loopback TCP listener that keeps every byte it is sent; with `http` it answers each request
// (a head without a body) with "200 OK".
struct Peer {
  explicit Peer(bool http = false) {
    // Port 0 lets the system pick a free port, which is why callers must ask port() for it. The
    // handlers below run from the Qt event loop, so bytes are collected while events are
    // processed.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this, http] {
      // One signal can stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, http] {
          received += s->readAll();
          // A request may arrive in pieces, so the blank line is searched for in everything
          // received, not in the latest read.
          if (http && received.contains("\r\n\r\n")) {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
            // Pending bytes are still written before the socket closes, so the reply is not cut
            // off.
            s->disconnectFromHost();
          }
        });
      }
    });
  }
  quint16 port() const { return server.serverPort(); }
  // Looks through everything received so far, so it does not matter how TCP divided the bytes.
  bool waitForData(const QByteArray& part) {
    return waitFor([&] { return received.contains(part); });
  }
  QTcpServer server;
  QByteArray received;
};

using CustomLink = test::CustomOutputFixture;

TEST_F(CustomLink, AnsweredHttpDefinitionSendsToTheAnsweredServer) {
  Peer web(true);
  // The port is known only once the peer listens, so this line of the definition is built here.
  const QByteArray port = "ServerPort=" + QByteArray::number(web.port());
  writeText("np.txt", "?station=<ASK_STATION ID>&title=<KIV_NOW_ITEMTITLE>");
  write("Web.ini", {"[General]", "Type=14", "Name=Station Web", "SimpleTextFile=np.txt", "[HTTPOutput]",
                    "ServerName=<ASK>", port.constData(), "URL=/np/<ask_station id>", "RequestType=GET"});
  cCustomOutput custom;
  ASSERT_TRUE(custom.LoadFromIni(QStringLiteral("Web.ini"), true));
  // The first answer fills ServerName, KFM1 the template and KFM2 the URL. Different station
  // answers show in the request which setting each one went to.
  answer({"http://127.0.0.1/not/this/path", "KFM1", "KFM2"});
  ASSERT_TRUE(custom.AskForVariables());

  cKIVService service;
  service.SetCurrentItem(makeSong(QStringLiteral("Night Bus"), QStringLiteral("The Rovers")));
  // The base output is driven through the custom one: start, then prepare, update and finish for
  // one item, then stop. The song is set beforehand because the template takes its title.
  custom.StartOutput(nullptr);
  custom.PrepareOutput(&service, updatemode::Forced);
  custom.UpdateOutput(&service, updatemode::Forced);
  custom.FinishOutput(&service, updatemode::Forced);
  // Waits for the end of the request head, so the comparisons below do not see half a request.
  ASSERT_TRUE(web.waitForData("\r\n\r\n")) << web.received.constData();
  // The URL /np/<ask_station id> becomes /np/KFM2 and the filled template follows it as the query,
  // with the space of "Night Bus" sent as a plus sign.
  EXPECT_TRUE(web.received.startsWith("GET /np/KFM2?station=KFM1&title=Night+Bus HTTP/1.1\r\n"))
      << web.received.constData();
  EXPECT_TRUE(web.received.contains("Host: 127.0.0.1:" + QByteArray::number(web.port()))) << web.received.constData();
  custom.StopOutput();
}

TEST_F(CustomLink, AnsweredTcpDefinitionSendsToTheDevice) {
  Peer sign;
  writeText("sign.txt", "<ASK_SIGN>:<KIV_NOW_ITEMTITLE>");
  write("Sign.ini", {"[General]", "Type=5", "Name=Sign", "SimpleTextFile=sign.txt", "[SerialOutput]", "Address=<ASK>"});
  cCustomOutput custom;
  ASSERT_TRUE(custom.LoadFromIni(QStringLiteral("Sign.ini"), true));
  // The definition has no Mode; an answer of the form host:port is what makes SerialMode 1 below.
  const QByteArray address = "127.0.0.1:" + QByteArray::number(sign.port());
  answer({address.constData(), "S7"});
  ASSERT_TRUE(custom.AskForVariables());
  EXPECT_EQ(custom.SerialBase()->SerialMode, 1);

  cKIVService service;
  service.SetCurrentItem(makeSong(QStringLiteral("Night Bus"), QStringLiteral("The Rovers")));
  custom.StartOutput(nullptr);
  // The link may not be up yet when StartOutput returns, so the update waits until it is
  // connected.
  ASSERT_TRUE(waitFor([&] { return custom.SerialBase()->CommControl()->Connected(); }));
  custom.PrepareOutput(&service, updatemode::Forced);
  custom.UpdateOutput(&service, updatemode::Forced);
  custom.FinishOutput(&service, updatemode::Forced);
  ASSERT_TRUE(sign.waitForData("S7:Night Bus")) << sign.received.constData();
  custom.StopOutput();
}

// The service's registry tree as stored in the hive file: the lines of one key's section.
QStringList sectionLines(const QString& key) {
  // Reads the file itself rather than asking Registry, so the tests compare what was really
  // written. A file that cannot be opened gives an empty list.
  QFile hive(joinPath({machineRoot(), QStringLiteral("registry"), QStringLiteral("HKEY_LOCAL_MACHINE.reg")}));
  if (!hive.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(hive.readAll()).split(QStringLiteral("\r\n"));
  QStringList section;
  bool in = false;
  for (const QString& line : lines) {
    // Each header line turns collecting on or off. The whole header is compared, so the sections
    // of keys below this one are left out.
    if (line.startsWith(QLatin1Char('[')))
      in = line.compare(QStringLiteral("[HKEY_LOCAL_MACHINE\\") + key + "]", Qt::CaseInsensitive) == 0;
    else if (in && !line.isEmpty())
      section << line;
  }
  // Sorted so that two readings compare equal even if the values were written in another order.
  section.sort();
  return section;
}

// Stores a service with one custom output and lets the tests load it again with the definition
// present, removed or changed. The base fixture has already set up the machine root and the
// profile when SetUp runs.
class CustomStorage : public test::CustomOutputFixture {
 protected:
  void SetUp() override {
    // The output kinds are registered before any of these tests loads a service.
    registerBroadcastOutputs();
    definition = write("Web.ini", {"[General]", "Type=14", "Name=Station Web", "[HTTPOutput]", "ServerName=<ASK>",
                                   "URL=/np", "Username=kfm", "UseAuthentication=1"});
  }
  // A service with one custom output of the definition, its server answered, stored.
  void storeOne() {
    auto custom = std::make_shared<cCustomOutput>();
    ASSERT_TRUE(custom->LoadFromIni(QStringLiteral("Web.ini"), true));
    answer({"np.example.com"});
    ASSERT_TRUE(custom->AskForVariables());
    // The definition gives no password and asks for none, so it is set by hand; reading it back
    // later shows that it came from the store.
    custom->HTTPBase()->Password = QStringLiteral("on air");
    cKIVService service;
    // Service 1 is loaded before the output is added and everything is stored, so the values end
    // up under Service1\Custom\Output1, the key the tests look in.
    ASSERT_TRUE(service.LoadService(1));
    service.AddCustomOutput(custom);
    service.StoreServiceInformation();
  }
  static QString key() { return cCustomOutput::RegistryKey(1, 1); }
  QString definition;
};

TEST_F(CustomStorage, TheBaseOutputsValuesLieInTheCustomKey) {
  storeOne();
  EXPECT_EQ(key(), QStringLiteral("Software\\Kestrune\\Olvane KIV v4\\Profiles\\Profile1\\Service1\\Custom\\Output1"));
  // The short name is the definition's file name without ".ini", and it is the link from the
  // stored output back to its definition.
  EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, key(), "ShortName")->text, QStringLiteral("Web"));
  // ServerName belongs to the HTTP output inside the custom one, yet it lies in the same key as
  // ShortName.
  EXPECT_EQ(Registry::instance().value(RegRoot::LocalMachine, key(), "ServerName")->text,
            QStringLiteral("np.example.com"));

  cKIVService loaded;
  ASSERT_TRUE(loaded.LoadService(1));
  ASSERT_EQ(loaded.OutputCount(outputtype::Custom), 1);
  auto custom = std::dynamic_pointer_cast<cCustomOutput>(loaded.CustomOutput(1));
  ASSERT_TRUE(custom && custom->HTTPBase());
  EXPECT_EQ(custom->HTTPBase()->ServerName, QStringLiteral("np.example.com"));
  EXPECT_EQ(custom->HTTPBase()->Password, QStringLiteral("on air"));
  EXPECT_EQ(custom->HTTPBase()->CaptionOverride, QStringLiteral("Station Web"));
  EXPECT_EQ(custom->GetShortTypeDescription(), QStringLiteral("Web"));
  // A report from the base output is found on the custom output's row.
  qint32 type = 0;
  int number = 0;
  // The lookup is given the inner HTTP output, but must answer with type 3, the custom output's
  // own type, and number 1, its place in the service.
  ASSERT_TRUE(loaded.GetOutputIndex(custom->HTTPBase().get(), type, number));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(number, 1);
}

TEST_F(CustomStorage, AMissingDefinitionKeepsEveryStoredValue) {
  storeOne();
  const QStringList before = sectionLines(key());
  // Guards the comparison below: two empty lists would be equal and prove nothing.
  ASSERT_GE(before.size(), 13) << before.join('\n').toStdString();
  ASSERT_TRUE(QFile::remove(definition));

  {
    cKIVService loaded;
    ASSERT_TRUE(loaded.LoadService(1));
    ASSERT_EQ(loaded.OutputCount(outputtype::Custom), 1);
    // A missing definition does not count as an incomplete load; the output stays in the list
    // without a base output and reports status 0.
    EXPECT_FALSE(loaded.LoadedIncompletely());
    auto custom = std::dynamic_pointer_cast<cCustomOutput>(loaded.CustomOutput(1));
    ASSERT_TRUE(custom);
    EXPECT_FALSE(custom->BaseOutput());
    EXPECT_EQ(custom->Status(), 0);
    // Storing now, with no base output to supply the values, must leave the ones already in the
    // key untouched.
    loaded.StoreServiceInformation();
  }
  EXPECT_EQ(sectionLines(key()), before);

  // The definition back: the output works with what it had.
  write("Web.ini", {"[General]", "Type=14", "Name=Station Web"});
  // The restored definition has no [HTTPOutput] section, so the server and user name checked below
  // can come only from the registry.
  cKIVService again;
  ASSERT_TRUE(again.LoadService(1));
  auto custom = std::dynamic_pointer_cast<cCustomOutput>(again.CustomOutput(1));
  ASSERT_TRUE(custom && custom->HTTPBase());
  EXPECT_EQ(custom->HTTPBase()->ServerName, QStringLiteral("np.example.com"));
  EXPECT_EQ(custom->HTTPBase()->UserName, QStringLiteral("kfm"));
}

TEST_F(CustomStorage, AStoredNameIsLookedForOnlyInTheDefinitionsFolder) {
  // A definition beside the folder, and one of the same name inside it.
  write("Web.ini", {"[General]", "Type=14", "Name=Inside"});
  // The two files differ in type and name, so OutputName tells which of them was read.
  QFile outside(joinPath(ProgramIdentity::current().programFolder(), "Web.ini"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("[General]\r\nType=5\r\nName=Outside\r\n");
  outside.close();
  // A parent path with either slash and a full Windows path are all cut down to their last part,
  // "Web", and looked up in the folder.
  for (const char* stored : {"..\\Web", "../Web", "C:\\Program Files\\KIV\\Outputs\\Web"}) {
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, key(), "ShortName", stored));
    cCustomOutput custom;
    EXPECT_TRUE(custom.ReadSettings(1, 1)) << stored;
    EXPECT_EQ(custom.OutputName(), QStringLiteral("Inside")) << stored;
    // The cut-down name also replaces the stored one in the loaded output, so the path does not
    // live on there.
    EXPECT_EQ(custom.ShortName(), QStringLiteral("Web")) << stored;
  }
}

}  // namespace
