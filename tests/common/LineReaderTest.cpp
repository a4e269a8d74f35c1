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

// A line beyond the limit ends the channel: the owner is told, and nothing more is handed out;
// the answers to the lines before it still go out.
TEST(LineChannel, ALineBeyondTheLimitEndsTheChannel) {
  QBuffer device;
  device.setData("ok\n" + QByteArray(100, 'x') + "\nnever\n");
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  LineChannel channel(&device, LineEnd::CrOrLf, 50);
  QList<QByteArray> lines, writes;
  int ends = 0;
  channel.setWriter([&](const QByteArray& bytes) { writes << bytes; });
  channel.setLineHandler([&](const QByteArray& line) {
    lines << line;
    channel.send("answer " + line);
  });
  channel.setEndHandler([&](LineChannel::End why) {
    EXPECT_EQ(why, LineChannel::End::LineTooLong);
    EXPECT_EQ(writes, QList<QByteArray>{"answer ok"}) << "before the end";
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

namespace {

// A channel on `lines` lines in a buffer, each line answered "answer <line>\n"; records each
// write and how many writes had been made when each handler returned.
struct AnsweringChannel {
  QBuffer device;
  LineChannel channel;
  QList<QByteArray> writes;
  QList<int> writesAfterHandler;
  explicit AnsweringChannel(int lines) : channel(&device, LineEnd::CrOrLf, kLimit) {
    device.setData(manyLines(lines));
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    channel.setWriter([this](const QByteArray& bytes) { writes << bytes; });
    channel.setLineHandler([this](const QByteArray& line) {
      channel.send("answer " + line + "\n");
      writesAfterHandler << int(writes.size());
    });
  }
  QByteArray written() const {
    QByteArray all;
    for (const QByteArray& w : writes) all += w;
    return all;
  }
};

QByteArray answersTo(int lines) {
  QByteArray bytes;
  for (int i = 0; i < lines; ++i) bytes += "answer line " + QByteArray::number(i) + "\n";
  return bytes;
}

}  // namespace

// The answers to a peer that is not trusted, sent while more of its bytes wait, go out in one
// write at the end of each pass; a lone request's answer, and every answer to a trusted peer, at
// once from inside the handler.
TEST(LineChannel, AStrangersAnswersGoOutOneWriteAPassATrustedPeersAtOnce) {
  constexpr int kPass = kestrune::kLinesPerPass;
  const struct {
    const char* name;
    bool trusted;
    int lines;
    int writes;
    int afterFirstPass;
  } rows[] = {
      {"a stranger's lines, in three passes", false, 2 * kPass + 8, 3, 1},
      {"a stranger's lone line", false, 1, 1, 1},
      {"a trusted peer's lines", true, 2 * kPass + 8, 2 * kPass + 8, kPass},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnsweringChannel c(row.lines);
    c.channel.setTrusted(row.trusted);
    c.channel.drain();
    EXPECT_EQ(c.writes.size(), row.afterFirstPass) << "a pass's answers are out when it ends";
    ASSERT_TRUE(kestrune::test::waitFor([&] { return c.writesAfterHandler.size() == row.lines; }));
    EXPECT_EQ(c.writes.size(), row.writes);
    EXPECT_EQ(c.written(), answersTo(row.lines)) << "every answer, in order";
    // The last line's answer left inside its handler: nothing more of the peer's waited.
    EXPECT_EQ(c.writesAfterHandler.last(), row.writes);
  }
}

// Answers a pass holds back never wait for a handler's nested loop to end, nor are they lost when
// the owner closes the connection from a handler.
TEST(LineChannel, HeldAnswersGoOutDuringANestedLoopAndWhenTheOwnerCloses) {
  {
    SCOPED_TRACE("a nested loop");
    AnsweringChannel c(3);
    bool inLoop = false;
    c.channel.setLineHandler([&](const QByteArray& line) {
      c.channel.send("answer " + line + "\n");
      if (line != "line 0") return;
      inLoop = true;
      EXPECT_TRUE(kestrune::test::waitFor([&] { return !c.writes.isEmpty(); })) << "held through the nested loop";
      inLoop = false;
    });
    c.channel.setWriter([&](const QByteArray& bytes) {
      EXPECT_TRUE(inLoop || !c.writes.isEmpty()) << "the first answer goes out from inside the loop";
      c.writes << bytes;
    });
    c.channel.drain();
    ASSERT_TRUE(kestrune::test::waitFor([&] { return c.written() == answersTo(3); }));
  }
  {
    SCOPED_TRACE("the owner closes");
    AnsweringChannel c(3);
    c.channel.setLineHandler([&](const QByteArray& line) {
      c.channel.send("answer " + line + "\n");
      c.channel.detach();
    });
    c.channel.drain();
    EXPECT_EQ(c.written(), answersTo(1));
  }
}

// readyRead hands the lines out at once when no pass runs or waits and the owner takes no lines
// inside a handler's nested loop; otherwise it queues a pass. Either way a pass never runs inside
// another, never hands out more than kLinesPerPass lines, and the rest is queued.
TEST(LineChannel, ReadyReadHandlesLinesAtOnceOnlyWhenNoPassRunsOrWaits) {
  constexpr int kPass = kestrune::kLinesPerPass;
  {
    SCOPED_TRACE("at once");
    AnsweringChannel c(3);
    emit c.device.readyRead();
    EXPECT_EQ(c.writesAfterHandler.size(), 3);
  }
  {
    SCOPED_TRACE("an owner that takes lines inside nested loops: queued");
    AnsweringChannel c(3);
    c.channel.setLinesDuringHandler(true);
    emit c.device.readyRead();
    EXPECT_EQ(c.writesAfterHandler.size(), 0);
    EXPECT_TRUE(kestrune::test::waitFor([&] { return c.writesAfterHandler.size() == 3; }));
  }
  {
    SCOPED_TRACE("a pass waits: the lines keep their turn");
    LineChannel::resetPeaks();
    AnsweringChannel c(2 * kPass + 8);
    emit c.device.readyRead();
    EXPECT_EQ(c.writesAfterHandler.size(), kPass);
    emit c.device.readyRead();
    EXPECT_EQ(c.writesAfterHandler.size(), kPass);
    EXPECT_TRUE(kestrune::test::waitFor([&] { return c.writesAfterHandler.size() == 2 * kPass + 8; }));
    EXPECT_LE(LineChannel::peaks().linesPerPass, kPass);
  }
  {
    SCOPED_TRACE("from inside a handler: no pass inside the pass");
    AnsweringChannel c(3);
    QStringList order;
    c.channel.setLineHandler([&](const QByteArray& line) {
      order << QString::fromLatin1("begin " + line);
      if (line == "line 0") emit c.device.readyRead();
      order << QString::fromLatin1("end " + line);
    });
    emit c.device.readyRead();
    EXPECT_EQ(order,
              QStringList({"begin line 0", "end line 0", "begin line 1", "end line 1", "begin line 2", "end line 2"}));
  }
}
