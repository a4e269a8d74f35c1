/*
 * Gives device tests something real at the other end of a serial line or a TCP connection. PtyPair
 * has socat join two terminals under fixed names in a temporary folder, so the pair can be ended
 * and brought back without the program's port mapping changing. TcpPeer runs the Python script
 * below, sends it commands on its input and turns its report lines into a list of connections.
 * Those reports are taken in when output arrives and again during each wait, so a test should wait
 * for a condition before it looks at the results.
 */
#include "outputs/shared/DevicePeers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <functional>

#include "common/RegistryTools.h"
#include "platform/EventWait.h"

namespace kestrune::test {

// ---- PtyPair -----------------------------------------------------------------------------------

PtyPair::PtyPair() { ok_ = start(); }

// Run by the constructor and by restart(). A started socat has not necessarily made its terminals
// yet, so readiness is judged by the two names.
bool PtyPair::start() {
  socat_.setProgram(QStringLiteral("/usr/bin/socat"));
  socat_.setArguments(
      {QStringLiteral("pty,raw,echo=0,link=") + programSide(), QStringLiteral("pty,raw,echo=0,link=") + deviceSide()});
  socat_.start();
  if (!socat_.waitForStarted(kPatienceMs)) return false;
  // exists() follows links, so a name counts only once the terminal behind it is there.
  return waitUntil([this] { return QFileInfo::exists(programSide()) && QFileInfo::exists(deviceSide()); },
                   kPatienceMs) == WaitResult::Done;
}

bool PtyPair::restart() {
  // The open port belongs to the terminal that is about to go; device() opens the new one at its
  // next use.
  device_.reset();
  kill();
  // A killed socat leaves its links behind, pointing nowhere.
  QFile::remove(programSide());
  // Both names must go before start(), which takes their presence as the sign that socat is ready:
  // an old link could resolve again if its terminal number were reused.
  QFile::remove(deviceSide());
  ok_ = start();
  return ok_;
}

PtyPair::~PtyPair() {
  device_.reset();
  kill();
}

QString PtyPair::programSide() const { return dir_.filePath(QStringLiteral("ttyProgram")); }
QString PtyPair::deviceSide() const { return dir_.filePath(QStringLiteral("ttyDevice")); }

// The registry gets the link's name, not the terminal it points to, so the mapping still holds
// after restart().
void PtyPair::mapAsComPort(int n) const {
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune\\COM Ports"),
                             QStringLiteral("COM%1").arg(n), programSide());
}

// The port stays open between calls, so bytes that one read leaves behind are there for the next.
QSerialPort& PtyPair::device() {
  if (!device_) {
    device_ = std::make_unique<QSerialPort>();
    device_->setPortName(deviceSide());
    device_->open(QIODevice::ReadWrite);
  }
  return *device_;
}

// The result can be shorter than count when time runs out, and longer when more has come: with 6
// bytes waiting, a call for 4 returns all 6.
QByteArray PtyPair::readDevice(int count, int timeoutMs) {
  QSerialPort& d = device();
  QByteArray got;
  waitUntil(
      [&] {
        got += d.readAll();
        return got.size() >= count;
      },
      timeoutMs);
  return got;
}

