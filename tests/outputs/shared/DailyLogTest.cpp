// The outputs' daily logs: one file per day in the output's folder, which is made when it is
// missing, also when it went away while the program ran.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "outputs/shared/DailyLog.h"
#include "platform/Clock.h"

namespace kestrune {
namespace {

TEST(DailyLog, TheFolderIsMadeWheneverItIsMissing) {
  QTemporaryDir root;
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(12, 0, 1)));
  const QString folder = root.path() + QStringLiteral("/KIVMessages/DAB-127.0.0.1_10000_Radio");
  const QString file = dailylog::LogFileOfToday(folder);
  auto content = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_TRUE(dailylog::AppendToToday(folder, QStringLiteral("First")));
  EXPECT_TRUE(dailylog::AppendToToday(folder, QStringLiteral("Second")));
  EXPECT_EQ(content(), "12:00:01 First\r\n12:00:01 Second\r\n");
  ASSERT_TRUE(QDir(root.path() + QStringLiteral("/KIVMessages")).removeRecursively());
  EXPECT_TRUE(dailylog::AppendToToday(folder, QStringLiteral("Third")));
  EXPECT_EQ(content(), "12:00:01 Third\r\n");
  // A file where the folder should be: nothing can be written.
  QDir(folder).removeRecursively();
  QFile(folder).open(QIODevice::WriteOnly);
  EXPECT_FALSE(dailylog::AppendToToday(folder, QStringLiteral("Fourth")));
  Clock::release();
}

}  // namespace
}  // namespace kestrune
