/*
 * Starts a message bus of its own for a test and answers the desktop's inhibition calls from
 * recording objects. The bus constructor writes a configuration into its temporary directory,
 * launches the daemon on it and keeps the address the daemon prints, which later connections use.
 * The fakes append a call's arguments to a list the test can read. The login manager keeps a
 * pipe's read end, so the state of the handed-out write end can be polled afterwards.
 */
#include "FakeDesktopBus.h"

#include <poll.h>
#include <unistd.h>

#include <QFile>

namespace kestrune::test {

PrivateBus::PrivateBus() {
  const QString config = dir_.filePath(QStringLiteral("bus.conf"));
  QFile f(config);
  // An early return leaves the address empty, which is how started() reports failure.
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
              .arg(dir_.filePath(QStringLiteral("bus")))
              .toUtf8());
  f.close();
  daemon_.start(
      QStringLiteral("/usr/bin/dbus-daemon"),
      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  if (!daemon_.waitForStarted(10000)) return;
  while (daemon_.waitForReadyRead(10000)) {
    const QByteArray out = daemon_.readAllStandardOutput();
    if (out.contains('\n')) {
      address_ = QString::fromUtf8(out).trimmed();
      break;
    }
  }
}

PrivateBus::~PrivateBus() {
  daemon_.terminate();
  if (!daemon_.waitForFinished(5000)) daemon_.kill();
}

QDBusConnection PrivateBus::connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason) {
  calls << QStringLiteral("Inhibit(%1, %2)").arg(application, reason);
  return 41;
}

void FakeScreenSaver::UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit(%1)").arg(cookie); }

FakeLoginManager::~FakeLoginManager() {
  if (readEnd_ >= 0) ::close(readEnd_);
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                  const QString& mode) {
  calls << QStringLiteral("Inhibit(%1, %2, %3, %4)").arg(what, who, why, mode);
  int ends[2];
  // A failed pipe yields an invalid descriptor and leaves readEnd_ as it was.
  if (::pipe(ends) != 0) return {};
  readEnd_ = ends[0];
  QDBusUnixFileDescriptor lock(ends[1]);  // a copy; ours is closed at once
  ::close(ends[1]);
  return lock;
}

bool FakeLoginManager::lockHeld() const {
  if (readEnd_ < 0) return false;
  // The zero timeout makes this a snapshot: poll gives 0 while a write end is open and nothing was
  // written, and 1 once hang-up is pending, which is reported without being asked for.
  pollfd p{readEnd_, POLLIN, 0};
  // With every write end closed the read end reports hang-up (end of file).
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace kestrune::test
