// One update of a File/FTP output with three 10 KB pages, to a local folder and to a pyftpdlib
// server on 127.0.0.1, against curl -T of the same three (already rendered) pages to the same
// places in the same run. The output's figure includes loading and rendering the templates,
// the header block, the local temporary files, the temporary names and the renames; curl's
// includes starting the curl process, except in BM_CurlUploadOwnTime, which takes curl's own
// measure of its transfers (BM_CurlUpload of the pyftpdlib pages must have run first: it
// renders the pages curl sends). curl 7.88 itself now and then takes 0.2 s or 1 s longer for
// one of its transfers to pyftpdlib: compare medians over several repetitions.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "common/DebugLog.h"
#include "outputs/file/cFileOutput.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"

using namespace kestrune;

namespace {

struct Bench {
  QTemporaryDir dir;
  QProcess server;
  int port = 0;
  QString user = QStringLiteral("bench"), password = QStringLiteral("bench-pw");
  cKIVService service;
  QStringList templates;  // the three sources
  QStringList rendered;   // the same pages rendered once, for curl
};

Bench* bench = nullptr;

QByteArray page(int n) {
  QByteArray p = "<html>\r\n<head><title><KIV_NOW_ITEMTITLE></title></head>\r\n<body>\r\n";
  p += "<h1>Now: <KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES></h1>\r\n<p>Page " + QByteArray::number(n) + "</p>\r\n";
  while (p.size() < 10 * 1024 - 40) p += "<p>Kestrune FM plays the music you love, day and night.</p>\r\n";
  p += "</body>\r\n</html>\r\n";
  return p;
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

bool setUp() {
  bench = new Bench;
  Bench& b = *bench;
  QDir().mkpath(b.dir.filePath(QStringLiteral("templates")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("ftp")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("local")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("curl-local")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("rendered")));
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->itemTitle = QStringLiteral("The Night Bus Home");
  item->artistName[0] = QStringLiteral("Kestrune Allstars");
  b.service.SetCurrentItem(item);
  for (int i = 1; i <= 3; ++i) {
    const QString name = QStringLiteral("page%1.html").arg(i);
    b.templates << b.dir.filePath(QStringLiteral("templates/") + name);
    writeFile(b.templates.last(), page(i));
    b.rendered << b.dir.filePath(QStringLiteral("rendered/") + name);
  }
  // pyftpdlib logs every command on its standard error: nothing here reads it, and a full pipe
  // would stall the server in the middle of a run.
  b.server.setStandardErrorFile(QProcess::nullDevice());
  b.server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/support/ftp_test_server.py"), QStringLiteral("--root"),
                  b.dir.filePath(QStringLiteral("ftp")), QStringLiteral("--user"), b.user, QStringLiteral("--password"),
                  b.password});
  if (!b.server.waitForStarted(5000) || !b.server.waitForReadyRead(10000)) return false;
  const QByteArray ready = b.server.readAllStandardOutput();
  if (!ready.startsWith("READY ")) return false;
  b.port = ready.mid(6).trimmed().toInt();
  return b.port > 0;
}

std::unique_ptr<cFileOutput> output(bool ftp) {
  auto o = std::make_unique<cFileOutput>();
  o->CopyAdditionalFiles = false;
  if (ftp) {
    o->UseFTPServer = true;
    o->FTPServerName = QStringLiteral("127.0.0.1");
    o->FTPServerPort = bench->port;
    o->FTPUsername = bench->user;
    o->FTPPassword = bench->password;
  }
  for (int i = 0; i < 3; ++i) {
    auto e = std::make_shared<cFileParameters>();
    e->setSourceFileName(bench->templates[i]);
    const QString name = QStringLiteral("page%1.html").arg(i + 1);
    e->setDestinationFileName(ftp ? name : bench->dir.filePath(QStringLiteral("local/") + name));
    o->AddUpdateFile(e);
  }
  return o;
}

void update(cFileOutput& o, benchmark::State& state) {
  o.PrepareOutput(&bench->service, updatemode::NewInformation);
  const bool ok = o.UpdateOutput(&bench->service, updatemode::NewInformation);
  o.FinishOutput(&bench->service, updatemode::NewInformation);
  if (!ok) {
    qint32 colour = 0;
    state.SkipWithError(o.GetStatusString(colour).toUtf8().constData());
  }
}

void BM_FileOutputUpdate(benchmark::State& state) {
  const bool ftp = state.range(0) != 0;
  auto o = output(ftp);
  for (auto _ : state) update(*o, state);
  state.SetLabel(ftp ? "pyftpdlib" : "local folder");
  state.SetBytesProcessed(state.iterations() * 3 * 10 * 1024);
}
BENCHMARK(BM_FileOutputUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// curl -T of the three rendered pages in one call (one connection for all three).
void BM_CurlUpload(benchmark::State& state) {
  const bool ftp = state.range(0) != 0;
  // The pages as the output renders them, so curl sends the same bytes.
  {
    auto o = output(false);
    update(*o, state);
    for (int i = 0; i < 3; ++i)
      QFile::copy(bench->dir.filePath(QStringLiteral("local/page%1.html").arg(i + 1)), bench->rendered[i]);
  }
  const QString files = QStringLiteral("{%1}").arg(bench->rendered.join(QLatin1Char(',')));
  const QString target =
      ftp ? QStringLiteral("ftp://127.0.0.1:%1/").arg(bench->port)
          : QStringLiteral("file://") + bench->dir.filePath(QStringLiteral("curl-local")) + QLatin1Char('/');
  QStringList args{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-T"), files, target};
  if (ftp) args << QStringLiteral("--user") << bench->user + QLatin1Char(':') + bench->password;
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("curl"), args) != 0) state.SkipWithError("curl failed");
  }
  state.SetLabel(ftp ? "pyftpdlib" : "local folder");
  state.SetBytesProcessed(state.iterations() * 3 * 10 * 1024);
}
BENCHMARK(BM_CurlUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same curl -T to pyftpdlib, timed by curl itself (the sum of its three transfers' own
// times, -w %{time_total}): the network part alone, without starting the process.
void BM_CurlUploadOwnTime(benchmark::State& state) {
  const QString files = QStringLiteral("{%1}").arg(bench->rendered.join(QLatin1Char(',')));
  const QStringList args{QStringLiteral("-s"),
                         QStringLiteral("-S"),
                         QStringLiteral("-w"),
                         QStringLiteral("%{time_total}\n"),
                         QStringLiteral("-T"),
                         files,
                         QStringLiteral("ftp://127.0.0.1:%1/").arg(bench->port),
                         QStringLiteral("--user"),
                         bench->user + QLatin1Char(':') + bench->password};
  for (auto _ : state) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    if (!curl.waitForFinished(10000) || curl.exitCode() != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    double seconds = 0;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n'))
      if (!line.trimmed().isEmpty()) seconds += line.trimmed().toDouble();
    state.SetIterationTime(seconds);
  }
  state.SetLabel("pyftpdlib, curl's own time");
  state.SetBytesProcessed(state.iterations() * 3 * 10 * 1024);
}
BENCHMARK(BM_CurlUploadOwnTime)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QCoreApplication app(argc, argv);
  setDebugMode(0);
  if (!setUp()) {
    std::fprintf(stderr, "pyftpdlib did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench->server.terminate();
  bench->server.waitForFinished(3000);
  delete bench;
  return 0;
}
