#pragma once
// Puts a line on the wire at once. A Qt socket's write and flush switch its write notifier on and
// off for every line, and with the GLib event loop each switch wakes the loop once more: two
// system calls and a pass of the loop for nothing, on every request of a link. When nothing is
// queued in the socket already, the bytes are sent straight to its descriptor; what the system
// does not take (a full send buffer, a failure, a socket without a descriptor) goes through the
// socket's own write and flush, which queue it and report a failure as before.
#include <sys/socket.h>

#include <QByteArray>
#include <cerrno>

namespace kestrune {

template <class Socket>
void sendNow(Socket* socket, const QByteArray& bytes) {
  qsizetype sent = 0;
  const auto descriptor = socket->socketDescriptor();
  if (descriptor >= 0 && socket->bytesToWrite() == 0 && socket->isOpen()) {
    ssize_t n;
    do {
      n = ::send(int(descriptor), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) sent = n;
  }
  if (sent == bytes.size()) return;
  socket->write(bytes.constData() + sent, bytes.size() - sent);
  socket->flush();
}

}  // namespace kestrune
