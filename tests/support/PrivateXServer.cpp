#include "support/PrivateXServer.h"

#include <QStandardPaths>

#include "support/CorePatience.h"

namespace kestrune::test {

// Xvfb picks a display nobody uses and says which once it takes clients. It must not reset
// itself when its last client leaves (its default): a program that connects meanwhile, such as
// the next one a test starts, is turned away, and on a busy machine the reset takes long enough
// for that to happen.
PrivateXServer::PrivateXServer() {
  server_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
  server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  server_.setStandardErrorFile(QProcess::nullDevice());
  server_.start();
}

PrivateXServer::~PrivateXServer() { stop(); }

QString PrivateXServer::display() {
  waitFor([&] { return server_.state() == QProcess::NotRunning || server_.canReadLine(); });
  if (number_.isEmpty() && server_.canReadLine()) number_ = QString::fromLatin1(server_.readLine().trimmed());
  return number_.isEmpty() ? QString() : QLatin1Char(':') + number_;
}

bool PrivateXServer::showsWindow(const QString& name) const {
  QProcess info;
  info.start(QStringLiteral("xwininfo"),
             {QStringLiteral("-display"), QLatin1Char(':') + number_, QStringLiteral("-name"), name});
  info.waitForFinished(kPatienceMs);
  return info.exitCode() == 0 && info.readAllStandardOutput().contains("IsViewable");
}

void PrivateXServer::stop() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.kill();
  server_.waitForFinished(kPatienceMs);
}

}  // namespace kestrune::test
