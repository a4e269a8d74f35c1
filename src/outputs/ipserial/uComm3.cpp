#include "outputs/ipserial/uComm3.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/DebugLog.h"
#include "common/LineChannel.h"
#include "platform/CodePage.h"
#include "platform/ComPorts.h"

namespace kestrune {

namespace {
int g_reconnectMs = 5000;
// What the device sends is text, not lines: it is handed on as it came, in pieces of at most
// this many bytes, a few pieces per pass of the event loop (the channel's bound), so a device
// that sends without pause holds up neither the other services nor the program.
constexpr qsizetype kMaxPieceBytes = 4096;
}  // namespace

int uComm3::reconnectIntervalMs() { return g_reconnectMs; }
void uComm3::setReconnectIntervalMs(int ms) { g_reconnectMs = ms > 0 ? ms : 1; }

uComm3::uComm3(QObject* parent) : QObject(parent) {
  reconnect_ = new QTimer(this);
  reconnect_->setSingleShot(true);
  connect(reconnect_, &QTimer::timeout, this, [this] {
    if (target_.kind == Target::Kind::Serial)
      reopenSerial();
    else
      connectTcp();
  });
}

uComm3::~uComm3() {
  closeWatch();
  if (tcp_) {
    tcp_->flush();
    tcp_->abort();
  }
}

uComm3::Target uComm3::parseAddress(const QString& address) {
  Target t;
  const QString a = address.trimmed();
  if (a.isEmpty()) {
    t.error = QStringLiteral("No address given");
    return t;
  }
  static const QRegularExpression comNumber(QStringLiteral("^(?:COM)?(\\d+):?$"),
                                            QRegularExpression::CaseInsensitiveOption);
  if (const auto m = comNumber.match(a); m.hasMatch()) {
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    if (!ok || n < 1 || n > 255) {
      t.error = QStringLiteral("COM port %1 does not exist (ports run from 1 to 255)").arg(m.captured(1));
      return t;
    }
    t.kind = Target::Kind::Serial;
    t.comPort = n;
    t.device = comPortDevice(n);
    return t;
  }
  const int colon = a.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) {
    t.error = QStringLiteral("The address '%1' is neither a COM port number nor host:port").arg(a);
    return t;
  }
  QString host = a.left(colon).trimmed();
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint port = a.mid(colon + 1).trimmed().toUInt(&ok);
  if (host.isEmpty()) {
    t.error = QStringLiteral("The address '%1' names no host").arg(a);
    return t;
  }
  if (!ok || port < 1 || port > 65535) {
    t.error = QStringLiteral("The address '%1' names no valid port (1 to 65535)").arg(a);
    return t;
  }
  t.kind = Target::Kind::Tcp;
  t.host = host;
  t.port = static_cast<quint16>(port);
  return t;
}

bool uComm3::parseSettings(const QString& settings, LineSettings& out, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("The serial settings '%1' cannot be used: %2").arg(settings, why);
    return false;
  };
  const QStringList f = settings.split(QLatin1Char(','));
  LineSettings s;
  bool ok = false;
  const QString speed = f.value(0).trimmed();
  s.baudRate = speed.toInt(&ok);
  if (!ok || s.baudRate <= 0) return fail(QStringLiteral("no speed"));
  if (f.size() > 1 && !f[1].trimmed().isEmpty()) {
    const QString p = f[1].trimmed().toLower();
    if (p.size() != 1 || !QStringLiteral("neoms").contains(p[0])) return fail(QStringLiteral("unknown parity"));
    s.parity = p[0];
  }
  if (f.size() > 2 && !f[2].trimmed().isEmpty()) {
    s.dataBits = f[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return fail(QStringLiteral("data bits must be 5 to 8"));
  }
  if (f.size() > 3 && !f[3].trimmed().isEmpty()) {
    const QString stop = f[3].trimmed();
    if (stop == QLatin1String("1"))
      s.stopBits = 1;
    else if (stop == QLatin1String("2"))
      s.stopBits = 2;
    else if (stop == QLatin1String("1.5"))
      return fail(QStringLiteral("1.5 stop bits are not supported on this system"));
    else
      return fail(QStringLiteral("stop bits must be 1 or 2"));
  }
  if (f.size() > 4) return fail(QStringLiteral("too many fields"));
  out = s;
  return true;
}

