#include "outputs/shared/DisplayServerProgram.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <csignal>

#include "platform/EventWait.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {

DisplayServerProgram::DisplayServerProgram(const QString& service, const QString& password, const QString& defaultText)
    : service_(service), password_(password), defaultText_(defaultText) {}

DisplayServerProgram::~DisplayServerProgram() {
  if (program_.state() != QProcess::NotRunning) {
    program_.kill();
    program_.waitForFinished(5000);
  }
}

bool DisplayServerProgram::start(bool onScreen) {
  // Below the range the system hands out to programs that listen on port 0 (the other tests), so
  // a collision is rare; a port that is taken all the same is tried again elsewhere.
  int lowest = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly))
    lowest = QString::fromLatin1(range.readAll()).split(QRegularExpression(QStringLiteral("\\s+"))).value(0).toInt();
  const int top = lowest > 12000 ? lowest : 32768;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (startOn(quint16(QRandomGenerator::global()->bounded(top - 10000, top)), onScreen)) return true;
  }
  return false;
}

bool DisplayServerProgram::startOn(quint16 port, bool onScreen) {
  if (program_.state() != QProcess::NotRunning) {
    program_.kill();
    program_.waitForFinished(5000);
  }
  QDir(root_.path()).removeRecursively();
  QDir().mkpath(root_.filePath(QStringLiteral("Muxgate")));
  QFile ini(root_.filePath(QStringLiteral("Muxgate/services.ini")));
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write(QStringLiteral("[General]\r\nListenPort=%1\r\nServiceCount=1\r\n[Service1]\r\nName=%2\r\nPassword=%3\r\n"
                           "DefaultText=%4\r\n")
                .arg(port)
                .arg(service_, password_, defaultText_)
                .toUtf8());
  ini.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root_.path());
  if (onScreen)
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  else
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program_.setProcessEnvironment(env);
  program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program_.start(QStringLiteral(MUXGATE_PROGRAM), {QStringLiteral("/DEBUG")});
  if (!program_.waitForStarted(kPatienceMs)) return false;
  // Up once its log says it listens on the port and it answers the greeting there. A port it
  // cannot take is reported in its log (and in a message box nobody answers): start it elsewhere.
  // Nothing connects before the log has spoken, so no other program on the port is disturbed.
  const QString listening = QStringLiteral("listening on port %1 ").arg(port);
  bool up = false;
  waitUntil(
      [&] {
        const QString log = debugLog();
        return program_.state() == QProcess::NotRunning || log.contains(QStringLiteral("There was a problem")) ||
               log.contains(listening);
      },
      15000, nullptr, 50);
  if (program_.state() == QProcess::Running && debugLog().contains(listening)) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (probe.waitForConnected(3000)) {
      probe.write("RS_DLS_CLIENT\r");
      up = probe.waitForReadyRead(3000) && probe.readAll().startsWith("RS_DLS_SERVER\r");
    }
  }
  port_ = up ? port : 0;
  return up;
}

int DisplayServerProgram::terminate() {
  if (!signalRunning(program_, SIGTERM)) return program_.exitCode();
  if (!program_.waitForFinished(kPatienceMs)) return -1;
  return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
}

QString DisplayServerProgram::debugLog() const {
  QString all;
  const QDir folder(root_.filePath(QStringLiteral("DebugFiles")));
  for (const QString& name : folder.entryList({QStringLiteral("Muxgate.*.log")}, QDir::Files, QDir::Name)) {
    QFile f(folder.filePath(name));
    if (f.open(QIODevice::ReadOnly)) all += QString::fromLatin1(f.readAll());
  }
  return all;
}

QStringList DisplayServerProgram::receivedLines() const {
  QStringList lines;
  static const QRegularExpression received(QStringLiteral("Muxgate: connection \\d+ received (.*)$"));
  for (const QString& line : debugLog().split(QStringLiteral("\r\n"))) {
    const QRegularExpressionMatch m = received.match(line);
    if (m.hasMatch()) lines << m.captured(1);
  }
  return lines;
}

}  // namespace kestrune::test
