// Plays a hostile web server (reached as the proxy of every request, so that no name is ever looked
// up and every redirect comes back here) to the HTTP request over loopback: libcurl reads the
// answer and hands its header lines to the request's header callback. Every connection gets the
// same answer. The input gives the status line (one of a table, or none: the input is the whole
// answer), whether the request carries credentials, the header lines and the body. Besides not
// crashing, the request must:
// - end once, finished or failed, soon after the server closed, and raise nothing after that;
// - report the answer's start at most once, before its body and before it finishes, with the
//   status that Status() keeps; a finished request has started;
// - on a status line of the table, finish only with that status (the last answer of redirects
//   and challenges is the same answer);
// - list its headers as "Name: value" lines ended by CR LF, with names the server sent and no
//   line break inside, no more of them than its bound keeps;
// - give as content type the value of the last Content-Type header it lists;
// - hand on no more body than the server sent.
//   build-fuzz/fuzz/httpanswers/http_answers_fuzz -max_len=8192 -detect_leaks=0 NEW_CORPUS fuzz/httpanswers/corpus
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "outputs/shared/cHttpRequest.h"

using namespace kestrune;

namespace {

QTcpServer* g_server = nullptr;

struct StatusLine {
  const char* line;
  int status;  // what a finished request must report; 0: any
};
const StatusLine kStatusLines[] = {
    {"HTTP/1.1 200 OK\r\n", 200},           {"HTTP/1.1 204 No Content\r\n", 204},
    {"HTTP/1.1 401 Unauthorized\r\n", 401}, {"HTTP/1.1 302 Found\r\n", 302},
    {"HTTP/1.0 200 OK\r\n", 200},           {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 200},
    {"HTTP/1.1 404 Not Found\r\n", 404},    {nullptr, 0},  // the input is the whole answer
};

void check(bool ok, const char* what, const QByteArray& detail = {}) {
  if (ok) return;
  fprintf(stderr, "broken: %s %s\n", what, detail.left(300).constData());
  abort();
}

// Answers every request that comes with `answer`, then closes.
struct Server {
  QByteArray answer;
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  QHash<QTcpSocket*, QByteArray> requests;
  void serve() {
    while (g_server->hasPendingConnections()) {
      QTcpSocket* s = g_server->nextPendingConnection();
      s->setParent(nullptr);
      sockets.emplace_back(s);
    }
    for (const auto& s : sockets) {
      if (s->state() != QAbstractSocket::ConnectedState) continue;
      QByteArray& request = requests[s.get()];
      if (request.contains("\r\n\r\n")) continue;  // answered
      request += s->readAll();
      if (!request.contains("\r\n\r\n")) continue;
      s->write(answer);
      s->flush();
      s->disconnectFromHost();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QTemporaryDir root;  // the debug settings' machine root
  qputenv("KESTRUNE_ROOT", root.path().toUtf8());
  new QCoreApplication(*argc, *argv);
  g_server = new QTcpServer;
  check(g_server->listen(QHostAddress::LocalHost, 0), "listening on a free port");
  const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(g_server->serverPort());
  qputenv("http_proxy", proxy);
  qputenv("https_proxy", proxy);
  qputenv("all_proxy", proxy);
  qunsetenv("no_proxy");
  qunsetenv("NO_PROXY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const StatusLine& statusLine = kStatusLines[data[0] % std::size(kStatusLines)];
  const uint8_t flags = data[1];
  const size_t headLength = std::min<size_t>(data[2], size - 3);
  const QByteArray head(reinterpret_cast<const char*>(data + 3), qsizetype(headLength));
  const QByteArray body(reinterpret_cast<const char*>(data + 3 + headLength), qsizetype(size - 3 - headLength));
  Server server;
  server.answer = statusLine.line ? QByteArray(statusLine.line) + head + "\r\n" + body : head + body;

  cHttpRequest request;
  request.setTransferTimeout(3000);
  request.setAnswerLimits(64 * 1024, 3000);
  int starts = 0, finishes = 0, errors = 0, afterEnd = 0;
  int startStatus = -1;
  QString startType;
  qint64 bodyBytes = 0;
  auto ended = [&] { return finishes + errors > 0; };
  QObject::connect(&request, &cHttpRequest::OnResponseStart, [&](int status, const QString& type) {
    if (ended()) ++afterEnd;
    ++starts;
    startStatus = status;
    startType = type;
  });
  QObject::connect(&request, &cHttpRequest::OnResponseDataAvailable, [&](const QByteArray& bytes) {
    if (ended()) ++afterEnd;
    check(starts == 1, "the body comes after the answer's start");
    bodyBytes += bytes.size();
  });
  QObject::connect(&request, &cHttpRequest::OnResponseFinished, [&] {
    if (ended()) ++afterEnd;
    ++finishes;
  });
  QObject::connect(&request, &cHttpRequest::OnError, [&](qint32, const QString&) {
    if (ended()) ++afterEnd;
    ++errors;
  });

  check(!request.Open(QStringLiteral("GET"), QStringLiteral("http://fuzz.invalid/now-playing")), "opening");
  if (flags & 1) request.SetCredentials(QStringLiteral("user"), QStringLiteral("password"));
  if (flags & 2) request.SetRequestHeader("Authorization", "Basic dXNlcjpwYXNzd29yZA==");
  check(!request.Send(), "sending");
  QElapsedTimer clock;
  clock.start();
  while (!ended() && clock.elapsed() < 20000) {
    server.serve();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  check(ended(), "the request ends once the server closes");
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  check(finishes + errors == 1 && afterEnd == 0, "the request ends once and raises nothing after");
  check(!request.InProgress(), "an ended request is not in progress");
  check(starts <= 1, "the answer starts at most once");
  if (finishes) {
    check(starts == 1, "a finished request has started");
    if (statusLine.status) check(request.Status() == statusLine.status, "a finished request has the server's status");
  }
  if (starts) check(startStatus == request.Status(), "the start's status is the one kept");

  const QByteArray listed = request.GetAllResponseHeaders().toLatin1();
  check(listed.size() <= 64 * 1024 + 4 * (listed.count('\n') + 1), "no more headers than the bound keeps");
  QString lastType;
  for (QByteArray line : listed.split('\n')) {
    if (line.isEmpty()) continue;  // after the last line end
    check(line.endsWith('\r'), "a header line ends with CR LF", line);
    line.chop(1);
    check(!line.contains('\r'), "no line break inside a header", line);
    const qsizetype colon = line.indexOf(": ");
    check(colon > 0, "a header has a name", line);
    const QByteArray name = line.left(colon);
    check(!name.contains(':') && name == name.trimmed(), "a name without colon or blanks", line);
    check(server.answer.contains(name), "a header name the server sent", line);
    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) lastType = QString::fromLatin1(line.mid(colon + 2));
  }
  if (starts && listed.size() < 60 * 1024)
    check(startType == lastType, "the content type is the last one listed", (startType + " / " + lastType).toLatin1());
  check(bodyBytes <= server.answer.size(), "no more body than the server sent");
  return 0;
}
