#include "common/LineChannel.h"

#include <QIODevice>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace kestrune {

namespace {
LineChannel::Peaks g_peaks;
}

LineChannel::Peaks LineChannel::peaks() { return g_peaks; }

void LineChannel::resetPeaks() { g_peaks = {}; }

void LineReader::append(const QByteArray& bytes) {
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
    scanned_ = 0;
  }
  buffer_.append(bytes);
}

LineReader::Result LineReader::next(QByteArray& line, qsizetype limit) {
  if (ends_ == LineEnd::None) {
    const qsizetype length = std::min(buffer_.size() - pos_, std::max<qsizetype>(1, limit));
    if (length <= 0) return Result::NeedMore;
    line = buffer_.mid(pos_, length);
    pos_ += length;
    if (pos_ == buffer_.size()) clear();
    return Result::Line;
  }
  const bool crOnly = ends_ == LineEnd::Cr;
  for (;;) {
    const char* data = buffer_.constData();
    const qsizetype size = buffer_.size();
    qsizetype end = pos_ + scanned_;
    if (crOnly) {
      while (end < size && data[end] != '\r') ++end;
    } else {
      while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
    }
    if (end == size) {
      scanned_ = size - pos_;
      if (scanned_ > limit) return Result::TooLong;
      // Keep only the partial line, so a connection that sends many lines holds no history.
      if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
      }
      return Result::NeedMore;
    }
    const qsizetype length = end - pos_;
    const qsizetype start = pos_;
    pos_ = end + 1;
    scanned_ = 0;
    if (length > limit) return Result::TooLong;
    if (crOnly) {
      line = buffer_.mid(start, length);
      return Result::Line;
    }
    if (length == 0) continue;  // an empty line, or the LF of a CR LF
    line = buffer_.mid(start, length);
    // NUL is no character of any line: it would cut texts short in files and logs further on.
    if (line.contains('\0')) {
      line.removeIf([](char c) { return c == '\0'; });
      if (line.isEmpty()) continue;
    }
    return Result::Line;
  }
}

bool LineReader::holdsMore() const {
  if (ends_ != LineEnd::CrOrLf) return heldBytes() > 0;
  const char* data = buffer_.constData();
  for (qsizetype i = pos_; i < buffer_.size(); ++i)
    if (data[i] != '\r' && data[i] != '\n') return true;
  return false;
}

void LineReader::clear() {
  buffer_.clear();
  pos_ = 0;
  scanned_ = 0;
}

LineChannel::LineChannel(QIODevice* device, LineEnd ends, qsizetype maxLineBytes, QObject* parent)
    : QObject(parent), device_(device), reader_(ends), maxLineBytes_(maxLineBytes) {
  // Where the owner takes no lines inside a handler's nested event loop and no pass is queued, the
  // lines are handled inside readyRead: a queued pass would cost every line a wake-up of the event
  // loop more (and a pass that is running takes them itself once its handler returns). Otherwise
  // from a queued call, so that a handler that runs a nested loop still gets the lines that arrive
  // meanwhile (as its owner chose) and lines waiting for their pass keep their turn; every pass
  // takes lines from the same reader, so they stay in order.
  if (device_)
    QObject::connect(device_, &QIODevice::readyRead, this, [this] {
      if (nested_ || drainQueued_)
        scheduleDrain();
      else
        drain();
    });
}

LineChannel::~LineChannel() = default;

void LineChannel::trace(int level, const std::function<QString()>& text) const {
  if (!debugLevelWritten(level)) return;
  if (trusted_)
    WriteDebugLine(text(), level, indent::None);
  else
    WriteStrangerDebugLine(level, text);
}

void LineChannel::scheduleDrain() {
  if (drainQueued_ || !device_) return;
  drainQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        drainQueued_ = false;
        drain();
      },
      Qt::QueuedConnection);
}

bool LineChannel::drain() {
  QPointer<LineChannel> alive(this);
  // What a pass held back goes out before anything else: the pass may be suspended in a
  // handler's nested loop.
  if (!flushHeld() || !alive) return false;
  // A pass whose handler runs a nested loop goes on with the lines once the handler returns,
  // unless the owner lets them be handled inside that loop.
  if (!device_ || (depth_ > 0 && !nested_)) return false;
  ++depth_;
  bool more = false;
  for (int handled = 0;;) {
    if (!alive) return false;
    if (!device_) break;
    if (handled == kLinesPerPass) {
      scheduleDrain();
      more = true;
      break;
    }
    QByteArray line;
    const LineReader::Result result = reader_.next(line, maxLineBytes_);
    if (result == LineReader::Result::NeedMore) {
      // More is read only once the lines already read are handled: what waits unread stays in
      // the device, within its bound.
      const qint64 unread = device_->bytesAvailable();
      if (unread <= 0) break;
      g_peaks.unreadBytes = std::max(g_peaks.unreadBytes, unread);
      const QByteArray bytes = device_->read(kReadChunkBytes);
      reader_.append(bytes);
      g_peaks.heldBytes = std::max(g_peaks.heldBytes, reader_.heldBytes());
      if (onArrival_ && !bytes.isEmpty()) onArrival_(bytes);
      continue;
    }
    if (result == LineReader::Result::TooLong) {
      --depth_;
      ended(End::LineTooLong);
      return false;
    }
    ++handled;
    g_peaks.linesPerPass = std::max(g_peaks.linesPerPass, handled);
    if (onLine_) onLine_(line);
  }
  --depth_;
  flushHeld();
  return more;
}

bool LineChannel::send(const QByteArray& bytes) {
  if (!device_) return false;
  held_ += bytes;
  // A stranger's answers, sent from a pass while more of its bytes wait, go out together when the
  // pass ends: one that sends without pause would otherwise cost a system call for every line it
  // is answered. The held bytes never wait longer than the pass: a queued pass sends them should a
  // handler's nested loop suspend this one.
  if (!trusted_ && depth_ > 0 && (reader_.holdsMore() || device_->bytesAvailable() > 0)) {
    scheduleDrain();
    return true;
  }
  return flushHeld();
}

bool LineChannel::flushHeld() {
  QIODevice* const device = device_;
  if (!device) return false;
  if (held_.isEmpty()) return true;
  const QByteArray bytes = std::exchange(held_, QByteArray());
  QPointer<LineChannel> alive(this);
  if (writer_)
    writer_(bytes);
  else
    device->write(bytes);
  if (!alive || device_ != device) return false;
  const qint64 unsent = device->bytesToWrite();
  g_peaks.unsentBytes = std::max(g_peaks.unsentBytes, unsent);
  if (unsent <= kMaxUnsentBytes) return true;
  ended(End::NotReading);
  return false;
}

void LineChannel::ended(End why) {
  detach();
  if (onEnd_) onEnd_(why);
}

void LineChannel::detach() {
  QIODevice* const device = std::exchange(device_, nullptr);
  reader_.clear();
  if (!device) return;
  QObject::disconnect(device, nullptr, this, nullptr);
  // What was sent still goes, before the owner closes the connection.
  const QByteArray held = std::exchange(held_, QByteArray());
  if (held.isEmpty()) return;
  if (writer_)
    writer_(held);
  else
    device->write(held);
}

}  // namespace kestrune
