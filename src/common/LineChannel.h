#pragma once
// The one way the programs read lines from a peer over a connection (the control server and the
// relay client, both ends of the DAB link, the IP/serial output's device link): the channel holds
// what a peer may cost, so that no peer can make the program hold memory without end or keep the
// event loop from its other links and services, whatever it sends or fails to read.
//
//  - Lines handled per pass of the event loop: at most kLinesPerPass; the rest wait for a later
//    pass (queued), so one peer that sends as fast as it can delays the others by no more than
//    that many lines.
//  - Bytes held unread: the channel takes at most kReadChunkBytes from the device at a time and
//    only once the lines already taken are handled; the device itself holds at most
//    kMaxUnreadBytes (limitReadBuffer), and beyond that TCP holds the sender back. A line longer
//    than the wire's own limit (given per user) ends the connection.
//  - Bytes queued unsent: a peer that does not read what it is sent (its unsent bytes grow past
//    kMaxUnsentBytes) ends the connection.
//  - Writes: the answers to a peer that is not trusted, sent from one pass while more of its bytes
//    wait, go out in one write when the pass ends, not in a system call for every line.
//  - Trace lines: those about a peer that has not logged on go through the debug log's budget for
//    strangers, and no trace text is built when its level is off.
//
// Each wire keeps its own line ends and line limit: LineEnd::CrOrLf (the controller link: CR LF,
// LF and CR each end a line, empty lines and NUL bytes are dropped), LineEnd::Cr (the DAB link:
// each CR ends a line, which is handed out as it came, empty or not), LineEnd::None (a device
// that sends text, not lines: what came, in pieces of at most the limit).
//
// One GUI thread: the channel works from the device's signals and queued calls. Lines are handled
// inside readyRead while no pass runs or waits and the owner takes no lines inside a handler's
// nested loop, else from a queued pass. The line handler may close or delete the channel's owner,
// or run a nested event loop: every step afterwards re-checks that the channel is still there and
// attached.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "common/DebugLog.h"

class QIODevice;

namespace kestrune {

constexpr int kLinesPerPass = 16;
constexpr qint64 kReadChunkBytes = 64 * 1024;
constexpr qint64 kMaxUnreadBytes = 256 * 1024;
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

enum class LineEnd { CrOrLf, Cr, None };

// Collects the bytes of one connection and hands out its complete lines, each byte scanned once
// however a long line is cut into reads.
class LineReader {
 public:
  enum class Result { Line, NeedMore, TooLong };

  explicit LineReader(LineEnd ends = LineEnd::CrOrLf) : ends_(ends) {}
  void append(const QByteArray& bytes);
  // The next complete line without its end. TooLong when a line, complete or not, holds more
  // than `limit` bytes as they came; the reader is then of no further use. With LineEnd::None
  // every byte held is "complete": up to `limit` of them at a time.
  Result next(QByteArray& line, qsizetype limit);
  void clear();
  qsizetype heldBytes() const { return buffer_.size() - pos_; }
  // Whether it holds bytes besides line ends still to be skipped: another line may follow.
  bool holdsMore() const;

 private:
  LineEnd ends_;
  QByteArray buffer_;
  qsizetype pos_ = 0;      // start of the line not yet handed out
  qsizetype scanned_ = 0;  // bytes from pos_ on that are known to hold no line end
};

class LineChannel : public QObject {
 public:
  enum class End {
    LineTooLong,  // a line beyond the limit
    NotReading,   // the peer leaves what it is sent unread beyond kMaxUnsentBytes
  };

  // Reads from `device` (not owned; the caller sets it up and closes it). Lines go to the
  // handler once one is set.
  LineChannel(QIODevice* device, LineEnd ends, qsizetype maxLineBytes, QObject* parent = nullptr);
  ~LineChannel() override;

  // Limits what a socket or serial port holds unread (both have setReadBufferSize, which a
  // QIODevice lacks).
  template <class Device>
  static void limitReadBuffer(Device* device) {
    device->setReadBufferSize(kMaxUnreadBytes);
  }

  void setLineHandler(std::function<void(const QByteArray&)> handler) { onLine_ = std::move(handler); }
  // Each read from the device as it came, before its lines (a host that shows what arrived).
  void setArrivalHandler(std::function<void(const QByteArray&)> handler) { onArrival_ = std::move(handler); }
  // Raised from a pass or a send when a bound is passed; the owner ends the connection. No line
  // is handed out afterwards.
  void setEndHandler(std::function<void(End)> handler) { onEnd_ = std::move(handler); }
  // How bytes are written (default: the device's write); the channel checks the bound after it.
  void setWriter(std::function<void(const QByteArray&)> writer) { writer_ = std::move(writer); }
  // A line handler that runs a nested event loop: with `true` the lines that arrive meanwhile are
  // handled inside it, in order; with `false` (the default) they wait until the handler returns.
  void setLinesDuringHandler(bool allowed) { nested_ = allowed; }
  // Taken anew for every line (a logon may let longer lines follow).
  void setMaxLineBytes(qsizetype limit) { maxLineBytes_ = limit; }
  qsizetype maxLineBytes() const { return maxLineBytes_; }

  // The peer has logged on (or is the one the program chose to reach): its trace lines no longer
  // share the strangers' budget.
  void setTrusted(bool trusted) { trusted_ = trusted; }
  bool trusted() const { return trusted_; }
  // A trace line about this peer; `text` is only called when the line is written (the level is
  // on and, for a stranger, the budget not spent).
  void trace(int level, const std::function<QString()>& text) const;

  // Writes the bytes; false (and the end handler raised) when the peer's unread bytes have grown
  // past the bound. To a peer that is not trusted, from a line handler while more of its bytes
  // wait, they go out with the pass's other answers when the pass ends (true meanwhile).
  bool send(const QByteArray& bytes);
  // Handles up to kLinesPerPass lines; true when more may wait (a later pass is queued for them).
  bool drain();
  // Queues a pass (as readyRead does).
  void scheduleDrain();
  // Bytes as if read from the device (tests and fuzzing without a network).
  void feed(const QByteArray& bytes) { reader_.append(bytes); }
  // No line or end is handed out any more; the peer's bytes held are dropped, answers held for
  // it are written.
  void detach();
  bool attached() const { return device_ != nullptr; }

  // What the channel holds of the peer's bytes.
  qsizetype heldBytes() const { return reader_.heldBytes(); }

  // The most that any channel of the process held, found waiting unread in its device, handled
  // in one pass and left queued unsent after a send (tests: the bounds over every user at once).
  struct Peaks {
    qsizetype heldBytes = 0;
    qint64 unreadBytes = 0;
    int linesPerPass = 0;
    qint64 unsentBytes = 0;
  };
  static Peaks peaks();
  static void resetPeaks();

 private:
  void ended(End why);
  // Writes what a pass held back; false when the channel is gone or has ended.
  bool flushHeld();

  QIODevice* device_;
  LineReader reader_;
  qsizetype maxLineBytes_;
  std::function<void(const QByteArray&)> onLine_;
  std::function<void(End)> onEnd_;
  std::function<void(const QByteArray&)> onArrival_;
  std::function<void(const QByteArray&)> writer_;
  QByteArray held_;  // answers of a pass, written when it ends
  bool nested_ = false;
  bool trusted_ = false;
  bool drainQueued_ = false;
  int depth_ = 0;  // passes running (a handler's nested loop may start another)
};

}  // namespace kestrune