bool uComm3::Connected() const {
  if (!open_) return false;
  if (serial_) return serial_->isOpen();
  return tcp_ && tcp_->state() == QAbstractSocket::ConnectedState;
}

QIODevice* uComm3::device() const {
  if (serial_) return serial_;
  return tcp_;
}

void uComm3::trace(const QString& text) const {
  if (debugMode_ != 0) WriteDebugLine(QStringLiteral("uComm3: ") + text, 10);
}

bool uComm3::OpenPort() {
  if (open_) ClosePort();
  error_.clear();
  const Target t = parseAddress(address_);
  switch (t.kind) {
    case Target::Kind::Invalid:
      error_ = t.error;
      return false;
    case Target::Kind::Serial:
      if (!openSerial(t)) return false;
      break;
    case Target::Kind::Tcp:
      openTcp(t);
      break;
  }
  target_ = t;
  open_ = true;
  return true;
}

bool uComm3::openSerial(const Target& t) {
  LineSettings s;
  if (!parseSettings(settings_, s, &error_)) return false;
  auto* port = new QSerialPort(this);
  port->setPortName(t.device);
  auto fail = [&](const QString& what) {
    error_ = QStringLiteral("COM%1 (%2): %3: %4").arg(t.comPort).arg(t.device, what, port->errorString());
    port->close();
    delete port;
    return false;
  };
  if (!port->open(QIODevice::ReadWrite)) return fail(QStringLiteral("cannot be opened"));
  QSerialPort::Parity parity = QSerialPort::NoParity;
  switch (s.parity.toLatin1()) {
    case 'e':
      parity = QSerialPort::EvenParity;
      break;
    case 'o':
      parity = QSerialPort::OddParity;
      break;
    case 'm':
      parity = QSerialPort::MarkParity;
      break;
    case 's':
      parity = QSerialPort::SpaceParity;
      break;
    default:
      break;
  }
  QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
  if (handshaking_ == 1) flow = QSerialPort::SoftwareControl;
  if (handshaking_ == 2 || handshaking_ == 3) flow = QSerialPort::HardwareControl;
  if (!port->setBaudRate(s.baudRate)) return fail(QStringLiteral("speed %1 refused").arg(s.baudRate));
  if (!port->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)))
    return fail(QStringLiteral("data bits refused"));
  if (!port->setParity(parity)) return fail(QStringLiteral("parity refused"));
  if (!port->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
    return fail(QStringLiteral("stop bits refused"));
  if (!port->setFlowControl(flow)) return fail(QStringLiteral("handshaking refused"));
  if (handshaking_ == 3) {
    // QSerialPort knows one flow control at a time: add XOn-XOff to RTS-CTS in the port's own
    // terminal settings.
    termios tio{};
    const int fd = static_cast<int>(port->handle());
    if (tcgetattr(fd, &tio) != 0) return fail(QStringLiteral("handshaking refused"));
    tio.c_iflag |= IXON | IXOFF;
    tio.c_iflag &= ~IXANY;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail(QStringLiteral("handshaking refused"));
  }
  serial_ = port;
  const quint64 generation = ++generation_;
  readFrom(port);
  // Reading the port fails when the device has gone: a USB adapter pulled out gives a resource
  // error, a port hung up (a pty whose other side closed) a read error, and again at every turn of
  // the loop for as long as the port stays open.
  connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) serialFailed();
  });
  // Bytes go to the port's descriptor directly: QSerialPort counts a write that the port cannot
  // take at once (a device holding the line with XOff on a pty, a full kernel buffer) as a lost
  // device. Here such bytes wait until the port can take them.
  writable_ = new QSocketNotifier(port->handle(), QSocketNotifier::Write, this);
  writable_->setEnabled(false);
  connect(writable_, &QSocketNotifier::activated, this, [this, generation] {
    if (generation != generation_) return;
    const qint64 n = writeSerial();
    if (n > 0) written(n);
  });
  trace(
      QStringLiteral("opened COM%1 (%2) %3, handshaking %4").arg(t.comPort).arg(t.device, settings_).arg(handshaking_));
  return true;
}

