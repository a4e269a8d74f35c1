/*
 * Builds Windows command lines from argument lists and checks what is read back from them.
 * Presence and the number of players are looked up in the stored form, which is upper-cased and
 * starts with a blank. The profile is read from the unconverted line, since upper-casing would
 * lose the case the user typed.
 */
#include <gtest/gtest.h>

#include "platform/CommandLine.h"
#include "shell/StartupSwitches.h"

namespace kestrune::startupswitches {
namespace {

TEST(StartupSwitches, SwitchesAreFoundInAnyCaseAnywhereInTheStoredLine) {
  const QString stored =
      storedCommandLine(windowsCommandLine({QStringLiteral("/minimised"), QStringLiteral("/Silent")}));
  EXPECT_EQ(stored, QStringLiteral(" /MINIMISED /SILENT"));
  EXPECT_TRUE(present(stored, QStringLiteral("/MINIMISED")));
  EXPECT_TRUE(present(stored, QStringLiteral("/SILENT")));
  EXPECT_FALSE(present(stored, QStringLiteral("/MINIMIZED")));
}

TEST(StartupSwitches, ProfileValueIsTakenAsTyped) {
  struct Case {
    QStringList arguments;
    QString profile;
  };
  // Two arguments, /profile=Studio and 2, give Studio, while one argument with a blank in it gives
  // Studio 2.
  const std::vector<Case> cases{
      {{QStringLiteral("/profile=Studio"), QStringLiteral("2")}, QStringLiteral("Studio")},
      {{QStringLiteral("/Profile=Studio 2")}, QStringLiteral("Studio 2")},
      {{QStringLiteral("/DEBUG"), QStringLiteral("/PROFILE=MixedCase")}, QStringLiteral("MixedCase")},
      {{QStringLiteral("/XProfile=Studio")}, QString()},
      {{QStringLiteral("/Profile=")}, QString()},
      {{QStringLiteral("/DEBUG")}, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profileValue(windowsCommandLine(c.arguments)), c.profile) << c.arguments.join(' ').toStdString();
  }
}

TEST(StartupSwitches, PlayersOutsideTheRangeOfPlayersAreIgnored) {
  struct Case {
    const char* argument;
    int players;
  };
  // 32767 is taken but 32768 gives 0 instead of being cut down to fit. Halves go to the even
  // neighbour: 2.5 gives 2, 3.5 gives 4.
  const std::vector<Case> cases{
      {"/PLAYERS=7", 7},   {"/players=32767", 32767}, {"/PLAYERS=32768", 0}, {"/PLAYERS=40000", 0},
      {"/PLAYERS=0", 0},   {"/PLAYERS=-3", 0},        {"/PLAYERS=abc", 0},   {"/PLAYERS=", 0},
      {"/PLAYERS=2.5", 2}, {"/PLAYERS=3.5", 4},       {"/PLAYERS=5x", 5},    {"/XPLAYERS=5", 0},
  };
  for (const Case& c : cases) {
    const QString stored = storedCommandLine(windowsCommandLine({QString::fromLatin1(c.argument)}));
    EXPECT_EQ(playersValue(stored), c.players) << c.argument;
  }
}

}  // namespace
}  // namespace kestrune::startupswitches
