#pragma once
// The device link of the IP/serial output: one serial port or one TCP connection, chosen by the
// address, that sends texts to a device and reports what the device sends back.
//
//   Address     a COM port number ("3", also "COM3") or host + ":" + port ("10.0.0.5:23").
//               COM n is the device mapped under HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\COM Ports"
//               (text value "COM" + n), else /dev/ttyS(n-1) (platform/ComPorts.h).
//   Settings    serial line settings "speed,parity,data bits,stop bits", e.g. "9600,n,8,1";
//               parity n, e, o, m or s; missing fields after the speed take n, 8 and 1. Not used
//               for TCP.
//   Handshaking 0 none, 1 XOn-XOff, 2 RTS-CTS, 3 RTS-CTS and XOn-XOff together.
//
// What QSerialPort cannot do, and how this link copes:
//  - It offers one flow control at a time, so it cannot run RTS-CTS and XOn-XOff together. For
//    handshaking 3 the port is opened with RTS-CTS and the XOn-XOff switches (IXON, IXOFF) are
//    added to the open port's terminal settings directly; the kernel then honours both.
//  - It cannot set 1.5 stop bits on Linux: such settings make OpenPort fail with a description.
//  - It takes a write that the port cannot accept at once (EAGAIN: a pty whose device side has
//    sent XOff, a full kernel buffer) for a lost device. So the link writes to the port's
//    descriptor itself and keeps such bytes until the port is writable again; QSerialPort opens,
//    configures and reads the port.
//  - A send counts as done when the bytes have been handed to the kernel (serial) or the network
//    stack (TCP), not when the device has received them.
//
// A link counts as open from OpenPort until ClosePort, connected or not: while it is open and the
// TCP peer is unreachable or has gone away, or the serial port has vanished (a USB adapter pulled
// out), it tries again every reconnectIntervalMs() (5 s), so a device that comes back is reached
// without a new OpenPort. Each time it is back, LinkUp. When a link breaks, SendLost tells whether
// bytes it was given may not have reached the device: some were still waiting to be written, or
// (TCP) the device's side had not acknowledged them, or the device's side acknowledged them but
// the connection ended in a reset (or an error) before the device answered or closed it in order.
// A device that closes while bytes lie unread in its socket resets the connection, so its stack's
// acknowledgement does not say the device took them; an orderly close (a FIN, no reset) says it
// read all it was sent. A device that closes in order after it has taken what was sent (one that
// hangs up after each text, or drops idle connections) has lost nothing.
//
// SendText writes the bytes at once (no waiting for the message loop), in the program's code
// page. Its completion events are always delivered through the message loop, never from inside
// SendText itself (SendLost may be: a serial write that finds the port gone).
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>

class QIODevice;
class QSerialPort;
class QTcpSocket;
class QSocketNotifier;
class QTimer;

namespace kestrune {

class uComm3 : public QObject {
  Q_OBJECT

 public:
  explicit uComm3(QObject* parent = nullptr);
  ~uComm3() override;

  // What an address names.
  struct Target {
    enum class Kind { Invalid, Serial, Tcp };
    Kind kind = Kind::Invalid;
    int comPort = 0;  // Serial: the COM number
    QString device;   // Serial: the device path
    QString host;     // Tcp
    quint16 port = 0;
    QString error;  // Invalid: why
  };
  static Target parseAddress(const QString& address);

  // Serial line settings read from a settings text.
  struct LineSettings {
    qint32 baudRate = 9600;
    QChar parity = QLatin1Char('n');  // n e o m s
    int dataBits = 8;
    int stopBits = 1;  // 1 or 2 (3 stands for 1.5)
  };
  // False with a description when the text cannot be used.
  static bool parseSettings(const QString& settings, LineSettings& out, QString* error = nullptr);