void uComm3::serialFailed() {
  if (!serial_) return;
  // The device went away: the link stays open and opens the port again once it is back. What the
  // port had not taken yet, or had not yet passed on to the device, is lost.
  trace(QStringLiteral("serial port lost: %1; trying again in %2 ms").arg(serial_->errorString()).arg(g_reconnectMs));
  int queued = 0;
  const bool lost = !serialOut_.isEmpty() || (::ioctl(int(serial_->handle()), TIOCOUTQ, &queued) == 0 && queued > 0);
  dropSerial();
  pending_.clear();
  writtenSinceComplete_ = 0;
  reconnect_->start(g_reconnectMs);
  if (lost) emit SendLost(false);
}

// Closes the port object and what watches it; the link itself stays as it is.
void uComm3::dropSerial() {
  ++generation_;  // late events of the old port are dropped
  serialOut_.clear();
  if (writable_) {
    writable_->setEnabled(false);
    writable_->deleteLater();
    writable_ = nullptr;
  }
  if (serial_) {
    QSerialPort* port = serial_;
    serial_ = nullptr;
    disconnect(port, nullptr, this, nullptr);
    port->close();
    port->deleteLater();  // the port may be the sender of the signal being handled
  }
}

void uComm3::reopenSerial() {
  if (!open_ || serial_ || target_.kind != Target::Kind::Serial) return;
  if (!openSerial(target_)) {
    trace(QStringLiteral("%1; trying again in %2 ms").arg(error_).arg(g_reconnectMs));
    reconnect_->start(g_reconnectMs);
    return;
  }
  error_.clear();
  emit LinkUp();
}

void uComm3::closeWatch() {
  if (watch_ >= 0) ::close(watch_);
  watch_ = -1;
}

void uComm3::openTcp(const Target& t) {
  tcp_ = new QTcpSocket(this);
  const quint64 generation = ++generation_;
  connect(tcp_, &QTcpSocket::connected, this, [this] {
    trace(QStringLiteral("connected to ") + address_);
    closeWatch();
    watch_ = ::fcntl(int(tcp_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    emit LinkUp();
  });
  connect(tcp_, &QTcpSocket::disconnected, this, [this] {
    tcpLost(QStringLiteral("the peer closed the connection"), QAbstractSocket::RemoteHostClosedError);
  });
  connect(tcp_, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError error) { tcpLost(tcp_->errorString(), error); });
  readFrom(tcp_);
  connect(
      tcp_, &QTcpSocket::bytesWritten, this,
      [this, generation](qint64 n) {
        if (generation == generation_) written(n);
      },
      Qt::QueuedConnection);
  target_ = t;
  connectTcp();
}

void uComm3::connectTcp() {
  if (!tcp_) return;
  pending_.clear();
  writtenSinceComplete_ = 0;
  unconfirmed_ = false;
  resetting_ = true;  // the abort of a failed attempt is no new loss
  closeWatch();       // else the abort would leave the old connection standing
  tcp_->abort();
  resetting_ = false;
  tcp_->connectToHost(target_.host, target_.port);
  // Texts are short and the travel flag must reach the device at once.
  tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// Whether the device ended the connection in order (a FIN and no reset), judged from the second
// descriptor: Qt reports a reset as the remote host's close.
bool uComm3::endedInOrder(QAbstractSocket::SocketError error) const {
  if (error != QAbstractSocket::RemoteHostClosedError) return false;
  tcp_info info{};
  socklen_t size = sizeof info;
  if (watch_ < 0 || ::getsockopt(watch_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return true;
  // A FIN leaves the connection waiting for this side's close; a reset ends it at once.
  return info.tcpi_state != TCP_CLOSE;
}

void uComm3::tcpLost(const QString& why, QAbstractSocket::SocketError error) {
  if (!open_ || !tcp_ || resetting_ || reconnect_->isActive()) return;
  // The socket may have closed its descriptor already; the second one still tells what the
  // device's side had not acknowledged when the connection ended, and how it ended.
  int unacknowledged = 0;
  const bool unacked = tcp_->bytesToWrite() > 0 ||
                       (watch_ >= 0 && ::ioctl(watch_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0);
  // Acknowledged bytes the device had not answered yet are lost too when it reset the connection:
  // a device that closes with bytes unread in its socket resets it.
  const bool unread = !unacked && unconfirmed_ && !endedInOrder(error);
  unconfirmed_ = false;
  closeWatch();
  trace(QStringLiteral("%1: %2%3; trying again in %4 ms")
            .arg(address_, why,
                 unacked  ? QStringLiteral(", with bytes the device never acknowledged")
                 : unread ? QStringLiteral(", reset before the device answered what it was sent")
                          : QString())
            .arg(g_reconnectMs));
  reconnect_->start(g_reconnectMs);
  if (unacked || unread) emit SendLost(unread);
}

void uComm3::ClosePort() {
  reconnect_->stop();
  dropSerial();
  pending_.clear();
  writtenSinceComplete_ = 0;
  unconfirmed_ = false;
  closeWatch();  // the socket's own close then ends the connection
  if (tcp_) {
    QTcpSocket* socket = tcp_;
    tcp_ = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState) {
      // Let what is still buffered go out before the connection closes.
      socket->flush();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QTimer::singleShot(5000, socket, &QObject::deleteLater);
      socket->disconnectFromHost();
    } else {
      socket->abort();
      socket->deleteLater();
    }
  }
  if (open_) trace(QStringLiteral("closed ") + address_);
  open_ = false;
}

bool uComm3::SendText(const QString& text) {
  error_.clear();
  if (!open_) {
    error_ = QStringLiteral("The port is not open");
    return false;
  }
  if (!Connected()) {
    error_ = QStringLiteral("Not connected to ") + address_;
    return false;
  }
  const QByteArray bytes = codepage::fromUnicode(text);
  if (bytes.isEmpty()) {
    pending_.push_back({text, 0, 0});
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
      if (generation == generation_) written(0);
    });
    return true;
  }
  qint64 n = 0;
  if (serial_) {
    serialOut_ += bytes;
    pending_.push_back({text, bytes.size(), static_cast<qint32>(bytes.size())});
    n = writeSerial();
    if (n < 0) {
      error_ = QStringLiteral("Writing to COM%1 failed: %2").arg(target_.comPort).arg(serialError_);
      serialFailed();
      return false;
    }
  } else {
    if (tcp_->write(bytes) != bytes.size()) {
      error_ = QStringLiteral("Writing to %1 failed: %2").arg(address_, tcp_->errorString());
      return false;
    }
    pending_.push_back({text, bytes.size(), static_cast<qint32>(bytes.size())});
    unconfirmed_ = true;
    // Out at once: the slow send waits without running the message loop.
    tcp_->flush();
    if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState) {
      error_ = QStringLiteral("Writing to %1 failed: the connection was lost").arg(address_);
      return false;
    }
  }
  if (n > 0) {
    // Reported through the message loop, never from inside this call.
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation, n] {
      if (generation == generation_) written(n);
    });
  }
  return true;
}