::testing::AssertionResult PtyPair::waitUntilProgramSideHeld() {
  // A second opening of the same terminal sees the same held state as the program's. Non-blocking,
  // so that a held line makes the write fail with EAGAIN instead of stopping the test; O_NOCTTY
  // keeps the terminal from becoming the test's controlling one.
  const int fd = ::open(QFile::encodeName(programSide()).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open the program's side";
  // Probes written and not yet read back: 0 or 1.
  int passed = 0;
  auto result = eventually("the program's side to hold its output", [&] {
    // One probe at a time: the next is written only after the last has come out at the device
    // side. So the EAGAIN below cannot come from a buffer filled by probes, and none is left
    // behind when the line is held. The program should have no output under way, since whatever
    // byte arrives first is taken for the probe.
    if (passed > 0) {
      passed -= int(device().read(passed).size());
      return false;
    }
    if (::write(fd, "P", 1) == 1) {
      ++passed;
      return false;
    }
    // Another error does not count as held; the wait then goes on until its time is up.
    return errno == EAGAIN;
  });
  ::close(fd);
  return result;
}

// Does nothing once socat has ended, so restart() and the destructor can follow a test's own
// kill().
void PtyPair::kill() {
  if (socat_.state() != QProcess::NotRunning) {
    socat_.kill();
    socat_.waitForFinished(5000);
  }
}

// ---- TcpPeer -----------------------------------------------------------------------------------

namespace {
// Reports, one per line: "PORT p", "OPEN n t", "DATA n t hex", "CLOSE n t" (t: monotonic seconds).
// Arguments: 1 to hang up after each line read, the milliseconds after which a quiet connection
// is hung up (0 never), how many bytes of a text it has not had before it reads before it hangs up
// with the rest unread (-1: it reads every text whole), 1 to reset the connection after each
// line read, and 1 to answer each line read with "OK" CR LF. A line "SEND hex" on its input goes to the newest
// connection; "FORGET" drops the newest connection without a word (reported as FORGOT, or FORGET-REFUSED), as a device
// that restarted would; the end of its input ends it.
const char* kListener = R"PY(
import os, select, socket, struct, sys, time
close_after_line = sys.argv[1] == "1"
idle = int(sys.argv[2]) / 1000.0
take_of_new = int(sys.argv[3])
reset_after_line = sys.argv[4] == "1"
answer = sys.argv[5] == "1"
had = set()
srv = socket.socket()
srv.bind(("127.0.0.1", 0))
srv.listen(16)
print("PORT", srv.getsockname()[1], flush=True)
conns = {}
last = {}
count = 0
newest = None
stdin = sys.stdin.buffer
pending = b""
def hang_up(s):
    print("CLOSE", conns[s], time.monotonic(), flush=True)
    del conns[s]
    last.pop(s, None)
    s.close()
while True:
    timeout = None
    if idle > 0 and last:
        timeout = max(0.0, min(last.values()) + idle - time.monotonic())
    r, _, _ = select.select([srv, stdin] + list(conns), [], [], timeout)
    if idle > 0:
        for s in [s for s in conns if time.monotonic() - last[s] >= idle]:
            hang_up(s)
    for s in r:
        if s is srv:
            c, _ = srv.accept()
            c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            count += 1
            conns[c] = count
            last[c] = time.monotonic()
            newest = c
            print("OPEN", count, time.monotonic(), flush=True)
        elif s is stdin:
            chunk = os.read(stdin.fileno(), 65536)
            if not chunk:
                sys.exit(0)
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line.startswith(b"SEND ") and newest is not None:
                    newest.sendall(bytes.fromhex(line[5:].decode()))
                elif line == b"FORGET" and newest in conns:
                    try:
                        # In repair mode a close sends nothing: the connection is simply gone
                        # here, and the stack resets the next bytes that come for it.
                        newest.setsockopt(socket.IPPROTO_TCP, 19, 1)  # TCP_REPAIR
                    except OSError:
                        print("FORGET-REFUSED", flush=True)
                        continue
                    print("CLOSE", conns[newest], time.monotonic(), flush=True)
                    del conns[newest]
                    last.pop(newest, None)
                    newest.close()
                    print("FORGOT", flush=True)
        elif s in conns:
            n = conns[s]
            if take_of_new >= 0:
                new = s.recv(65536, socket.MSG_PEEK)
                if new and new not in had:
                    had.add(new)
                    data = s.recv(take_of_new) if take_of_new > 0 else b""
                    if data:
                        print("DATA", n, time.monotonic(), data.hex(), flush=True)
                    # A close with bytes still unread in the socket is a reset.
                    hang_up(s)
                    continue
            data = s.recv(65536)
            if data:
                last[s] = time.monotonic()
                print("DATA", n, time.monotonic(), data.hex(), flush=True)
                if answer and b"\n" in data:
                    s.sendall(b"OK\r\n")
                if reset_after_line and b"\n" in data:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    hang_up(s)
                elif close_after_line and b"\n" in data:
                    hang_up(s)
            else:
                hang_up(s)
)PY";
}  // namespace

TcpPeer::TcpPeer() : TcpPeer(Behaviour{}) {}

