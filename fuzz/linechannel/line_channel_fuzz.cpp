// The line channel on its own, in process: what a peer sends, fed to the channel and arriving in
// its device in pieces cut anywhere, with passes run directly and as the event loop runs them.
// The first byte chooses the wire's line end (CR or LF, CR only, none) and the line limit (the
// wires' own, and small ones around 128); the rest is a list of steps, each one byte and its
// arguments:
//   0 / 1   a piece of up to 255 bytes, as given, fed to the channel / arriving in its device
//   2 / 3   a run of one byte, fed / arriving, as long as the limit in force, 128, a read of the
//           device or a pass's lines, give or take three
//   4       a pass
//   5       a turn of the event loop (the pass a full one queued)
// A line "LOGON" raises the limit for the lines after it, as a controller's logon does.
// Checked with every line and pass: no line over the limit in force, none holding a line end
// (nor, on the controller link, NUL or nothing), at most kLinesPerPass lines a pass, no read of
// the device over kReadChunkBytes, nothing after the end. Once all is handled: the lines are
// exactly those a plain reading of the bytes (in the order the channel took them) gives, the
// channel ended if and only if a line was too long, and it holds no more than one partial line
// within the limit.
//   build-fuzz/fuzz/linechannel/line_channel_fuzz -max_len=512 NEW_CORPUS fuzz/linechannel/corpus
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/LineChannel.h"

using namespace kestrune;

namespace {

QCoreApplication* g_app = nullptr;

constexpr qsizetype kLogonLimit = 4 * 1024 * 1024;
constexpr qsizetype kLimits[] = {1, 2, 16, 127, 128, 129, 4096, 64 * 1024};
// What one input may cost in all, so that each run stays cheap: a byte costs one, a line handed
// out as much as this many bytes. That is a line or two around the longest limit or a read of the
// device, or a few passes of short lines (a controller's line after its logon is then never near
// its limit; the logon's raise is what matters).
constexpr qsizetype kMostCost = kReadChunkBytes + 32 * 1024;
constexpr qsizetype kLineCost = 64;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) broken(what);
}

// The bytes the channel has taken, read a line at a time as the wire defines them.
class PlainReading {
 public:
  enum class Next { Line, NeedMore, TooLong };
  PlainReading(const QByteArray& taken, LineEnd ends) : taken_(taken), ends_(ends) {}
  // The next line under `limit`, past empty lines and NUL bytes where the wire drops them.
  Next next(qsizetype limit, QByteArray& line) {
    for (;;) {
      const qsizetype end = nextEnd();
      const qsizetype length = (end < 0 ? taken_.size() : end) - pos_;
      if (length > limit) return Next::TooLong;
      if (end < 0) return Next::NeedMore;
      line = taken_.mid(pos_, length);
      pos_ = end + 1;
      if (ends_ == LineEnd::CrOrLf) {
        line.removeIf([](char c) { return c == '\0'; });
        if (line.isEmpty()) continue;
      }
      return Next::Line;
    }
  }
  // With no line ends: whether `piece` is what comes next, and past it if so.
  bool nextPiece(const QByteArray& piece) {
    if (taken_.size() - pos_ < piece.size() ||
        std::memcmp(taken_.constData() + pos_, piece.constData(), size_t(piece.size())) != 0)
      return false;
    pos_ += piece.size();
    return true;
  }
  bool allRead() const { return pos_ == taken_.size(); }

 private:
  // Where the next byte `c` at or after pos_ lies, or -1. The plain reading is no part of what is
  // fuzzed: it searches with the library (not instrumented) and remembers what it found, so that
  // it stays cheap however the lines end.
  struct Search {
    qsizetype at = -1;
    qsizetype noneBefore = 0;  // no such byte from pos_ up to here
  };
  qsizetype find(char c, Search& s) {
    if (s.at >= pos_) return s.at;
    s.at = taken_.indexOf(c, std::max(pos_, s.noneBefore));
    if (s.at < 0) s.noneBefore = taken_.size();
    return s.at;
  }
  qsizetype nextEnd() {
    const qsizetype cr = find('\r', cr_);
    if (ends_ == LineEnd::Cr) return cr;
    const qsizetype lf = find('\n', lf_);
    return cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
  }

  const QByteArray& taken_;
  LineEnd ends_;
  qsizetype pos_ = 0;
  Search cr_, lf_;
};

