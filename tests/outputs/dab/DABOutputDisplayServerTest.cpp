// The DAB output, driven by a service, against the real display server program.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "dablink/DABClient.h"
#include "outputs/shared/DabOutputTestSupport.h"
#include "outputs/shared/DisplayServerProgram.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "templates/TemplateRenderer.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Gives `service` a log folder below `root`, a current item and a DAB output, with the default
// template, that logs on as "Kestrune FM" at the display server on `port`.
std::shared_ptr<cDABOutput> addDabOutput(cKIVService& service, const ScopedMachineRoot& root, quint16 port,
                                         const QString& password) {
  service.LoggingPath = joinPath(root.path(), "KIVMessages");
  service.SetCurrentItem(makeSong(QStringLiteral("Night Bus"), QStringLiteral("The Rovers")));
  // The test and the service hold the same output, so a password or template changed through the
  // returned pointer counts at the service's next update.
  auto output = std::make_shared<cDABOutput>();
  output->ServerName = QStringLiteral("127.0.0.1");
  output->ServerPort = port;
  output->ServiceName = QStringLiteral("Kestrune FM");
  output->ServicePassword = password;
  service.AddDABOutput(output);
  return output;
}

TEST(DABOutputDisplayServer, ItemsReachTheDisplayServerAndNoTextBecomesACommand) {
  // KESTRUNE_SHOTS: the program is shown on the display of the environment and photographed.
  const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");
  DisplayServerProgram muxgate(QStringLiteral("Kestrune FM"), QStringLiteral("fm-secret"),
                               QStringLiteral("Kestrune FM - your station"));
  // The server has to be running before the output is set up, because its port becomes part of the
  // output's settings. It shows itself only when pictures were asked for.
  ASSERT_TRUE(muxgate.start(!shots.isEmpty()));

  ScopedMachineRoot root;
  cKIVService service;
  service.ServiceName = QStringLiteral("Kestrune FM");
  auto output = addDabOutput(service, root, muxgate.port(), QStringLiteral("fm-secret"));
  int accepted = 0;
  // Counts the texts the server has accepted. The waits below compare with an exact number, so
  // each update has to add one acceptance before the test goes on.
  QObject::connect(output->Client(), &DABClient::SetDLSSuccess, [&] { ++accepted; });
  DabRecordingCallback callback;
  output->StartOutput(&callback);

  // Rendered while this item is still current; once it is replaced, the expected text could no
  // longer be derived from the service.
  const QString first = RenderFormatText(cDABOutput::kDefaultTemplate, service);
  // No wait for the logon is needed first: an update that finds the client still connecting waits
  // for the logon itself and then sends.
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return accepted == 1; }));
  EXPECT_EQ(output->Status(), 4);
  if (!shots.isEmpty()) {
    pumpEvents(1500);  // let it scroll a little
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-display"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-window"),
                       QStringLiteral("root"), QDir(shots).filePath(QStringLiteral("muxgate-dab-output.png"))});
  }

  // A second item replaces the first; a title holding a CR goes out up to the CR only.
  service.SetCurrentItem(makeSong(QStringLiteral("Second Song"), QStringLiteral("Another Band")));
  const QString second = RenderFormatText(cDABOutput::kDefaultTemplate, service);
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return accepted == 2; }));
  service.SetCurrentItem(makeSong(QStringLiteral("Title\rCLOSE_DLS"), QString()));
  // With the main text empty, the alternate goes out. The main text would not do here: it loses
  // its CR, so the title would arrive as "TitleCLOSE_DLS" and never test the cut.
  output->setSimpleTextFormat(QString());
  output->AlternateStrings = QStringLiteral("<KIV_NOW_ITEMTITLE>");
  service.UpdateOutputs(updatemode::Forced);
  ASSERT_TRUE(waitFor([&] { return accepted == 3; }));
  // That something does not arrive cannot be waited for, so a stray command gets this long to
  // reach the server and end the logon.
  pumpEvents(300);
  EXPECT_EQ(output->Status(), 4);  // still logged on: no CLOSE_DLS reached the server

  QStringList received = muxgate.receivedLines();
  // Taken out wherever it stands, so the exact comparison below does not depend on when or how
  // often this line came.
  received.removeAll(QStringLiteral("RS_DLS_CLIENT"));
  // The whole exchange in order: logon before the first text, one line for each update, and the
  // last one ending at "Title". The server program shows the password masked.
  EXPECT_EQ(received, QStringList({"RS_DLS_VERSION 1", "SERVICE Kestrune FM", "PASSWORD ********", "SET_DLS " + first,
                                   "SET_DLS " + second, "SET_DLS Title"}));
  const QString log = joinPath(service.LoggingPath, QStringLiteral("DAB-127.0.0.1_%1_Kestrune FM").arg(muxgate.port()));
  EXPECT_EQ(QDir(log).entryList(QDir::Files).size(), 1);

  output->StopOutput();
  // Stopping does not wait for the server, so the command must be seen to arrive before the
  // program is ended.
  ASSERT_TRUE(waitFor([&] { return muxgate.receivedLines().contains("CLOSE_DLS"); }));
  EXPECT_EQ(muxgate.terminate(), 0);
}

TEST(DABOutputDisplayServer, AWrongPasswordIsARefusalThatSendsAndLogsNothing) {
  DisplayServerProgram muxgate(QStringLiteral("Kestrune FM"), QStringLiteral("fm-secret"), QStringLiteral("Default"));
  ASSERT_TRUE(muxgate.start());
  ScopedMachineRoot root;
  cKIVService service;
  auto output = addDabOutput(service, root, muxgate.port(), QStringLiteral("wrong"));
  DabRecordingCallback callback;
  output->StartOutput(&callback);
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return output->Client()->State() == DABClosed; }));  // it closes after refusing
  qint32 colour = 0;
  EXPECT_EQ(output->GetStatusString(colour), QStringLiteral("Error"));
  EXPECT_EQ(colour, 255);
  // The reports are kept in order as they came, so this also rules out a logon that showed as
  // accepted for a moment before the error.
  EXPECT_FALSE(callback.reports.contains(QStringLiteral("OK/16777215"))) << callback.reports.join(", ").toStdString();
  EXPECT_TRUE(muxgate.receivedLines().filter(QStringLiteral("SET_DLS")).isEmpty());
  // The log folder comes into being with the first text sent, so even the folder itself must be
  // missing here.
  EXPECT_FALSE(QDir(service.LoggingPath).exists());

  // The output needs no restart: the next update connects the closed link again and logs on with
  // the password as it then stands.
  output->ServicePassword = QStringLiteral("fm-secret");
  service.UpdateOutputs(updatemode::NewInformation);
  ASSERT_TRUE(waitFor([&] { return !muxgate.receivedLines().filter(QStringLiteral("SET_DLS")).isEmpty(); }));
  EXPECT_EQ(output->Status(), 4);
  output->StopOutput();
  EXPECT_EQ(muxgate.terminate(), 0);
}

}  // namespace
