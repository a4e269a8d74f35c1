// PingComputer through an unprivileged ICMP datagram socket.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include "common/Ping.h"
#include "outputs/file/WinInet.h"

using namespace kestrune;

namespace {

bool systemAllowsPingSockets() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(Ping, LoopbackAnswersWhereTheSystemAllowsIt) {
  cWinINET ftp;
  const qint32 result = ftp.PingComputer(QStringLiteral("127.0.0.1"));
  if (systemAllowsPingSockets()) {
    EXPECT_GE(result, 0);
    EXPECT_LT(result, 2000);
    EXPECT_GE(PingComputer(QStringLiteral("localhost")), 0);
  } else {
    // net.ipv4.ping_group_range leaves this user out: the echo cannot be sent.
    EXPECT_EQ(result, -1);
    // Where it can, look at the answering side too, in a private network namespace whose
    // range lets everyone in (the machine's own setting is not touched).
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("KESTRUNE_PING_NAMESPACE") &&
        QFile::exists(QStringLiteral("/usr/bin/unshare")) && QFile::exists(QStringLiteral("/usr/sbin/ip"))) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("KESTRUNE_PING_NAMESPACE"), QStringLiteral("1"));
      p.setProcessEnvironment(env);
      p.start(
          QStringLiteral("/usr/bin/unshare"),
          {QStringLiteral("-n"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
           QStringLiteral("/usr/sbin/ip link set lo up && echo '0 2147483647' > /proc/sys/net/ipv4/ping_group_range "
                          "&& exec \"$0\" --gtest_filter=Ping.LoopbackAnswersWhereTheSystemAllowsIt"),
           QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))});
      ASSERT_TRUE(p.waitForFinished(30000));
      const QByteArray out = p.readAll();
      if (out.contains("Operation not permitted")) GTEST_SKIP() << "no network namespaces here";
      EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
      EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
  }
}

TEST(Ping, NamesThatCannotBeUsedGiveMinusOne) {
  EXPECT_EQ(PingComputer(QString(65, QLatin1Char('a'))), -1);
  EXPECT_EQ(PingComputer(QStringLiteral("no-such-host.invalid")), -1);
  EXPECT_EQ(PingComputer(QString()), -1);
}

}  // namespace
