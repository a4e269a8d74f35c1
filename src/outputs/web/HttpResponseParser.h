#pragma once
// Reads one HTTP/1.x answer from the bytes of a connection as they arrive: the status line and
// the headers (interim 1xx answers are passed over), then the body by its Content-Length, by its
// chunks, or up to the end of the connection. Only the head is kept; the body goes out to the
// caller piece by piece, so an answer of any length costs no more memory than one read.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace kestrune {

struct HttpHead {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;
  // The value of the first header of that name (without regard to case); null when missing.
  QByteArray value(QByteArrayView name) const;
};

class HttpResponseParser {
 public:
  enum class State { Head, Body, Done, Failed };
  enum class Failure {
    None,
    NotHttp,    // the first bytes are no HTTP status line
    Malformed,  // a broken head, length or chunk
    Cut,        // the connection ended before the answer did
  };
  // A head longer than this (with the blank lines and interim answers before it), or trailer lines
  // longer than this together, are taken as broken, however the bytes arrive.
  static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

  // `noBody`: the answer to a HEAD request, which has none whatever its headers say.
  explicit HttpResponseParser(bool noBody = false) : noBody_(noBody) {}

  // Takes the next bytes of the connection. Body bytes among them are appended to `body`.
  // Returns true when the head became complete during this call (the state is then Body or
  // Done): the caller looks at head() before it goes on.
  bool feed(QByteArrayView data, QByteArray& body);
  // The connection has ended: an answer that runs to the end of the connection is complete,
  // any other that is not yet is cut.
  void finish();

  State state() const { return state_; }
  Failure failure() const { return failure_; }
  const HttpHead& head() const { return head_; }
  bool receivedAnything() const { return received_; }

 private:
  enum class Framing { None, Length, Chunked, UntilClose };
  enum class Chunk { Size, Data, DataEnd, Trailer };
  bool parseHead(QByteArray& rest);
  void beginBody();
  void feedBody(QByteArrayView data, QByteArray& body);
  bool feedChunked(QByteArrayView& data, QByteArray& body);
  void fail(Failure failure);

  bool noBody_;
  State state_ = State::Head;
  Failure failure_ = Failure::None;
  bool received_ = false;
  QByteArray pending_;        // head bytes, or a chunk-size or trailer line, not yet complete
  qsizetype scanned_ = 0;     // bytes of pending_ already searched for the end of the head
  qsizetype passedOver_ = 0;  // blank lines and interim answers before the head
  qsizetype trailerBytes_ = 0;
  HttpHead head_;
  Framing framing_ = Framing::None;
  Chunk chunk_ = Chunk::Size;
  qint64 remaining_ = 0;
};

}  // namespace kestrune
