// The line splitting that both ends of the controller link share.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "controllink/ControlWire.h"

using kestrune::controllink::kMaxLineBytes;
using kestrune::controllink::LineReader;

namespace {

struct SplitCase {
  const char* name;
  QList<QByteArray> reads;
  QList<QByteArray> lines;
};

// Feeds the reads one by one and collects every line handed out; "!" marks a TooLong result.
QList<QByteArray> feed(const QList<QByteArray>& reads) {
  LineReader reader;
  QList<QByteArray> out;
  for (const QByteArray& read : reads) {
    reader.append(read);
    QByteArray line;
    for (;;) {
      const auto result = reader.next(line);
      if (result == LineReader::Result::NeedMore) break;
      if (result == LineReader::Result::TooLong) return out << "!";
      out << line;
    }
  }
  return out;
}

}  // namespace

TEST(LineReader, SplitsAtEachLineEndAcrossReads) {
  const QByteArray big(kMaxLineBytes, 'x');
  const SplitCase cases[] = {
      {"CR LF", {"A\r\n"}, {"A"}},
      {"LF, CR and CR LF mixed", {"A\nB\rC\r\nD\n"}, {"A", "B", "C", "D"}},
      {"CR LF cut between reads", {"A\r", "\nB\r\n"}, {"A", "B"}},
      {"a line in three reads", {"par", "tial", " line\n"}, {"partial line"}},
      {"empty lines dropped", {"\r\n\r\n\n\rA\n\n", "\r"}, {"A"}},
      {"no end yet", {"waiting"}, {}},
      {"one byte at a time", {"S", "E", "T", "\r", "\n", "X", "\n"}, {"SET", "X"}},
      {"blanks kept", {"  A B  \r\n"}, {"  A B  "}},
      {"NUL dropped, a line of NULs is empty", {QByteArray("\0A\0B\0\r\n\0\0\nC\n", 12)}, {"AB", "C"}},
      {"longest line allowed", {big.left(1000), big.mid(1000), "\r\nok\r\n"}, {big, "ok"}},
      {"one byte too long, ended", {"ok\n" + big + "y\n"}, {"ok", "!"}},
      {"one byte too long, not ended yet", {big, "y"}, {"!"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(feed(c.reads), c.lines) << c.name;
}

TEST(LineReader, CommandWordAndArgument) {
  using kestrune::controllink::commandArgument;
  using kestrune::controllink::commandWord;
  EXPECT_EQ(commandWord(QStringLiteral("net_control_logon  Studio A ")), QStringLiteral("NET_CONTROL_LOGON"));
  EXPECT_EQ(commandArgument(QStringLiteral("net_control_logon  Studio A ")), QStringLiteral("Studio A"));
  EXPECT_EQ(commandWord(QStringLiteral("help")), QStringLiteral("HELP"));
  EXPECT_EQ(commandArgument(QStringLiteral("help")), QString());
  EXPECT_EQ(commandWord(QStringLiteral(" HELP")), QString());
}
