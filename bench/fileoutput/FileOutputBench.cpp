// One update of a File/FTP output with three 10 KB pages, to a local folder and to a pyftpdlib
// server on 127.0.0.1, beside the floor: the fastest plain way to publish the same three (already
// rendered) pages, in-process, to a folder beside the output's on the same disk and server. For
// the disk each page goes to a temporary name and into place as the program puts it
// (bench::PlainPublisher); for the server libcurl's easy interface sends the three to temporary
// names on one connection and renames them after the last, as the output does. The output's
// figure includes loading and rendering the templates, the header block and the local temporary
// files. Program and floor are timed in turn in one run (which one goes first alternates); the
// counters give the median of each and their ratio. curl 7.88 itself now and then takes 0.2 s or
// 1 s longer for one of its transfers to pyftpdlib: compare medians over several repetitions.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../BenchSupport.h"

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
  QStringList templates;       // the three sources
  QList<QByteArray> rendered;  // the same pages rendered once, for the floor
};

Bench* theBench = nullptr;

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
  theBench = new Bench;
  Bench& b = *theBench;
  QDir().mkpath(b.dir.filePath(QStringLiteral("templates")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("ftp")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("local")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("ftp/floor")));
  QDir().mkpath(b.dir.filePath(QStringLiteral("floor")));
  auto item = PlayoutItem::create();
  item->itemType = itemtype::kSong;
  item->itemTitle = QStringLiteral("The Night Bus Home");
  item->artistName[0] = QStringLiteral("Kestrune Allstars");
  b.service.SetCurrentItem(item);
  for (int i = 1; i <= 3; ++i) {
    const QString name = QStringLiteral("page%1.html").arg(i);
    b.templates << b.dir.filePath(QStringLiteral("templates/") + name);
    writeFile(b.templates.last(), page(i));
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
    o->FTPServerPort = theBench->port;
    o->FTPUsername = theBench->user;
    o->FTPPassword = theBench->password;
  }
  for (int i = 0; i < 3; ++i) {
    auto e = std::make_shared<cFileParameters>();
    e->setSourceFileName(theBench->templates[i]);
    const QString name = QStringLiteral("page%1.html").arg(i + 1);
    e->setDestinationFileName(ftp ? name : theBench->dir.filePath(QStringLiteral("local/") + name));
    o->AddUpdateFile(e);
  }
  return o;
}

void update(cFileOutput& o, benchmark::State& state) {
  o.PrepareOutput(&theBench->service, updatemode::NewInformation);
  const bool ok = o.UpdateOutput(&theBench->service, updatemode::NewInformation);
  o.FinishOutput(&theBench->service, updatemode::NewInformation);
  if (!ok) {
    qint32 colour = 0;
    state.SkipWithError(o.GetStatusString(colour).toUtf8().constData());
  }
}

// The floor to the server: the three pages to temporary names on one connection, then renamed.
struct Reading {
  const QByteArray* data;
  qsizetype at = 0;
};
size_t readPage(char* into, size_t size, size_t count, void* user) {
  auto* r = static_cast<Reading*>(user);
  const size_t n = std::min(size * count, size_t(r->data->size() - r->at));
  std::memcpy(into, r->data->constData() + r->at, n);
  r->at += qsizetype(n);
  return n;
}

bool floorToServer() {
  CURL* easy = curl_easy_init();
  const std::string auth = (theBench->user + QLatin1Char(':') + theBench->password).toStdString();
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERPWD, auth.c_str());
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, readPage);
  curl_slist* renames = nullptr;
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    const std::string name = "page" + std::to_string(i + 1) + ".html";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(theBench->port) + "/floor/" + name + ".tmp";
    Reading reading{&theBench->rendered[i]};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_READDATA, &reading);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(reading.data->size()));
    if (i == 2) {
      for (int k = 1; k <= 3; ++k) {
        const std::string page = "page" + std::to_string(k) + ".html";
        renames = curl_slist_append(renames, ("RNFR " + page + ".tmp").c_str());
        renames = curl_slist_append(renames, ("RNTO " + page).c_str());
      }
      curl_easy_setopt(easy, CURLOPT_POSTQUOTE, renames);
    }
    ok = curl_easy_perform(easy) == CURLE_OK;
  }
  curl_easy_cleanup(easy);
  curl_slist_free_all(renames);
  return ok;
}

bool floorToFolder(bench::PlainPublisher& publisher) {
  for (int i = 0; i < 3; ++i) {
    const QString path = theBench->dir.filePath(QStringLiteral("floor/page%1.html").arg(i + 1));
    if (!publisher.publish(QFile::encodeName(path), theBench->rendered[i])) return false;
  }
  return true;
}

void BM_FileOutputUpdateBesideFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bool ftp = state.range(0) != 0;
  // The pages as the output renders them, so the floor writes the same bytes.
  {
    auto o = output(false);
    update(*o, state);
    theBench->rendered.clear();
    for (int i = 0; i < 3; ++i) {
      QFile f(theBench->dir.filePath(QStringLiteral("local/page%1.html").arg(i + 1)));
      f.open(QIODevice::ReadOnly);
      theBench->rendered << f.readAll();
    }
  }
  auto o = output(ftp);
  bench::PlainPublisher publisher;
  auto programSample = [&] {
    const auto t0 = Clock::now();
    update(*o, state);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  auto floorSample = [&]() -> double {
    const auto t0 = Clock::now();
    if (!(ftp ? floorToServer() : floorToFolder(publisher))) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  std::vector<double> program, floor;
  bool programFirst = true;
  for (auto _ : state) {
    double p = 0, f = 0;
    if (programFirst) {
      p = programSample();
      f = floorSample();
    } else {
      f = floorSample();
      p = programSample();
    }
    programFirst = !programFirst;
    if (f < 0) {
      state.SkipWithError("the floor failed");
      break;
    }
    program.push_back(p);
    floor.push_back(f);
    state.SetIterationTime(p / 1e3);
  }
  const double pm = bench::median(program), fm = bench::median(floor);
  state.counters["program_ms"] = pm;
  state.counters["floor_ms"] = fm;
  state.counters["ratio"] = fm > 0 ? pm / fm : 0;
  state.SetLabel(ftp ? "pyftpdlib" : "local folder");
  state.SetBytesProcessed(state.iterations() * 3 * 10 * 1024);
}
BENCHMARK(BM_FileOutputUpdateBesideFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  QCoreApplication app(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  setDebugMode(0);
  if (!setUp()) {
    std::fprintf(stderr, "pyftpdlib did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theBench->server.terminate();
  theBench->server.waitForFinished(3000);
  delete theBench;
  return 0;
}
