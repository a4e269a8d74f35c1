// Feeds hostile server answers to the HTTP client's answer reader and challenge answer. The input
// picks one of three kinds of run:
//  - raw bytes, read whole, cut at random points and (when short) one byte at a time: each way
//    must end in the same state with the same head and body, keep no head past the reader's bound
//    and hand out no more body than the framing allows;
//  - a well-formed answer built from the input (interim answers, any status, LF or CR LF, headers,
//    a body by length, in chunks with extensions and trailers, or to the end of the connection),
//    cut at random points: it must read as exactly what was built;
//  - WWW-Authenticate values: the answer is none, Basic or Digest, holds no line break or NUL,
//    and a Digest answer read back as a challenge gives the same realm, nonce and opaque.
//   build-fuzz/fuzz/http/http_answer_fuzz -max_len=4096 -max_total_time=60 NEW_CORPUS fuzz/http/corpus
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outputs/web/HttpAuthentication.h"
#include "outputs/web/HttpResponseParser.h"
#include "platform/CodePage.h"

using namespace kestrune;

namespace {

[[noreturn]] void failed(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) failed(what);
}

struct Outcome {
  HttpResponseParser::State state;
  HttpResponseParser::Failure failure;
  HttpHead head;
  QByteArray body;
  int headsSeen = 0;

  bool operator==(const Outcome& o) const {
    return state == o.state && failure == o.failure && head.status == o.head.status && head.headers == o.head.headers &&
           body == o.body && headsSeen == o.headsSeen;
  }
};

// Reads `answer` in the pieces that `cuts` gives (sizes, used in turn; none: whole), then the end
// of the connection.
Outcome readAnswer(const QByteArray& answer, const std::vector<size_t>& cuts, bool noBody) {
  HttpResponseParser parser(noBody);
  Outcome out;
  qsizetype at = 0;
  size_t turn = 0;
  while (at < answer.size()) {
    qsizetype piece = answer.size() - at;
    if (!cuts.empty()) piece = qMin<qsizetype>(piece, qsizetype(cuts[turn++ % cuts.size()]));
    const auto stateBefore = parser.state();
    const qsizetype bodyBefore = out.body.size();
    if (parser.feed(QByteArrayView(answer).sliced(at, piece), out.body)) {
      ++out.headsSeen;
      check(stateBefore == HttpResponseParser::State::Head, "a head completed twice");
    }
    check(out.body.size() - bodyBefore <= piece, "more body handed out than was read");
    if (stateBefore == HttpResponseParser::State::Done || stateBefore == HttpResponseParser::State::Failed)
      check(parser.state() == stateBefore && out.body.size() == bodyBefore, "an ended answer went on");
    at += piece;
  }
  parser.finish();
  out.state = parser.state();
  out.failure = parser.failure();
  out.head = parser.head();
  check(out.state == HttpResponseParser::State::Done || out.state == HttpResponseParser::State::Failed,
        "an answer still open after the end of the connection");
  check((out.state == HttpResponseParser::State::Failed) == (out.failure != HttpResponseParser::Failure::None),
        "a failure without the failed state, or the reverse");
  check(out.headsSeen == (out.head.status != 0 ? 1 : 0) || out.state == HttpResponseParser::State::Failed,
        "a done answer without its head");
  qsizetype kept = 0;
  for (const auto& [name, value] : out.head.headers) kept += name.size() + value.size();
  check(kept <= HttpResponseParser::kMaxHeadBytes, "a head past the bound kept");
  if (noBody) check(out.body.isEmpty(), "a body handed out for an answer that has none");
  return out;
}

std::vector<size_t> cutsFrom(FuzzedDataProvider& in) {
  std::vector<size_t> cuts(in.ConsumeIntegralInRange<size_t>(0, 8));
  for (size_t& c : cuts) c = in.ConsumeIntegralInRange<size_t>(1, 300);
  return cuts;
}

void rawAnswer(FuzzedDataProvider& in) {
  const bool noBody = in.ConsumeBool();
  std::vector<size_t> cuts = cutsFrom(in);
  if (cuts.empty()) cuts.push_back(7);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const QByteArray answer(rest.data(), qsizetype(rest.size()));
  const Outcome whole = readAnswer(answer, {}, noBody);
  check(readAnswer(answer, cuts, noBody) == whole, "cut answer read otherwise than whole");
  if (answer.size() <= 2048) check(readAnswer(answer, {1}, noBody) == whole, "byte-wise answer read otherwise");
}

// A text of printable characters without blanks at its ends (header values are read trimmed).
QByteArray printable(FuzzedDataProvider& in, size_t most) {
  QByteArray text;
  for (const char c : in.ConsumeRandomLengthString(most))
    if (uchar(c) >= 0x21 && uchar(c) < 0x7F) text += c;
  return text;
}

QByteArray tokenOf(FuzzedDataProvider& in) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
  QByteArray token;
  const size_t n = in.ConsumeIntegralInRange<size_t>(1, 12);
  for (size_t i = 0; i < n; ++i) token += kChars[in.ConsumeIntegralInRange<size_t>(0, sizeof kChars - 2)];
  return token;
}