  // ---- Properties; they take effect at the next OpenPort ----
  QString Address() const { return address_; }
  void setAddress(const QString& value) { address_ = value; }
  QString Settings() const { return settings_; }
  void setSettings(const QString& value) { settings_ = value; }
  qint32 Handshaking() const { return handshaking_; }
  void setHandshaking(qint32 value) { handshaking_ = value; }
  // Non-zero: the link writes its own trace lines (level 10).
  qint32 DebugMode() const { return debugMode_; }
  void setDebugMode(qint32 value) { debugMode_ = value; }

  // True from a successful OpenPort until ClosePort.
  bool PortOpen() const { return open_; }
  // True when the link can carry data: the serial port is open, or the TCP connection stands.
  bool Connected() const;

  // Opens the serial port or starts connecting. False with ErrorDescription() when the address
  // or the settings cannot be used or the port cannot be opened; an open link is closed first.
  bool OpenPort();
  void ClosePort();
  // Sends the text. False with ErrorDescription() when the link is closed, not connected or the
  // write fails. Completion comes as DataSent and SendComplete.
  bool SendText(const QString& text);
  // The description of the last failure of OpenPort or SendText.
  QString ErrorDescription() const { return error_; }

  // Tests: the pause between two connection attempts of an open TCP link.
  static int reconnectIntervalMs();
  static void setReconnectIntervalMs(int ms);

 signals:
  // Data from the device, in the code page, with its byte count: what came, in pieces of at most
  // 4 KiB, a few per pass of the event loop (common/LineChannel.h).
  void DataRecieved(const QString& text, qint32 byteCount);
  // One sent text has been written whole, with its byte count.
  void DataSent(const QString& text, qint32 byteCount);
  // Everything handed to SendText so far has been written; the bytes written since the last one.
  void SendComplete(qint32 byteCount);
  // The link can carry data: a TCP connection stands (after OpenPort, and again each time it comes
  // back after a loss), or a serial port that had vanished is open again.
  void LinkUp();
  // The link broke while bytes given to SendText had not reached the device (see above).
  // `acknowledged`: the device's side had acknowledged them all and then reset the connection
  // before it answered; it may have thrown them away unread or read them and reset after (the two
  // look alike from here).
  void SendLost(bool acknowledged);

 private:
  bool openSerial(const Target& target);
  void openTcp(const Target& target);
  void connectTcp();
  void tcpLost(const QString& why, QAbstractSocket::SocketError error);
  void serialFailed();
  void reopenSerial();
  void dropSerial();
  void closeWatch();
  bool endedInOrder(QAbstractSocket::SocketError error) const;
  // What the device sends is read through a LineChannel, its child.
  template <class Device>
  void readFrom(Device* device);
  qint64 writeSerial();  // bytes written now, -1 on a failure (serialError_)
  void written(qint64 bytes);
  void trace(const QString& text) const;
  QIODevice* device() const;

  struct Pending {
    QString text;
    qint64 remaining;
    qint32 size;
  };

  QString address_;
  QString settings_ = QStringLiteral("9600,n,8,1");
  qint32 handshaking_ = 0;
  qint32 debugMode_ = 0;
  bool open_ = false;
  QString error_;
  Target target_;
  QSerialPort* serial_ = nullptr;
  QTcpSocket* tcp_ = nullptr;
  QTimer* reconnect_ = nullptr;  // the next connection attempt (TCP) or reopening (a vanished port)
  int watch_ = -1;               // a second descriptor of the standing TCP connection: its unacknowledged bytes
                                 // can still be read once the socket has closed its own
  QSocketNotifier* writable_ = nullptr;
  QByteArray serialOut_;  // bytes the serial port could not take yet
  QString serialError_;
  std::deque<Pending> pending_;
  qint32 writtenSinceComplete_ = 0;
  bool unconfirmed_ = false;  // TCP: bytes went out since the device last answered
  quint64 generation_ = 0;    // bumped on every open and close: late events of an old link are dropped
  bool resetting_ = false;
};

}  // namespace kestrune