qint64 uComm3::writeSerial() {
  qint64 total = 0;
  const int fd = serial_ ? static_cast<int>(serial_->handle()) : -1;
  while (!serialOut_.isEmpty() && fd >= 0) {
    const ssize_t n = ::write(fd, serialOut_.constData(), size_t(serialOut_.size()));
    if (n > 0) {
      serialOut_.remove(0, n);
      total += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      serialError_ = QString::fromLocal8Bit(strerror(errno));
      return -1;
    }
    break;  // the port takes no more now: the rest goes when it is writable again
  }
  if (writable_) writable_->setEnabled(!serialOut_.isEmpty());
  return total;
}

void uComm3::written(qint64 bytes) {
  writtenSinceComplete_ += static_cast<qint32>(bytes);
  while (!pending_.empty() && (bytes > 0 || pending_.front().remaining == 0)) {
    Pending& front = pending_.front();
    const qint64 take = std::min(bytes, front.remaining);
    front.remaining -= take;
    bytes -= take;
    if (front.remaining > 0) break;
    const Pending done = front;
    pending_.pop_front();
    emit DataSent(done.text, done.size);
  }
  if (pending_.empty()) {
    const qint32 total = writtenSinceComplete_;
    writtenSinceComplete_ = 0;
    emit SendComplete(total);
  }
}

template <class Device>
void uComm3::readFrom(Device* device) {
  LineChannel::limitReadBuffer(device);
  auto* channel = new LineChannel(device, LineEnd::None, kMaxPieceBytes, device);
  channel->setLineHandler([this](const QByteArray& bytes) {
    // The device answered: it has read what it was sent before.
    unconfirmed_ = false;
    emit DataRecieved(codepage::toUnicode(bytes), static_cast<qint32>(bytes.size()));
  });
}

}  // namespace kestrune
