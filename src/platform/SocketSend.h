#pragma once
// Puts a line on the wire at once. A Qt socket's write and flush switch its write notifier on and
// off for every line, and with the GLib event loop each switch wakes the loop once more: two
// system calls and a pass of the loop for nothing, on every request of a link. When nothing is
// queued in the socket already, the bytes are sent straight to its descriptor; what the system
// does not take (a full send buffer, a failure, a socket without a descriptor) goes through the
// socket's own write and flush, which queue it and report a failure as before.
//
// A peer on this machine (a display server, a relay, a controller beside the program) is often
// woken on the processor that sent to it, and waits there until the sender's turn ends: behind
// the rest of an update, several milliseconds with many outputs. After a line to such a peer the
// processor is given up once, so the peer reads it now; with nobody waiting for the processor
// that costs one system call. Only for a peer the program serves on purpose (`yieldToPeer`): a
// stranger that asks as fast as it can would otherwise get the processor given up for it on
// every answer.
#include <sched.h>
#include <sys/socket.h>

#include <QByteArray>
#include <atomic>
#include <cerrno>

namespace kestrune {

// How often sendNow has given up the processor in this process (tests: for whom it does).
inline std::atomic<quint64>& processorYields() {
  static std::atomic<quint64> yields{0};
  return yields;
}

// `Socket` is a QAbstractSocket (its peerAddress() a QHostAddress, from the socket's own header).
template <class Socket>
void sendNow(Socket* socket, const QByteArray& bytes, bool yieldToPeer = true) {
  qsizetype sent = 0;
  const auto descriptor = socket->socketDescriptor();
  if (descriptor >= 0 && socket->bytesToWrite() == 0 && socket->isOpen()) {
    ssize_t n;
    do {
      n = ::send(int(descriptor), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) sent = n;
  }
  if (sent == bytes.size()) {
    if (yieldToPeer && socket->peerAddress().isLoopback()) {
      sched_yield();
      ++processorYields();
    }
    return;
  }
  socket->write(bytes.constData() + sent, bytes.size() - sent);
  socket->flush();
}

}  // namespace kestrune
