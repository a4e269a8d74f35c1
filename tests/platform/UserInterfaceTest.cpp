// The user-interface seam where no program has installed its windows (a program or library that
// shows none): nothing is shown and nobody is waited for; the message goes to the warnings.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/UserInterface.h"

using namespace kestrune;

namespace {

QStringList* g_warnings = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg && g_warnings) g_warnings->append(text);
}

TEST(UserInterface, WithNothingInstalledABoxIsAWarningAnsweredAsIfClosed) {
  std::unique_ptr<UserInterface> previous = UserInterface::install(nullptr);
  QStringList warnings;
  g_warnings = &warnings;
  const QtMessageHandler before = qInstallMessageHandler(keepWarning);
  const struct {
    int style;
    int answer;
  } cases[] = {
      {mb::OkOnly | mb::Exclamation, mb::Ok}, {mb::YesNoCancel, mb::Cancel}, {mb::YesNo | mb::DefaultButton2, mb::No}};
  for (const auto& c : cases)
    EXPECT_EQ(messageBox(QStringLiteral("The folder could not be made"), c.style, QStringLiteral("Caption")), c.answer)
        << c.style;
  EXPECT_TRUE(UserInterface::current().input(InputRequest{}).cancelled);
  EXPECT_EQ(UserInterface::current().chooseFile(FileRequest{}), QString());
  qInstallMessageHandler(before);
  g_warnings = nullptr;
  UserInterface::install(std::move(previous));
  ASSERT_EQ(warnings.size(), 3);
  EXPECT_EQ(warnings[0], QStringLiteral("Caption: The folder could not be made"));
}

}  // namespace
