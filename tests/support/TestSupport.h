#pragma once
// Shared test helpers: a private machine root per test, paths of the source tree and the build.
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QAbstractSocket;
class QTcpServer;

namespace kestrune::test {

// Points KESTRUNE_ROOT at a fresh temporary folder for the lifetime of the object and resets the
// registry cache, so each test starts from an empty machine.
class ScopedMachineRoot {
 public:
  ScopedMachineRoot();
  ~ScopedMachineRoot();
  QString path() const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray previous_;
};

// Points TMPDIR (the system's temporary folder) at a fresh folder for the lifetime of the object,
// so that a test sees every temporary file the code under test makes and leaves behind.
class ScopedTempFolder {
 public:
  ScopedTempFolder();
  ~ScopedTempFolder();
  QString path() const;
  // What the folder holds now (names, hidden ones too).
  QStringList entries() const;

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};

// Fixes the programs' clock for the lifetime of the object (tests move it with Clock::advance)
// and releases it afterwards, also when the test ends early.
class ScopedFixedClock {
 public:
  explicit ScopedFixedClock(const QDateTime& at = QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
  ~ScopedFixedClock();
  ScopedFixedClock(const ScopedFixedClock&) = delete;
  ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
};

// Installs, as the program's user interface, one that fails the running test on every message
// box, input or file choice (the test main does this before the first test). A test that expects
// one installs kestrune::ScopedScriptedUserInterface, which puts this one back afterwards.
// Unscripted calls are answered as a user closing the window would: a message box with its
// default button, an input as cancelled, a file choice with "".
void installUnexpectedDialogFailure();

// A port on 127.0.0.1 where no server is: held bound, but not listening, while the object lives,
// so a connection to it is refused and no other program can take the port meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  quint16 port() const { return port_; }
  // Opens the port after all: `server` listens on the held socket (which it then owns), so that a
  // test can let a peer come back on the very port that refused it.
  bool listenWith(QTcpServer& server);

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

// Keeps a port that a server of the test has let go from being given to anyone else while the
// test wants it back (another test's server asking for any free port would get it, and a client
// of this test would reach that server), refusing connections to it meanwhile. The server listens
// on it again while it is held (both sides reuse the address).
class HeldPort {
 public:
  explicit HeldPort(quint16 port);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

 private:
  int fd_ = -1;
};

// True once everything `sender` has sent has been taken in by the program at the other end,
// whose socket is `receiver`: nothing waits in the sender's buffers or unacknowledged, and
// nothing is left unread at the receiver (so its read handler has run on all of it). A test asks
// this before it checks that a reply changed nothing.
bool readByPeer(const QAbstractSocket& sender, const QAbstractSocket& receiver);

// True once process `pid` catches `signal` (has installed its handler for it).
bool catchesSignal(qint64 pid, int signal);

// Sends `signal` to the process while it runs; false when it has ended. (An ended QProcess has the
// id 0, and kill(0) would signal the test's own process group: the test, ctest and their caller.)
bool signalRunning(const QProcess& process, int signal);

// The permission bits of a file or folder (0700, 0644...), -1 when it does not exist.
int fileMode(const QString& path);

QString sourceDir();  // the project's source tree
QString binaryDir();  // the build tree

}  // namespace kestrune::test
