/*
 * Checks day serials, elapsed seconds and date patterns against moments with known results. A time
 * stamp is a day count from 30 December 1899 plus the seconds of that day, and most tests either
 * build one by hand or take it from a clock they have set. The fixture swaps the default locale
 * for the C locale and puts the old one back, so that month and day names do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include "common/DateTimeTools.h"
#include "platform/Clock.h"

using namespace kestrune;
namespace DT = kestrune::DateTimeTools;

namespace {

class DateTimeToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = QLocale();
    QLocale::setDefault(QLocale::c());
  }
  // The clock is released after each test, so a fixed time cannot leak into the next one.
  void TearDown() override {
    Clock::release();
    QLocale::setDefault(previous_);
  }
  QLocale previous_;
};

TEST_F(DateTimeToolsTest, TimeStampIsOleDaySerialAndSeconds) {
  EXPECT_EQ(DT::DateToDaySerial(QDate(1899, 12, 30)), 0);
  EXPECT_EQ(DT::DateToDaySerial(QDate(2000, 1, 1)), 36526);
  EXPECT_EQ(DT::DateToDaySerial(QDate(1899, 12, 29)), -1);
  const QDateTime moment(QDate(2012, 3, 5), QTime(14, 7, 30, 500));
  const TimeStamp s = DT::DateToTimeStamp(moment);
  // 4447 days after 1 January 2000, which is 36526. The seconds are 14 * 3600 + 7 * 60 + 30.5.
  EXPECT_EQ(s.Day, 40973);
  EXPECT_FLOAT_EQ(s.Seconds, 50850.5f);
  EXPECT_EQ(DT::TimeStampToDate(s), moment);
  EXPECT_TRUE(TimeStamp{}.isZero());
}

TEST_F(DateTimeToolsTest, NowElapsedAndComparisons) {
  Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)));
  const TimeStamp before = DT::GetTimeStamp(false);
  // The clock goes from 23:59:59 to 00:00:01.5, so the seconds drop from 86399 to 1.5. The
  // difference is 2.5 only if the day count is included.
  Clock::advance(2500);  // crosses midnight
  EXPECT_NEAR(DT::SecondsSince(before), 2.5, 0.01);
  const TimeStamp after = DT::GetTimeStamp(false);
  EXPECT_EQ(after.Day, before.Day + 1);
  EXPECT_NEAR(DT::SecondsBetween(before, after), 2.5, 0.01);
  EXPECT_NEAR(DT::SecondsBetween(after, before), -2.5, 0.01);
  EXPECT_TRUE(DT::TimeStampsEqual(before, before));
  EXPECT_FALSE(DT::TimeStampsEqual(before, after));
  EXPECT_GT(DT::SecondsSince(TimeStamp{}), 1e9);  // never: due at once
}

TEST_F(DateTimeToolsTest, TextForms) {
  TimeStamp s;
  s.Day = 36526;
  // 45296 seconds are 12:34:56; the remaining 0.9 is cut off, not rounded up.
  s.Seconds = 45296.9f;
  EXPECT_EQ(DT::FormatTimeStamp(s, 2), QStringLiteral("2000-01-01 12:34:56"));
  EXPECT_EQ(DT::FormatTimeStamp(s, 1), QStringLiteral("2000-01-01"));
  EXPECT_EQ(DT::FormatSecondsOfDay(3723, 2), QStringLiteral("01:02:03"));
  EXPECT_EQ(DT::FormatSecondsOfDay(3723, 1), QStringLiteral("01:02"));
}

TEST_F(DateTimeToolsTest, FormatNotation) {
  const QDateTime m(QDate(2012, 3, 5), QTime(14, 7, 9));  // a Monday
  const QDateTime morning(QDate(2012, 3, 5), QTime(9, 5, 0));
  const QDateTime midnight(QDate(2012, 3, 5), QTime(0, 30, 0));
  // In the "w ww q y" row Monday is 2 because weeks start on Sunday, and 5 March is day 65 of a
  // leap year. Week 1 is the one holding 1 January, so 31 December 2012 falls in week 53.
  const struct {
    QDateTime moment;
    const char* pattern;
    const char* text;
  } cases[] = {
      {m, "DDDD,DD MMM YYYY HH:NN", "Monday,05 Mar 2012 14:07"},
      {m, "Hh", "14"},
      {morning, "Hh", "09"},
      {morning, "h AMPM", "9 AM"},
      {m, "h AMPM", "2 PM"},
      {midnight, "h AMPM", "12 AM"},
      {m, "hh:mm:ss", "14:07:09"},  // m after an hour: minutes
      {m, "d/m/yyyy", "5/3/2012"},  // m elsewhere: month
      {m, "mm ss", "07 09"},        // before seconds: minutes
      {m, "mmmm d, yy", "March 5, 12"},
      {m, "ddd w ww q y", "Mon 2 10 1 65"},
      {m, "h:nn am/pm", "2:07 pm"},
      {m, "h:nn A/P", "2:07 P"},
      {m, "\"Day\" d \\d", "Day 5 d"},
      {m, "[x] %", "[x] %"},
      {QDateTime(QDate(2012, 1, 1), QTime(0, 0)), "ww", "1"},
      {QDateTime(QDate(2012, 12, 31), QTime(0, 0)), "ww", "53"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DT::Format(c.moment, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text)) << c.pattern;
}

TEST_F(DateTimeToolsTest, GeneralDateGivesTheDateAloneAtMidnight) {
  const QDateTime midnight(QDate(2012, 3, 5), QTime(0, 0));
  const QDateTime later(QDate(2012, 3, 5), QTime(14, 7, 9));
  const QString dateOnly = DT::Format(midnight, QStringLiteral("General Date"));
  // An empty pattern means the same as "General Date", whose name is matched without regard to
  // case.
  EXPECT_EQ(DT::Format(midnight, QString()), dateOnly);
  EXPECT_FALSE(dateOnly.contains(QLatin1Char(':')));
  const QString full = DT::Format(later, QStringLiteral("general date"));
  EXPECT_TRUE(full.startsWith(dateOnly + QLatin1Char(' '))) << full.toStdString();
  EXPECT_TRUE(full.endsWith(QStringLiteral("14:07:09"))) << full.toStdString();
}

TEST_F(DateTimeToolsTest, UtcIsIndependentOfTheLocalZone) {
  const QDateTime utc(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc());
  // The clock is set in local time, so noon UTC (43200 seconds) comes back only if the zone offset
  // is taken out again.
  Clock::setFixed(utc.toLocalTime());
  EXPECT_EQ(DT::UTCNow(), utc);
  const TimeStamp s = DT::GetTimeStamp(true);
  EXPECT_FLOAT_EQ(s.Seconds, 43200.0f);
}

}  // namespace
