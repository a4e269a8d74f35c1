// The whole road from a controller line to 50 local pages, through the real program: one
// service (InstantUpdate on) with 50 File/FTP outputs of one local page each. Each sample sends
// one SET_CURRENT_ITEM line to the service's control server and waits, with inotify, until the
// last of the 50 pages has been renamed into place; beside it, in the same run and sample by
// sample, a plain loop writes the same 50 pages to temporary names in another folder of the
// same disk and puts them in place as the program does (the floor: what the disk costs). On
// ext4 a rename over an existing file writes the new file to disk at once; the program avoids
// that flush by exchanging the two names and removing the old file, and so does the floor.
//
// Usage: local_pages_road [samples, default 200] [control port 1-20, default 20]
// Runs the program offscreen unless DISPLAY is set. Takes the lock that the controller tests
// hold on the fixed control ports.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "../BenchSupport.h"

namespace {

constexpr int kPages = 50;

QByteArray dword(int n) { return "dword:" + QByteArray::number(n, 16).rightJustified(8, '0'); }

// The registry hive of one service with kPages File/FTP outputs.
QByteArray hive(const QString& root, int port) {
  const QByteArray key = "HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\Bench";
  QByteArray h = "Windows Registry Editor Version 5.00\r\n\r\n";
  h += "[" + key + "]\r\n\"NumberServices\"=" + dword(1) + "\r\n\r\n";
  h += "[" + key + "\\Service1]\r\n\"ServiceName\"=\"Bench\"\r\n\"InstantUpdate\"=" + dword(1) +
       "\r\n\"OlvaneTCPControlPort\"=" + dword(port) + "\r\n\r\n";
  h += "[" + key + "\\Service1\\FileFTP]\r\n\"NumberOutputs\"=" + dword(kPages) + "\r\n\"UpdateInterval\"=" + dword(0) +
       "\r\n\r\n";
  for (int n = 1; n <= kPages; ++n) {
    const QByteArray out = key + "\\Service1\\FileFTP\\Output" + QByteArray::number(n);
    h += "[" + out + "]\r\n\"NumberFiles\"=" + dword(1) + "\r\n\r\n";
    h += "[" + out + "\\File1]\r\n\"SourceFileName\"=\"" + (root + QStringLiteral("/page.tpl")).toUtf8() +
         "\"\r\n\"DestinationFileName\"=\"" + (root + QStringLiteral("/pages/page%1.html").arg(n)).toUtf8() +
         "\"\r\n\"AddNoCache\"=" + dword(0) + "\r\n\r\n";
  }
  return h;
}

QByteArray pageTemplate() {
  QByteArray t = "<html><body><h1><KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES></h1>\r\n";
  while (t.size() < 2000) t += "<p>Kestrune FM plays the music you love, day and night.</p>\r\n";
  return t + "</body></html>\r\n";
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Waits until every page name has been renamed into place in the watched folder.
bool waitForAllPages(int inotify, int timeoutMs) {
  std::set<QByteArray> seen;
  QElapsedTimer t;
  t.start();
  char buffer[64 * 1024];
  while (int(seen.size()) < kPages) {
    const int left = timeoutMs - int(t.elapsed());
    if (left <= 0) return false;
    pollfd p{inotify, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    const ssize_t n = ::read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((e->mask & IN_MOVED_TO) && e->len > 0) {
        const QByteArray name(e->name);
        if (name.startsWith("page") && name.endsWith(".html")) seen.insert(name);
      }
      at += ssize_t(sizeof(inotify_event)) + e->len;
    }
  }
  return true;
}

// The floor: the same pages written to temporary names and put in place as the program does.
double plainLoop(kestrune::bench::PlainPublisher& publisher, const QString& folder, const QByteArray& page) {
  QElapsedTimer t;
  t.start();
  for (int n = 1; n <= kPages; ++n)
    if (!publisher.publish(QFile::encodeName(folder + QStringLiteral("/page%1.html").arg(n)), page))
      std::perror("plain loop");
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int samples = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
  const int port = argc > 2 ? std::clamp(atoi(argv[2]), 1, 20) : 20;

  QLockFile ports(QDir::temp().filePath(QStringLiteral("kestrune-control-ports.lock")));
  ports.setStaleLockTime(0);
  if (!ports.tryLock(120000)) {
    std::fprintf(stderr, "the control ports stay taken\n");
    return 1;
  }
  QTemporaryDir dir;
  const QString root = dir.path();
  QDir().mkpath(root + QStringLiteral("/registry"));
  QDir().mkpath(root + QStringLiteral("/pages"));
  QDir().mkpath(root + QStringLiteral("/floor"));
  QDir().mkpath(root + QStringLiteral("/tmp"));
  writeFile(root + QStringLiteral("/page.tpl"), pageTemplate());
  writeFile(root + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg"), hive(root, port));
  QFile::setPermissions(root + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root);
  env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
  if (!env.contains(QStringLiteral("DISPLAY")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.start(qEnvironmentVariable("LOCAL_PAGES_PROGRAM", QStringLiteral(KESTRUNE_PROGRAM)),
                {QStringLiteral("/Profile=Bench"), QStringLiteral("/NOPREVCHECK")});
  if (!program.waitForStarted(10000)) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }
  QTcpSocket controller;
  QElapsedTimer up;
  up.start();
  do {
    controller.abort();
    controller.connectToHost(QStringLiteral("127.0.0.1"), quint16(6900 + port));
    if (controller.waitForConnected(500)) break;
    QThread::msleep(100);
  } while (up.elapsed() < 30000);
  if (controller.state() != QAbstractSocket::ConnectedState) {
    std::fprintf(stderr, "no control server on port %d\n", 6900 + port);
    return 1;
  }
  controller.write("NET_CONTROL_LOGON Bench\r\n");
  QByteArray heard;
  while (!heard.contains("NET_CONTROL_GRANTED") && up.elapsed() < 30000)
    if (controller.waitForReadyRead(1000)) heard += controller.readAll();
  if (!heard.contains("NET_CONTROL_GRANTED")) {
    std::fprintf(stderr, "control was not granted\n");
    return 1;
  }

  const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(inotify, QFile::encodeName(root + QStringLiteral("/pages")).constData(), IN_MOVED_TO);
  std::vector<double> road, floor;
  kestrune::bench::PlainPublisher publisher;
  for (int i = 0; i <= samples; ++i) {
    // Nothing of an earlier update is still under way.
    QThread::msleep(30);
    char drain[64 * 1024];
    while (::read(inotify, drain, sizeof drain) > 0) {
    }
    const QByteArray line = "SET_CURRENT_ITEM AppVer=\"4.0\" Reference=\"R" + QByteArray::number(i) +
                            "\" ItemType=\"7\" ItemTitle=\"Title " + QByteArray::number(i) +
                            "\" ArtistName_1=\"Artist\"\r\n";
    QElapsedTimer t;
    t.start();
    controller.write(line);
    controller.flush();
    if (!waitForAllPages(inotify, 30000)) {
      std::fprintf(stderr, "sample %d: the pages did not all arrive\n", i);
      return 1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QFile published(root + QStringLiteral("/pages/page1.html"));
    published.open(QIODevice::ReadOnly);
    const double floorMs = plainLoop(publisher, root + QStringLiteral("/floor"), published.readAll());
    if (i == 0) continue;  // the first update also opens every output
    road.push_back(ms);
    floor.push_back(floorMs);
    controller.readAll();
  }
  const double m = percentile(road, 0.5), f = percentile(floor, 0.5);
  std::printf("%d samples, %d local pages each\n", samples, kPages);
  std::printf("%-44s median %8.2f ms   p90 %8.2f ms   p99 %8.2f ms\n", "controller line -> last page renamed", m,
              percentile(road, 0.9), percentile(road, 0.99));
  std::printf("%-44s median %8.2f ms   p90 %8.2f ms   p99 %8.2f ms\n", "plain loop publishing the pages", f,
              percentile(floor, 0.9), percentile(floor, 0.99));
  std::printf("ratio of the medians: %.2f\n", f > 0 ? m / f : 0.0);
  ::close(inotify);
  controller.disconnectFromHost();
  program.terminate();
  if (!program.waitForFinished(30000)) program.kill();
  return 0;
}