void builtAnswer(FuzzedDataProvider& in) {
  const bool noBody = in.ConsumeBool();
  const QByteArray eol = in.ConsumeBool() ? "\r\n" : "\n";
  QByteArray answer;
  for (int interim = in.ConsumeIntegralInRange(0, 2); interim > 0; --interim) {
    // 101 is a final answer: the connection changes protocol.
    const int code = in.ConsumeIntegralInRange(100, 199);
    answer += "HTTP/1.1 " + QByteArray::number(code == 101 ? 100 : code) + " Continue" + eol + eol;
  }

  HttpHead head;
  head.status = in.ConsumeIntegralInRange(200, 599);
  enum Framing { Length, Chunked, UntilClose };
  const Framing framing = Framing(in.ConsumeIntegralInRange(0, 2));
  const int headerCount = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < headerCount; ++i) {
    const QByteArray name = tokenOf(in);
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
        name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
      continue;
    head.headers.append({name, printable(in, 40)});
  }
  const std::string bodyBytes = in.ConsumeRandomLengthString(3000);
  const QByteArray body(bodyBytes.data(), qsizetype(bodyBytes.size()));
  if (framing == Length) head.headers.append({QByteArray("Content-Length"), QByteArray::number(body.size())});
  if (framing == Chunked)
    head.headers.append({QByteArray("Transfer-Encoding"), QByteArray(in.ConsumeBool() ? "chunked" : "gzip, Chunked")});

  answer +=
      (in.ConsumeBool() ? "HTTP/1.1 " : "HTTP/1.0 ") + QByteArray::number(head.status) + ' ' + printable(in, 20) + eol;
  for (const auto& [name, value] : std::as_const(head.headers))
    answer += name + ':' + (in.ConsumeBool() ? " " : "") + value + eol;
  answer += eol;

  QByteArray expected = body;
  if (noBody || head.status == 204 || head.status == 304) expected.clear();
  if (framing == Chunked) {
    qsizetype at = 0;
    while (at < body.size()) {
      const qsizetype size = qMin<qsizetype>(body.size() - at, in.ConsumeIntegralInRange<qsizetype>(1, 700));
      QByteArray hex = QByteArray::number(size, 16).rightJustified(in.ConsumeIntegralInRange(0, 18), '0');
      if (in.ConsumeBool()) hex = hex.toUpper();
      answer += hex + (in.ConsumeBool() ? ";name=\"va;lue\"" : "") + eol + body.mid(at, size) + eol;
      at += size;
    }
    answer += "0" + eol;
    if (in.ConsumeBool()) answer += "Trailer-Field: " + printable(in, 30) + eol;
    answer += eol;
  } else {
    answer += body;
  }
  const std::vector<size_t> cuts = cutsFrom(in);
  const Outcome read = readAnswer(answer, cuts, noBody);
  if (read.state != HttpResponseParser::State::Done) {
    std::fprintf(stderr, "failure %d\n%s\n", int(read.failure), answer.left(2000).constData());
    failed("a well-formed answer did not read");
  }
  check(read.head.status == head.status, "another status read");
  check(read.head.headers == head.headers, "other headers read");
  check(read.body == expected, "another body read");
  check(read == readAnswer(answer, {}, noBody), "a well-formed answer read otherwise whole");
}

// Text after `key` up to the next quote, or up to the next ", " when it is not quoted.
QByteArray fieldOf(const QByteArray& answer, const QByteArray& key) {
  const qsizetype at = answer.indexOf(", " + key + '=');
  if (at < 0) return {};
  return answer.mid(at + key.size() + 3);
}

// The answer without what differs from one answer to the next (the client nonce and the response
// built on it) and without the user's name.
QByteArray fixedPart(QByteArray answer) {
  for (const QByteArray key : {QByteArray("response"), QByteArray("cnonce")}) {
    const qsizetype at = answer.indexOf(", " + key + "=\"");
    if (at < 0) continue;
    const qsizetype end = answer.indexOf('"', at + key.size() + 4);
    answer.remove(at, (end < 0 ? answer.size() : end + 1) - at);
  }
  const qsizetype realm = answer.indexOf(", realm=");
  return realm < 0 ? answer : answer.mid(realm);
}

void challenges(FuzzedDataProvider& in) {
  const QString user = QString::fromLatin1(printable(in, 10)) + QStringLiteral("\"\\");
  const QString password = QString::fromLatin1(printable(in, 10));
  const std::string rest = in.ConsumeRemainingBytesAsString();
  // Header values never hold a line feed: the reader splits lines there.
  const QList<QByteArray> values = QByteArray(rest.data(), qsizetype(rest.size())).split('\n');
  const QByteArray answer = answerChallenge(values, user, password, "GET", "/admin?x=1");
  if (answer.isNull()) return;
  check(answer.startsWith("Basic ") || answer.startsWith("Digest "), "an answer of another scheme");
  check(!answer.contains('\r') && !answer.contains('\n') && !answer.contains('\0'),
        "a line break or NUL in the Authorization value");
  if (!answer.startsWith("Digest ")) return;
  check(!fieldOf(answer, "response").isEmpty(), "a Digest answer without its response");
  // Our own answer, read as a challenge, carries the server's values through the quoting unchanged.
  const QByteArray again = answerChallenge({answer}, user, password, "GET", "/admin?x=1");
  if (fixedPart(again) != fixedPart(answer)) {
    std::fprintf(stderr, "%s\n%s\n", answer.constData(), again.constData());
    failed("a Digest answer's values do not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    codepage::setCurrent(1252);
    return true;
  }();
  (void)once;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      rawAnswer(in);
      break;
    case 1:
      builtAnswer(in);
      break;
    default:
      challenges(in);
      break;
  }
  return 0;
}
