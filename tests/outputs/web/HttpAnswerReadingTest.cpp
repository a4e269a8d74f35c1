// The HTTP client's answer reader and challenge answer against answers an unfriendly or careless
// server sends: each answer reads the same whole, a byte at a time and in larger pieces, every
// part that is not body stays within its bound, and no server value breaks the request's head.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "outputs/web/HttpAuthentication.h"
#include "outputs/web/HttpResponseParser.h"

using namespace kestrune;

namespace {

using State = HttpResponseParser::State;
using Failure = HttpResponseParser::Failure;

struct Read {
  State state;
  Failure failure;
  int status;
  QByteArray body;
};

Read readInPieces(const QByteArray& answer, qsizetype piece) {
  HttpResponseParser parser;
  QByteArray body;
  for (qsizetype at = 0; at < answer.size(); at += piece)
    parser.feed(QByteArrayView(answer).sliced(at, qMin(piece, answer.size() - at)), body);
  parser.finish();
  return {parser.state(), parser.failure(), parser.head().status, body};
}

QByteArray repeated(const QByteArray& line, qsizetype bytes) {
  QByteArray out;
  while (out.size() + line.size() <= bytes) out += line;
  return out;
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\n";

TEST(HttpAnswer, ReadsTheSameHoweverItArrivesAndKeepsItsBounds) {
  constexpr qsizetype kBound = HttpResponseParser::kMaxHeadBytes;
  const QByteArray chunked = "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n";
  // A head of exactly `bytes`, blank line included.
  auto headOf = [](qsizetype bytes) {
    QByteArray head = kOk + "X-Pad: ";
    head += QByteArray(bytes - head.size() - 4, 'p') + "\r\n\r\n";
    return head;
  };
  // Trailer lines of exactly `bytes`, the blank line that ends them included.
  auto trailersOf = [](qsizetype bytes) {
    QByteArray lines = repeated("X-Trailer: 0123456789abcdef\r\n", bytes - 2 - 40);
    return lines + "X-Last: " + QByteArray(bytes - 2 - lines.size() - 10, 't') + "\r\n\r\n";
  };
  const struct Case {
    const char* name;
    QByteArray answer;
    State state;
    QByteArray body;
  } cases[] = {
      {"chunk size with leading zeros",
       kOk + "Transfer-Encoding: chunked\r\n\r\n000000000000000000005\r\nhello\r\n0\r\n\r\n", State::Done, "hello"},
      {"codings on two header lines",
       kOk + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", State::Done,
       "hello"},
      {"head as long as the bound", headOf(kBound) + "body", State::Done, "body"},
      {"head past the bound", headOf(kBound + 1) + "body", State::Failed, ""},
      {"interim answers past the bound",
       repeated("HTTP/1.1 100 Continue\r\n\r\n", kBound) + kOk + "Content-Length: 2\r\n\r\nok", State::Failed, ""},
      {"blank lines past the bound", QByteArray(kBound, '\n') + kOk + "Content-Length: 2\r\n\r\nok", State::Failed, ""},
      {"chunk-size line past its bound",
       kOk + "Transfer-Encoding: chunked\r\n\r\n5;" + QByteArray(2000, 'x') + "\r\nhello\r\n0\r\n\r\n", State::Failed,
       ""},
      {"trailers as long as the bound", kOk + chunked + trailersOf(kBound), State::Done, "hello"},
      {"trailers past the bound", kOk + chunked + trailersOf(kBound + 1), State::Failed, "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const qsizetype piece : {c.answer.size(), qsizetype(1), qsizetype(1000)}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      const Read read = readInPieces(c.answer, piece);
      EXPECT_EQ(read.state, c.state);
      if (c.state == State::Failed) EXPECT_EQ(read.failure, Failure::Malformed);
      if (c.state == State::Done) EXPECT_EQ(read.status, 200);
      EXPECT_EQ(read.body, c.body);
    }
  }
}

// Server values that would end the Authorization line early (CR, NUL, DEL) are not sent back:
// the Digest challenge that holds them is not answered, and Basic answers when it is offered.
// Quotes and commas inside quoted values are no harm and are answered as they were meant.
TEST(HttpChallenge, ServerValuesThatWouldBreakTheHeaderAreNotSentBack) {
  const QString user = QStringLiteral("studio"), password = QStringLiteral("s3cret");
  const QByteArray basic = "Basic " + QByteArray("studio:s3cret").toBase64();
  const struct Case {
    const char* name;
    QList<QByteArray> challenges;
    QByteArray answer;  // null: none; "Digest": a Digest answer
  } cases[] = {
      {"CR in the realm", {"Digest realm=\"a\rb\", nonce=\"n\""}, {}},
      {"NUL in the nonce, Basic offered",
       {QByteArray("Digest realm=\"r\", nonce=\"n") + '\0' + "x\"", "Basic realm=\"r\""},
       basic},
      {"DEL in the opaque value", {"Digest realm=\"r\", nonce=\"n\", opaque=\"o\x7f\""}, {}},
      {"quotes and commas inside quotes", {"Digest realm=\"a\\\"b\", nonce=\"x,y\", qop=\"auth-int, auth\""}, "Digest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray answer = answerChallenge(c.challenges, user, password, "GET", "/admin");
    if (c.answer != "Digest") {
      EXPECT_EQ(answer, c.answer);
      continue;
    }
    ASSERT_TRUE(answer.startsWith("Digest ")) << answer.constData();
    EXPECT_TRUE(answer.contains(", realm=\"a\\\"b\", nonce=\"x,y\", ")) << answer.constData();
    // The server checks the response built on its values as they were before quoting.
    const QByteArray cnonce = QRegularExpression(QStringLiteral("cnonce=\"([0-9a-f]+)\""))
                                  .match(QString::fromLatin1(answer))
                                  .captured(1)
                                  .toLatin1();
    auto md5 = [](const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); };
    const QByteArray expected =
        md5(md5("studio:a\"b:s3cret") + ":x,y:00000001:" + cnonce + ":auth:" + md5("GET:/admin"));
    EXPECT_TRUE(answer.contains("response=\"" + expected + '"')) << answer.constData();
  }
}

}  // namespace
