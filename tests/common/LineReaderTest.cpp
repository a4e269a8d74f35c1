// The line splitting of every wire that reads through a LineChannel.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QStringList>

#include "common/LineChannel.h"
#include "support/CorePatience.h"
#include "support/DebugCapture.h"

using kestrune::LineEnd;
using kestrune::LineReader;

namespace {

constexpr qsizetype kLimit = 64 * 1024;

struct SplitCase {
  const char* name;
  LineEnd ends;
  QList<QByteArray> reads;
  QList<QByteArray> lines;
  qsizetype limit = kLimit;
};

// Feeds the reads one by one and collects every line handed out; "!" marks a TooLong result.
QList<QByteArray> feed(const SplitCase& c) {
  LineReader reader(c.ends);
  QList<QByteArray> out;
  for (const QByteArray& read : c.reads) {
    reader.append(read);
    QByteArray line;
    for (;;) {
      const auto result = reader.next(line, c.limit);
      if (result == LineReader::Result::NeedMore) break;
      if (result == LineReader::Result::TooLong) return out << "!";
      out << line;
    }
    EXPECT_LE(reader.heldBytes(), c.limit) << c.name;
  }
  return out;
}

}  // namespace

TEST(LineReader, SplitsAtEachWiresLineEndsAcrossReads) {
  const QByteArray big(kLimit, 'x');
  constexpr LineEnd Any = LineEnd::CrOrLf, Cr = LineEnd::Cr, None = LineEnd::None;
  const SplitCase cases[] = {
      {"CR LF", Any, {"A\r\n"}, {"A"}},
      {"LF, CR and CR LF mixed", Any, {"A\nB\rC\r\nD\n"}, {"A", "B", "C", "D"}},
      {"CR LF cut between reads", Any, {"A\r", "\nB\r\n"}, {"A", "B"}},
      {"a line in three reads", Any, {"par", "tial", " line\n"}, {"partial line"}},
      {"empty lines dropped", Any, {"\r\n\r\n\n\rA\n\n", "\r"}, {"A"}},
      {"no end yet", Any, {"waiting"}, {}},
      {"one byte at a time", Any, {"S", "E", "T", "\r", "\n", "X", "\n"}, {"SET", "X"}},
      {"blanks kept", Any, {"  A B  \r\n"}, {"  A B  "}},
      {"NUL dropped, a line of NULs is empty", Any, {QByteArray("\0A\0B\0\r\n\0\0\nC\n", 12)}, {"AB", "C"}},
      {"longest line allowed", Any, {big.left(1000), big.mid(1000), "\r\nok\r\n"}, {big, "ok"}},
      {"one byte too long, ended", Any, {"ok\n" + big + "y\n"}, {"ok", "!"}},
      {"one byte too long, not ended yet", Any, {big, "y"}, {"!"}},
      // The DAB link: CR alone ends a line, which is handed out as it came.
      {"CR only", Cr, {"A\rB\nC\r"}, {"A", "B\nC"}},
      {"empty lines kept", Cr, {"\r\rA\r"}, {"", "", "A"}},
      {"NUL kept", Cr, {QByteArray("A\0B\r", 4)}, {QByteArray("A\0B", 3)}},
      {"CR cut from its line", Cr, {"SET_D", "LS x", "\r"}, {"SET_DLS x"}},
      {"longest line allowed, CR only", Cr, {big, "\r"}, {big}},
      {"one byte too long, CR only", Cr, {big + "y"}, {"!"}},
      // A device that sends text: what came, in pieces of at most the limit.
      {"pieces as they came", None, {"AB\r", "C"}, {"AB\r", "C"}, 4},
      {"a long read in pieces", None, {"0123456789"}, {"0123", "4567", "89"}, 4},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(feed(c), c.lines) << c.name;
}

namespace {

using kestrune::LineChannel;

QByteArray manyLines(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + QByteArray::number(i) + "\r\n";
  return bytes;
}

}  // namespace

// A pass hands out at most kLinesPerPass lines and queues the next one; the rest waits in the
// device, read a bounded piece at a time.
TEST(LineChannel, APassHandlesABoundedNumberOfLinesAndQueuesTheRest) {
  QBuffer device;
  device.setData(manyLines(1000));
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  LineChannel channel(&device, LineEnd::CrOrLf, kLimit);
  QList<QByteArray> lines;
  channel.setLineHandler([&](const QByteArray& line) { lines << line; });
  EXPECT_TRUE(channel.drain());
  EXPECT_EQ(lines.size(), kestrune::kLinesPerPass);
  EXPECT_LE(channel.heldBytes(), kestrune::kReadChunkBytes);
  ASSERT_TRUE(kestrune::test::waitFor([&] { return lines.size() == 1000; }));
  EXPECT_EQ(lines.last(), "line 999");
}

// A handler that runs a nested event loop: the lines that are there meanwhile are handled inside
// it, in order, only when the owner lets them; otherwise after the handler, still in order.
TEST(LineChannel, LinesDuringAHandlersNestedLoopOnlyWhenTheOwnerLetsThem) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "handled inside" : "handled after");
    QBuffer device;
    device.setData("first\nsecond\nthird\n");
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    LineChannel channel(&device, LineEnd::CrOrLf, kLimit);
    channel.setLinesDuringHandler(nested);
    QStringList order;
    channel.setLineHandler([&](const QByteArray& line) {
      order << QString::fromLatin1("begin " + line);
      if (line == "first") {
        // A pass queued now runs inside this loop, before the marker queued after it.
        bool marker = false;
        channel.scheduleDrain();
        QMetaObject::invokeMethod(
            &channel, [&] { marker = true; }, Qt::QueuedConnection);
        QEventLoop loop;
        while (!marker) loop.processEvents(QEventLoop::AllEvents);
      }
      order << QString::fromLatin1("end " + line);
    });
    channel.drain();
    const QStringList inside = {"begin first", "begin second", "end second", "begin third", "end third", "end first"};
    const QStringList after = {"begin first", "end first", "begin second", "end second", "begin third", "end third"};
    EXPECT_EQ(order, nested ? inside : after);
  }
}

