/*
 * Converts text to and from wire bytes, retires sockets and writes masked trace lines. One
 * process-wide flag settles whether the debug settings are read here or came from the host.
 */
#include "dablink/DabWire.h"

#include <QTcpSocket>
#include <QTimer>

#include "common/DebugLog.h"
#include "dablink/DabTypes.h"
#include "platform/CodePage.h"

namespace kestrune::dab::wire {

namespace {
constexpr int kCloseGraceMs = 5000;
}

QByteArray encodeLine(const QString& text) {
  QByteArray bytes = codepage::fromUnicode(text);
  bytes.append(kLineEnd);
  return bytes;
}

QString decode(const QByteArray& bytes) { return codepage::toUnicode(bytes); }

void closeQuietly(QTcpSocket* socket) {
  if (!socket) return;
  socket->disconnect();  // no notification of ours after a local close
  socket->setParent(nullptr);
  if (socket->state() == QAbstractSocket::ConnectedState) {
    // Made after the disconnect() above, which would remove them, and before the close below,
    // which can emit disconnected at once.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
    // With the socket as context, the timeout is dropped if the socket is deleted first.
    QTimer::singleShot(kCloseGraceMs, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    socket->flush();
    socket->disconnectFromHost();  // sends what is queued first
  } else {
    socket->abort();
    socket->deleteLater();
  }
}

namespace {
bool g_initialised = false;
}

void initialiseLibrary() {
  if (g_initialised) return;
  g_initialised = true;
  InitialiseDebugMode();
}

// Makes a later initialiseLibrary() return early, so it cannot replace the host's settings.
void hostSettingsAdopted() { g_initialised = true; }

void trace(const QString& message, const QString& lines) {
  // Tested first, so masking costs nothing when level 10 is not written.
  if (!debugLevelWritten(10)) return;
  WriteDebugLine(message + maskPasswords(lines), 10, indent::None);
}

void traceStranger(const QString& message, const QString& lines) {
  if (!debugLevelWritten(10)) return;
  WriteStrangerDebugLine(message + maskPasswords(lines), 10);
}

}  // namespace kestrune::dab::wire