class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool atEnd() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  QByteArray bytes(size_t count) {
    count = std::min(count, size_ - pos_);
    const QByteArray out(reinterpret_cast<const char*>(data_ + pos_), qsizetype(count));
    pos_ += count;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_app = new QCoreApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cursor in(data, size);
  const uint8_t setup = in.byte();
  const LineEnd ends = std::array{LineEnd::CrOrLf, LineEnd::Cr, LineEnd::None}[setup % 3];
  const qsizetype limit = kLimits[(setup / 3) % std::size(kLimits)];

  QBuffer device;
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  LineChannel channel(&device, ends, limit);
  QByteArray taken;  // every byte, in the order the channel took it in
  PlainReading plain(taken, ends);
  bool ended = false;
  int linesThisPass = 0;
  channel.setArrivalHandler([&](const QByteArray& bytes) {
    check(bytes.size() <= kReadChunkBytes, "a read of the device is bounded");
    taken += bytes;
  });
  channel.setLineHandler([&](const QByteArray& line) {
    check(!ended, "no line after the end");
    check(++linesThisPass <= kLinesPerPass, "a pass hands out at most kLinesPerPass lines");
    const qsizetype inForce = channel.maxLineBytes();
    if (ends == LineEnd::None) {
      check(!line.isEmpty() && line.size() <= std::max<qsizetype>(1, inForce), "a piece is within the limit");
      check(plain.nextPiece(line), "the pieces are every byte, in order");
      return;
    }
    check(line.size() <= inForce, "a line is within the limit");
    check(!line.contains('\r'), "a line holds no CR");
    if (ends == LineEnd::CrOrLf) {
      check(!line.isEmpty(), "no empty line on the controller link");
      check(!line.contains('\n') && !line.contains('\0'), "a line holds no LF and no NUL");
    }
    QByteArray expected;
    check(plain.next(inForce, expected) == PlainReading::Next::Line && line == expected,
          "each line is the next of a plain reading");
    if (line == "LOGON") channel.setMaxLineBytes(std::max(inForce, kLogonLimit));
  });
  channel.setEndHandler([&](LineChannel::End why) {
    check(!ended, "one end");
    check(why == LineChannel::End::LineTooLong, "only a line too long ends a channel that sends nothing");
    ended = true;
  });
  auto pass = [&](bool queued) {
    linesThisPass = 0;
    if (queued)
      QCoreApplication::sendPostedEvents();
    else
      channel.drain();
  };
  qsizetype cost = 0;
  auto give = [&](const QByteArray& bytes, bool arrives) {
    const qsizetype lines = ends == LineEnd::None ? bytes.size() / std::max<qsizetype>(1, limit)
                            : ends == LineEnd::Cr ? bytes.count('\r')
                                                  : bytes.count('\r') + bytes.count('\n');
    if (cost + bytes.size() + kLineCost * lines > kMostCost) return;
    cost += bytes.size() + kLineCost * lines;
    if (arrives) {
      device.buffer().append(bytes);
    } else {
      if (channel.attached()) taken += bytes;
      channel.feed(bytes);
    }
  };

  while (!in.atEnd()) {
    const uint8_t step = in.byte();
    switch (step % 6) {
      case 0:
      case 1:
        give(in.bytes(in.byte()), step % 6 == 1);
        break;
      case 2:
      case 3: {
        const char value = char(in.byte());
        const uint8_t choice = in.byte();
        const qsizetype bases[] = {channel.maxLineBytes(), 128, kReadChunkBytes, kLinesPerPass};
        const qsizetype length = bases[choice % 4] + (choice / 4) % 7 - 3;
        if (length > 0) give(QByteArray(length, value), step % 6 == 3);
        break;
      }
      case 4:
        pass(false);
        break;
      case 5:
        pass(true);
        break;
    }
  }
  // Everything left is handled, a pass at a time.
  for (int passes = 0; channel.attached(); ++passes) {
    check(passes <= kMostCost, "the passes come to an end");
    linesThisPass = 0;
    if (!channel.drain()) break;
  }

  check(ended == !channel.attached(), "the channel is detached once it ended");
  if (!ended) {
    check(device.bytesAvailable() == 0, "every byte that arrived is taken");
    check(channel.heldBytes() <= (ends == LineEnd::None ? 0 : channel.maxLineBytes()),
          "what is held once all is handled is one partial line within the limit");
  }
  if (ends == LineEnd::None) {
    check(!ended && plain.allRead(), "every byte is handed out, and pieces never end the channel");
  } else {
    QByteArray line;
    check(plain.next(channel.maxLineBytes(), line) ==
              (ended ? PlainReading::Next::TooLong : PlainReading::Next::NeedMore),
          "the channel ends exactly when a plain reading finds a line too long, and not before its last line");
  }
  return 0;
}
