// Lines sent straight to a socket's descriptor: what the system does not take at once is queued
// behind, later sends keep their order, and a link that is gone is still reported by the socket.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "platform/SocketSend.h"
#include "support/Patience.h"

namespace kestrune::test {
namespace {

struct Pair {
  QTcpServer server;
  QTcpSocket client;
  QTcpSocket* peer = nullptr;
  Pair() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(waitFor([&] {
      return client.state() == QAbstractSocket::ConnectedState && server.hasPendingConnections();
    })) << "the connection";
    peer = server.nextPendingConnection();
  }
};

TEST(SocketSend, WhatTheSystemCannotTakeIsQueuedAndTheOrderKept) {
  Pair link;
  ASSERT_TRUE(link.peer);
  // Far more than the send and receive buffers hold. The reader takes what has come between two
  // sends, without the event loop, so the system has room again while bytes still wait in the
  // socket: a send that went straight out then would overtake them.
  // Small system buffers at both ends, and a reader that takes a little at a time.
  link.peer->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 32 * 1024);
  link.client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 32 * 1024);
  link.client.setReadBufferSize(16 * 1024);
  QByteArray expected, received;
  bool queued = false;
  for (int i = 0; i < 64; ++i) {
    const QByteArray chunk = QByteArray(64 * 1024, char('a' + i % 26)) + QByteArray::number(i) + '\r';
    sendNow(link.peer, chunk);
    expected += chunk;
    queued |= link.peer->bytesToWrite() > 0;
    if (link.client.waitForReadyRead(0)) received += link.client.readAll();
  }
  EXPECT_TRUE(queued) << "the system took everything: the test shows nothing";
  link.client.setReadBufferSize(0);
  EXPECT_TRUE(waitFor([&] {
    received += link.client.readAll();
    return received.size() >= expected.size();
  })) << received.size()
      << " of " << expected.size() << " bytes";
  EXPECT_TRUE(received == expected);
}

TEST(SocketSend, ALinkResetByThePeerIsStillReportedByTheSocket) {
  Pair link;
  ASSERT_TRUE(link.peer);
  bool reported = false;
  QObject::connect(link.peer, &QAbstractSocket::errorOccurred, [&] { reported = true; });
  const linger now{1, 0};
  ::setsockopt(int(link.client.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  link.client.abort();  // RST
  // Sent until the socket has reported that the link is gone.
  EXPECT_TRUE(waitFor([&] {
    if (link.peer->state() == QAbstractSocket::ConnectedState) sendNow(link.peer, QByteArray("OK\r"));
    return reported;
  })) << "the socket never reported the reset";
  EXPECT_NE(link.peer->state(), QAbstractSocket::ConnectedState);
}

}  // namespace
}  // namespace kestrune::test
