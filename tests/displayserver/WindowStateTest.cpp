/*
 * Checks the passage between WindowState's fields and text values in the registry: reading takes
 * the leading number of a text and otherwise falls back to zero or false, writing stores numbers
 * and flags alike as text. Tests put values in and look at them through Registry::instance(),
 * inside a ScopedMachineRoot that keeps the cases apart.
 */
#include <gtest/gtest.h>

#include "displayserver/WindowState.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

namespace kestrune::displayserver {
namespace {

// Has to name the key WindowState itself uses, or the values set here would not be seen by read().
const QString kKey = QStringLiteral("Software\\Kestrune\\Muxgate");

TEST(WindowState, MissingValuesReadAsZero) {
  test::ScopedMachineRoot root;
  const WindowState s = WindowState::read();
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.top, 0);
  EXPECT_FALSE(s.miniMode);
  EXPECT_FALSE(s.alwaysOnTop);
}

TEST(WindowState, StoredTextsAreTakenAsNumbers) {
  struct Case {
    QString stored;
    int number;
  };
  // Leading blanks and a sign are accepted, and the number ends at the first character that does
  // not belong to it. An embedded NUL ends it too, so "7", NUL, "9" reads as 7 and not 79.
  const std::vector<Case> cases = {
      {QStringLiteral("1500"), 1500},
      {QStringLiteral("-300"), -300},
      {QStringLiteral(""), 0},
      {QStringLiteral("12abc"), 12},
      {QStringLiteral("abc"), 0},
      {QStringLiteral(" 45"), 45},
      {QString(QStringLiteral("7")) + QChar(0) + QStringLiteral("9"), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    test::ScopedMachineRoot root;
    Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.Left"), c.stored);
    // The same text serves as a flag, where any number but zero means true: "-300" turns mini mode
    // on, "abc" leaves it off.
    Registry::instance().setString(RegRoot::LocalMachine, kKey, QStringLiteral("Position.MiniMode"), c.stored);
    const WindowState s = WindowState::read();
    EXPECT_EQ(s.left, c.number);
    EXPECT_EQ(s.miniMode, c.number != 0);
  }
}

TEST(WindowState, AValueOfAnotherTypeReadsAsItsDefault) {
  test::ScopedMachineRoot root;
  // Both values differ from the defaults, so a DWORD that was converted after all would show up as
  // 900 or true.
  Registry::instance().setDword(RegRoot::LocalMachine, kKey, QStringLiteral("Position.Top"), 900);
  Registry::instance().setDword(RegRoot::LocalMachine, kKey, QStringLiteral("Position.AlwaysOnTop"), 1);
  const WindowState s = WindowState::read();
  EXPECT_EQ(s.top, 0);
  EXPECT_FALSE(s.alwaysOnTop);
}

TEST(WindowState, WritesTextValuesAndReadsThemBack) {
  test::ScopedMachineRoot root;
  WindowState s;
  s.left = 1815;
  s.top = -45;
  s.miniMode = true;
  s.alwaysOnTop = false;
  ASSERT_TRUE(s.write());
  auto& reg = Registry::instance();
  // The type is checked along with the text, since read() ignores values that are not strings.
  // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  const auto text = [&](const char* name) {
    const auto v = reg.value(RegRoot::LocalMachine, kKey, QString::fromLatin1(name));
    EXPECT_TRUE(v && v->type == RegValue::Type::String) << name;
    return v ? v->text : QString();
  };
  EXPECT_EQ(text("Position.Left"), QStringLiteral("1815"));
  EXPECT_EQ(text("Position.Top"), QStringLiteral("-45"));
  EXPECT_EQ(text("Position.MiniMode"), QStringLiteral("1"));
  EXPECT_EQ(text("Position.AlwaysOnTop"), QStringLiteral("0"));
  const WindowState back = WindowState::read();
  EXPECT_EQ(back.left, 1815);
  EXPECT_EQ(back.top, -45);
  EXPECT_TRUE(back.miniMode);
  EXPECT_FALSE(back.alwaysOnTop);
}

}  // namespace
}  // namespace kestrune::displayserver