// A line beyond the limit ends the channel: the owner is told, and nothing more is handed out.
TEST(LineChannel, ALineBeyondTheLimitEndsTheChannel) {
  QBuffer device;
  device.setData("ok\n" + QByteArray(100, 'x') + "\nnever\n");
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  LineChannel channel(&device, LineEnd::CrOrLf, 50);
  QList<QByteArray> lines;
  int ends = 0;
  channel.setLineHandler([&](const QByteArray& line) { lines << line; });
  channel.setEndHandler([&](LineChannel::End why) {
    EXPECT_EQ(why, LineChannel::End::LineTooLong);
    ++ends;
  });
  EXPECT_FALSE(channel.drain());
  EXPECT_EQ(lines, QList<QByteArray>{"ok"});
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(channel.attached());
  EXPECT_FALSE(channel.drain());
  EXPECT_EQ(lines.size(), 1);
}

// A trace line's text (a peer's bytes made printable, passwords masked: work on every line the
// peer sends) is built only for a line that is written: never while the debug mode leaves its
// level out, whether the peer has logged on or not.
TEST(LineChannel, ATraceBuildsItsTextOnlyWhenItsLevelIsWritten) {
  kestrune::test::DebugCapture capture;
  QBuffer device;
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  LineChannel channel(&device, LineEnd::CrOrLf, kLimit);
  const struct {
    int mode;
    bool trusted;
    int built;
  } rows[] = {{0, true, 0}, {0, false, 0}, {5, true, 0}, {5, false, 0}, {10, true, 1}, {-1, false, 1}};
  for (const auto& row : rows) {
    kestrune::setDebugMode(row.mode);
    channel.setTrusted(row.trusted);
    int built = 0;
    channel.trace(10, [&] {
      ++built;
      return QStringLiteral("a peer's line");
    });
    EXPECT_EQ(built, row.built) << "mode " << row.mode << (row.trusted ? ", logged on" : ", a stranger");
  }
  EXPECT_EQ(capture.text().count(QStringLiteral("a peer's line")), 2);
}
