/*
 * Turns the signals of a text server in the test's own process into lists that the test can read
 * or wait on, and builds the songs and outputs that drive it. The DabServer comes first, because
 * outputFor copies the port it listens on into the output.
 */
#include "outputs/shared/DabOutputTestSupport.h"

#include <QFile>

#include "platform/EventWait.h"

namespace kestrune::test {

DabServer::DabServer(const QString& service, const QString& password) {
  server.setListenPort(0);
  server.AddService(service, password, QStringLiteral("Default text"));
  server.Listen();
  QObject::connect(&server, &Muxgate::SetDLS, [this](const QString&, const QString& text) { texts << text; });
  QObject::connect(&server, &Muxgate::DataArrival, [this](const QString& data) { arrivals << data; });
  QObject::connect(&server, &Muxgate::ClientLogin, [this](const QString& s, bool ok, const QString&, const QString&) {
    logins << s + (ok ? QStringLiteral("|1") : QStringLiteral("|0"));
  });
  QObject::connect(&server, &Muxgate::ClientTerminate, [this](const QString&) { ++terminations; });
}

// Searches the whole history, so a text set before this call, or since replaced by a later one,
// counts too.
bool DabServer::waitForText(const QString& text, int ms) {
  return waitFor([&] { return texts.contains(text); }, ms);
}

void DabRecordingCallback::UpdateStatusDisplay(iKIVOutput* output) {
  qint32 colour = 0;
  const QString text = output->GetStatusString(colour);
  // Recorded first, so that onReport already finds its own report in the list.
  reports << text + QLatin1Char('/') + QString::number(colour);
  if (onReport) onReport(output);
}

PlayoutItemPtr makeSong(const QString& title, const QString& artist) {
  auto item = PlayoutItem::create();
  item->itemType = 7;
  item->itemTitle = title;
  item->artistName[0] = artist;
  return item;
}

std::shared_ptr<cDABOutput> outputFor(const DabServer& server, const QString& service, const QString& password) {
  auto output = std::make_shared<cDABOutput>();
  output->ServerName = QStringLiteral("127.0.0.1");
  output->ServerPort = server.port();
  output->ServiceName = service;
  output->ServicePassword = password;
  output->setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
  return output;
}

QStringList fileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  // "a", CR LF, "b", CR LF splits into a, b and an empty piece, which goes. Without a final CR LF
  // the last line stays; an empty file gives no lines, like one that cannot be opened.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace kestrune::test
