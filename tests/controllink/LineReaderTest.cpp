// The command words that both ends of the controller link read.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "controllink/ControlWire.h"

// A lower-case command comes back in capitals, its argument loses the blanks on both sides, and a
// line without an argument gives an empty one. A leading blank is not skipped, so the command word
// is then empty.
TEST(LineReader, CommandWordAndArgument) {
  using kestrune::controllink::commandArgument;
  using kestrune::controllink::commandWord;
  EXPECT_EQ(commandWord(QStringLiteral("net_control_logon  Studio A ")), QStringLiteral("NET_CONTROL_LOGON"));
  EXPECT_EQ(commandArgument(QStringLiteral("net_control_logon  Studio A ")), QStringLiteral("Studio A"));
  EXPECT_EQ(commandWord(QStringLiteral("help")), QStringLiteral("HELP"));
  EXPECT_EQ(commandArgument(QStringLiteral("help")), QString());
  EXPECT_EQ(commandWord(QStringLiteral(" HELP")), QString());
}
