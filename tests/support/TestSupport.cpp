/*
 * Gives tests control over what surrounds the code under test: environment variables, the clock,
 * ports, signals and dialogs. Most helpers are scoped objects that change process-wide state or
 * hold a socket in the constructor and undo it in the destructor, so nested objects must end in
 * reverse order. The port holders report a failed setup as a failure of the running test, while
 * the query functions answer with a plain value.
 */
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"

namespace kestrune::test {

namespace {

// Each override records a failure that does not stop the test, then takes the answer from the
// scripted base class, so the code that opened the dialog gets a reply and carries on.
class UnexpectedDialogFailure : public ScriptedUserInterface {
 public:
  int messageBox(const QString& text, int style, const QString& caption, QWidget* owner) override {
    ADD_FAILURE() << "unexpected message box: \"" << text.toStdString() << "\" (" << caption.toStdString() << ")";
    return ScriptedUserInterface::messageBox(text, style, caption, owner);
  }
  InputAnswer input(const InputRequest& request) override {
    ADD_FAILURE() << "unexpected input box: \"" << request.prompt.toStdString() << "\" (" << request.title.toStdString()
                  << ")";
    return ScriptedUserInterface::input(request);
  }
  QString chooseFile(const FileRequest& request) override {
    ADD_FAILURE() << "unexpected file choice: \"" << request.title.toStdString() << "\"";
    return ScriptedUserInterface::chooseFile(request);
  }
};

}  // namespace

void installUnexpectedDialogFailure() { UserInterface::install(std::make_unique<UnexpectedDialogFailure>()); }

// The variable must point at the new folder before the registry and code page are reset, or they
// could load again from the previous root.
ScopedMachineRoot::ScopedMachineRoot() : dir_(std::make_unique<QTemporaryDir>()) {
  previous_ = qgetenv("KESTRUNE_ROOT");
  qputenv("KESTRUNE_ROOT", dir_->path().toUtf8());
  Registry::resetInstance();
  codepage::reload();
}

// Data in flight can sit in four places, checked in turn: Qt's write buffer, the kernel's send
// queue (SIOCOUTQ counts bytes not yet acknowledged), Qt's read buffer and the kernel's receive
// queue (FIONREAD). A failed ioctl counts as not read.
bool readByPeer(const QAbstractSocket& sender, const QAbstractSocket& receiver) {
  int unacknowledged = 0, unread = 0;
  return sender.bytesToWrite() == 0 && receiver.bytesAvailable() == 0 &&
         ::ioctl(int(sender.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0 &&
         ::ioctl(int(receiver.socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0;
}

bool signalRunning(const QProcess& process, int signal) {
  const qint64 pid = process.processId();
  return process.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

bool catchesSignal(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  // SigCgt is a hexadecimal mask in which signal n has bit n - 1: for SIGTERM (15), a mask of 4000
  // shifted right by 14 gives 1.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

ScopedFixedClock::ScopedFixedClock(const QDateTime& at) { Clock::setFixed(at); }

ScopedFixedClock::~ScopedFixedClock() { Clock::release(); }

int fileMode(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  // Drops the file type but keeps the setuid, setgid and sticky bits: a regular file's 0100644
  // becomes 0644.
  return int(st.st_mode & 07777);
}

// qgetenv returns an empty value both for an unset and for an empty variable, so a separate flag
// tells the destructor whether to restore or unset it.
ScopedTempFolder::ScopedTempFolder() : previous_(qgetenv("TMPDIR")), hadPrevious_(qEnvironmentVariableIsSet("TMPDIR")) {
  qputenv("TMPDIR", QFile::encodeName(dir_.path()));
}

ScopedTempFolder::~ScopedTempFolder() {
  if (hadPrevious_)
    qputenv("TMPDIR", previous_);
  else
    qunsetenv("TMPDIR");
}

QString ScopedTempFolder::path() const { return dir_.path(); }

QStringList ScopedTempFolder::entries() const {
  return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

ScopedMachineRoot::~ScopedMachineRoot() {
  Registry::resetInstance();
  codepage::reload();
  if (previous_.isEmpty())
    qunsetenv("KESTRUNE_ROOT");
  else
    qputenv("KESTRUNE_ROOT", previous_);
}

QString ScopedMachineRoot::path() const { return dir_->path(); }

ClosedPort::ClosedPort() {
  // Without SO_REUSEADDR, so that nobody else can bind the port while it is held.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one at bind, and getsockname then tells which. On
  // failure port_ remains 0.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ADD_FAILURE() << "no port to hold";
    return;
  }
  port_ = ntohs(a.sin_port);
}

// On success the server owns the descriptor, and clearing fd_ keeps the destructor from closing it
// a second time. It also makes a second call return false.
bool ClosedPort::listenWith(QTcpServer& server) {
  if (fd_ < 0 || ::listen(fd_, 16) != 0 || !server.setSocketDescriptor(fd_)) return false;
  fd_ = -1;
  return true;
}

HeldPort::HeldPort(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const int on = 1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // SO_REUSEADDR has to be set before bind. Linux lets another socket with the same option share
  // the port as long as this one does not listen.
  if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    ADD_FAILURE() << "port " << port << " could not be held";
}

HeldPort::~HeldPort() {
  if (fd_ >= 0) ::close(fd_);
}

ClosedPort::~ClosedPort() {
  if (fd_ >= 0) ::close(fd_);
}

#ifndef KESTRUNE_SOURCE_DIR
#define KESTRUNE_SOURCE_DIR ""
#endif
#ifndef KESTRUNE_BINARY_DIR
#define KESTRUNE_BINARY_DIR ""
#endif

// The environment variable, when set, wins over the path compiled in.
QString sourceDir() { return qEnvironmentVariable("KESTRUNE_SOURCE_DIR", QStringLiteral(KESTRUNE_SOURCE_DIR)); }
QString binaryDir() { return qEnvironmentVariable("KESTRUNE_BINARY_DIR", QStringLiteral(KESTRUNE_BINARY_DIR)); }

}  // namespace kestrune::test
