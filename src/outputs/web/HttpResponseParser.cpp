#include "outputs/web/HttpResponseParser.h"

#include "platform/HexDigits.h"

namespace kestrune {

namespace {

constexpr QByteArrayView kHttpPrefix = "HTTP/";
constexpr qsizetype kMaxChunkLine = 1024;

// True while `bytes` can still be the start of a status line.
bool couldBeStatusLine(QByteArrayView bytes) {
  const qsizetype n = qMin(bytes.size(), kHttpPrefix.size());
  return bytes.first(n).compare(kHttpPrefix.first(n), Qt::CaseInsensitive) == 0;
}

// Where the head in `bytes` ends (just after the blank line), or -1; the search starts at `from`.
qsizetype headEnd(const QByteArray& bytes, qsizetype from) {
  const qsizetype crlf = bytes.indexOf("\n\r\n", from);
  const qsizetype lf = bytes.indexOf("\n\n", from);
  if (crlf < 0 && lf < 0) return -1;
  if (lf < 0 || (crlf >= 0 && crlf < lf)) return crlf + 3;
  return lf + 2;
}

// The status code of a status line ("HTTP/1.1 200 OK"), or -1.
int statusOf(QByteArrayView line) {
  if (!couldBeStatusLine(line) || line.size() < kHttpPrefix.size()) return -1;
  const QList<QByteArray> words = line.toByteArray().simplified().split(' ');
  if (words.size() < 2 || words[1].size() != 3) return -1;
  bool ok = false;
  const int code = words[1].toInt(&ok);
  return ok && code >= 100 ? code : -1;
}

// A hexadecimal chunk size; -1 when it is none. Leading zeros are allowed however many there are
// (the line's own bound holds them); past 15 other digits the size is taken as broken.
qint64 chunkSizeOf(QByteArray line) {
  const qsizetype extension = line.indexOf(';');
  if (extension >= 0) line.truncate(extension);
  line = line.trimmed();
  if (line.isEmpty()) return -1;
  qint64 size = 0;
  int digits = 0;
  for (const char c : std::as_const(line)) {
    const int value = hexDigitValue(c);
    if (value < 0) return -1;
    if (size == 0 && value == 0) continue;
    if (++digits > 15) return -1;
    size = size * 16 + value;
  }
  return size;
}

}  // namespace

QByteArray HttpHead::value(QByteArrayView name) const {
  for (const auto& [n, v] : headers)
    if (QByteArrayView(n).compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

void HttpResponseParser::fail(Failure failure) {
  state_ = State::Failed;
  failure_ = failure;
  pending_.clear();
}

bool HttpResponseParser::feed(QByteArrayView data, QByteArray& body) {
  if (!data.isEmpty()) received_ = true;
  if (state_ == State::Body) {
    feedBody(data, body);
    return false;
  }
  if (state_ != State::Head) return false;
  pending_ += data;
  for (;;) {
    // Blank lines before a status line are passed over.
    qsizetype start = 0;
    while (start < pending_.size() && (pending_[start] == '\r' || pending_[start] == '\n')) ++start;
    if (start > 0) {
      pending_.remove(0, start);
      passedOver_ += start;
      scanned_ = qMax<qsizetype>(0, scanned_ - start);
    }
    if (!couldBeStatusLine(pending_)) {
      fail(Failure::NotHttp);
      return false;
    }
    // Only what came since the last search is searched (with the two bytes before it, where the
    // blank line may have begun): a head that arrives a byte at a time costs no more than one
    // that arrives whole.
    const qsizetype end = headEnd(pending_, qMax<qsizetype>(0, scanned_ - 2));
    scanned_ = pending_.size();
    if (passedOver_ + (end < 0 ? pending_.size() : end) > kMaxHeadBytes) {
      fail(Failure::Malformed);
      return false;
    }
    if (end < 0) return false;
    QByteArray rest = pending_.mid(end);
    pending_.truncate(end);
    if (!parseHead(rest)) return false;
    // An interim answer (100 Continue and the like) comes before the real one.
    if (head_.status < 200 && head_.status != 101) {
      head_ = {};
      passedOver_ += end;
      pending_ = rest;
      scanned_ = 0;
      continue;
    }
    beginBody();
    if (state_ == State::Body) feedBody(rest, body);
    return true;
  }
}

bool HttpResponseParser::parseHead(QByteArray& rest) {
  const QList<QByteArray> lines = pending_.split('\n');
  pending_.clear();
  head_ = {};
  bool first = true;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (first) {
      first = false;
      head_.status = statusOf(line);
      if (head_.status < 0) {
        fail(Failure::Malformed);
        rest.clear();
        return false;
      }
      continue;
    }
    if (line.isEmpty()) continue;
    if ((line[0] == ' ' || line[0] == '\t') && !head_.headers.isEmpty()) {
      head_.headers.last().second += ' ' + line.trimmed();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    head_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return true;
}

void HttpResponseParser::beginBody() {
  const int status = head_.status;
  if (noBody_ || status < 200 || status == 204 || status == 304) {
    state_ = State::Done;
    return;
  }
  // A list header may come on several lines: together they are one list.
  QByteArray coding;
  bool coded = false;
  for (const auto& [name, value] : head_.headers) {
    if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) != 0) continue;
    coding += (coded ? "," : "") + value.toLower();
    coded = true;
  }
  if (coded) {
    // The last coding says how the body ends: chunks, or else the end of the connection.
    framing_ = coding.split(',').last().trimmed() == "chunked" ? Framing::Chunked : Framing::UntilClose;
    chunk_ = Chunk::Size;
    state_ = State::Body;
    return;
  }
  qint64 length = -1;
  for (const auto& [name, value] : head_.headers) {
    if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || (length >= 0 && n != length)) {
      fail(Failure::Malformed);
      return;
    }
    length = n;
  }
  if (length == 0) {
    state_ = State::Done;
    return;
  }
  framing_ = length > 0 ? Framing::Length : Framing::UntilClose;
  remaining_ = length;
  state_ = State::Body;
}

void HttpResponseParser::feedBody(QByteArrayView data, QByteArray& body) {
  switch (framing_) {
    case Framing::Length: {
      const qsizetype take = qsizetype(qMin<qint64>(remaining_, data.size()));
      body.append(data.first(take));
      remaining_ -= take;
      if (remaining_ == 0) state_ = State::Done;
      break;
    }
    case Framing::UntilClose:
      body.append(data);
      break;
    case Framing::Chunked:
      while (!data.isEmpty() && state_ == State::Body)
        if (!feedChunked(data, body)) break;
      break;
    case Framing::None:
      break;
  }
}

// One step of the chunked body; false when `data` is used up before the step is complete.
bool HttpResponseParser::feedChunked(QByteArrayView& data, QByteArray& body) {
  if (chunk_ == Chunk::Data) {
    const qsizetype take = qsizetype(qMin<qint64>(remaining_, data.size()));
    body.append(data.first(take));
    data = data.sliced(take);
    remaining_ -= take;
    if (remaining_ > 0) return false;
    chunk_ = Chunk::DataEnd;
    return true;
  }
  // The other steps read one line: a chunk-size line within its own bound, the trailer lines within
  // the head's bound together, however they arrive.
  const qsizetype bound = chunk_ == Chunk::Trailer ? kMaxHeadBytes - trailerBytes_ - 1 : kMaxChunkLine;
  const qsizetype newline = data.indexOf('\n');
  if (newline < 0) {
    pending_ += data;
    data = {};
    if (pending_.size() > bound) fail(Failure::Malformed);
    return false;
  }
  QByteArray line = pending_ + data.first(newline).toByteArray();
  pending_.clear();
  data = data.sliced(newline + 1);
  if (line.size() > bound) {
    fail(Failure::Malformed);
    return false;
  }
  if (chunk_ == Chunk::Trailer) trailerBytes_ += line.size() + 1;
  if (line.endsWith('\r')) line.chop(1);
  switch (chunk_) {
    case Chunk::Size: {
      const qint64 size = chunkSizeOf(line);
      if (size < 0) {
        fail(Failure::Malformed);
        return false;
      }
      remaining_ = size;
      chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
      return true;
    }
    case Chunk::DataEnd:
      if (!line.isEmpty()) {
        fail(Failure::Malformed);
        return false;
      }
      chunk_ = Chunk::Size;
      return true;
    case Chunk::Trailer:
      if (line.isEmpty()) state_ = State::Done;
      return true;
    case Chunk::Data:
      break;
  }
  return true;
}

void HttpResponseParser::finish() {
  if (state_ == State::Body && framing_ == Framing::UntilClose) {
    state_ = State::Done;
    return;
  }
  if (state_ == State::Head || state_ == State::Body) fail(Failure::Cut);
}

}  // namespace kestrune