TcpPeer::TcpPeer(Behaviour behaviour) {
  python_.setProgram(QStringLiteral("/usr/bin/python3"));
  // With -c the script's name takes argv[0], so the five values after it are argv[1] to argv[5];
  // their order must match the top of the script.
  python_.setArguments({QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(kListener),
                        QString::number(behaviour.closeAfterLine ? 1 : 0), QString::number(behaviour.idleCloseMs),
                        QString::number(behaviour.takeOfNewText), QString::number(behaviour.resetAfterLine ? 1 : 0),
                        QString::number(behaviour.answerLines ? 1 : 0)});
  // A Python traceback then shows up in the test's own error output instead of being mistaken for
  // a report.
  python_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(&python_, &QProcess::readyReadStandardOutput, [this] { readReports(); });
  python_.start();
  if (!python_.waitForStarted(kPatienceMs)) return;
  // The script prints its port after listen(), so the program can connect as soon as port_ is set.
  // If the start or this wait fails, it stays 0 and ok() is false.
  waitFor([this] { return port_ != 0; }, kPatienceMs);
}

TcpPeer::~TcpPeer() {
  if (python_.state() != QProcess::NotRunning) {
    // The end of its input makes the script exit by itself; the kill is for one that does not
    // within 3 s.
    python_.closeWriteChannel();
    if (!python_.waitForFinished(3000)) {
      python_.kill();
      python_.waitForFinished(3000);
    }
  }
}

// Handles complete lines and leaves a partial one in buffer_ for the next call. "DATA 1 5.3 4f4b"
// appends "OK" to the first connection, with 5.3 as the time of that piece.
void TcpPeer::readReports() {
  buffer_ += python_.readAllStandardOutput();
  qsizetype end;
  while ((end = buffer_.indexOf('\n')) >= 0) {
    const QList<QByteArray> f = buffer_.left(end).trimmed().split(' ');
    buffer_.remove(0, end + 1);
    if (f.isEmpty()) continue;
    if (f[0] == "PORT" && f.size() > 1) {
      port_ = quint16(f[1].toUInt());
    } else if (f[0] == "FORGOT") {
      forgot_ = true;
    } else if (f[0] == "FORGET-REFUSED") {
      forgetRefused_ = true;
    } else if (f[0] == "OPEN") {
      // The number in the line is not needed: the script counts up from 1 and reports in that
      // order, so connection n is element n - 1. Closed connections stay in the list to keep this
      // true.
      connections_.emplace_back();
    } else if (f[0] == "DATA" && f.size() > 3) {
      const size_t n = size_t(f[1].toInt());
      // A number that cannot be read becomes 0 and is left out here, as is one with no OPEN before
      // it.
      if (n >= 1 && n <= connections_.size()) {
        const QByteArray bytes = QByteArray::fromHex(f[3]);
        connections_[n - 1].data += bytes;
        connections_[n - 1].pieces.emplace_back(f[2].toDouble(), bytes);
      }
    } else if (f[0] == "CLOSE" && f.size() > 1) {
      const size_t n = size_t(f[1].toInt());
      if (n >= 1 && n <= connections_.size()) connections_[n - 1].closed = true;
    }
  }
}

// Reads before each check, so that done() sees what has already arrived.
bool TcpPeer::waitFor(const std::function<bool()>& done, int timeoutMs) {
  return waitUntil(
             [&] {
               readReports();
               return done();
             },
             timeoutMs) == WaitResult::Done;
}

// The total counts from the start of the peer over all its connections: after 12 bytes, waiting
// for 5 more means asking for 17.
bool TcpPeer::waitForBytes(qsizetype total, int timeoutMs) {
  return waitFor([&] { return allData().size() >= total; }, timeoutMs);
}

// Ordered by connection, not by arrival: A on the first, B on the second, then C on the first
// gives A, C, B. The times in pieces tell the real order.
QByteArray TcpPeer::allData() const {
  QByteArray all;
  for (const auto& c : connections_) all += c.data;
  return all;
}

// Hex keeps line ends in the data from splitting the command: "A" and LF travel as "SEND 410a".
// Before the first connection the script drops the line.
void TcpPeer::sendToProgram(const QByteArray& bytes) { python_.write("SEND " + bytes.toHex() + "\n"); }

bool TcpPeer::forgetNewest() {
  // Cleared first, so that the answer to an earlier call is not taken for this one's.
  forgot_ = false;
  forgetRefused_ = false;
  python_.write("FORGET\n");
  // The script reports CLOSE before FORGOT, so the connection is already marked closed when this
  // returns true. If the newest connection had already closed, no answer comes: the wait runs out
  // and the result is false, with forgetRefused() false too.
  return waitFor([this] { return forgot_ || forgetRefused_; }) && forgot_;
}

}  // namespace kestrune::test
