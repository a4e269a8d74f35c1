/*
 * Checks the texts that GetSpecialElementByName gives for service values, hours and date patterns.
 * Service values come from fields set on the object, while the time elements are read under a
 * fixed clock, so the expected texts are constant. The GMT elements are also tested in a zone with
 * an offset of 5:45, which needs the process-wide TZ variable to be changed and put back.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <ctime>

#include "platform/Clock.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

using FixedClock = test::ScopedFixedClock;

QDateTime local(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

TEST(SpecialElements, ServiceValuesByNameWithoutRegardToCase) {
  cKIVService s;
  s.PresenterFullName = QStringLiteral("Jo Bloggs");
  s.PresenterLoginName = QStringLiteral("jbloggs");
  s.ShowTitle = QStringLiteral("Drive");
  s.ServiceName = QStringLiteral("Kestrune FM");
  for (const char* n : {"presenterfullname", "PresenterFullName", "PRESENTERFULLNAME"})
    EXPECT_EQ(s.GetSpecialElementByName(QString::fromLatin1(n), true), QStringLiteral("Jo Bloggs"));
  // PRESENTERREFERENCE is a second name for the login name, not for the full name.
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("PRESENTERREFERENCE")), QStringLiteral("jbloggs"));
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("PresenterLoginName")), QStringLiteral("jbloggs"));
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("ShowTitle")), QStringLiteral("Drive"));
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("SERVICENAME")), QStringLiteral("Kestrune FM"));
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("LASTUPDATENUMBER")), QStringLiteral("0"));
  // An unknown name comes back inside the text with its letter case unchanged.
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("Today")), QStringLiteral("Unknown tag Today"));
}

TEST(SpecialElements, HoursFollowTheClock) {
  cKIVService s;
  struct Case {
    int h, m;
    // Midnight is 12 on the twelve-hour clock, which has no leading zero, and the hour after 23
    // wraps to 00.
    const char *h24, *h12, *next24;
  } cases[] = {
      {9, 5, "09", "9", "10"}, {21, 5, "21", "9", "22"}, {0, 30, "00", "12", "01"}, {23, 30, "23", "11", "00"}};
  for (const auto& c : cases) {
    FixedClock clock(local(2012, 3, 5, c.h, c.m));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NOWHOUR")), QString::fromLatin1(c.h24));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NowHour24")), QString::fromLatin1(c.h24));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NOWHOUR12")), QString::fromLatin1(c.h12));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NEXTHOUR24")), QString::fromLatin1(c.next24));
  }
}

TEST(SpecialElements, PatternsOfTheMoment) {
  cKIVService s;
  FixedClock clock(local(2012, 3, 5, 23, 30));
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NOW_HH:NN")), QStringLiteral("23:30"));
  // NEXT_ patterns format the time one hour ahead: 23:30 on the 5th becomes 00:30 on the 6th.
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NEXT_DD")), QStringLiteral("06"));
  // The expected text is worked out from the same clock, so the check holds in whatever zone the
  // machine runs.
  const QDateTime utc = Clock::now().toUTC();
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMT_HH:NN")), utc.toString(QStringLiteral("HH:mm")));
  // An empty pattern gives the general date form.
  EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NOW")),
            s.GetSpecialElementByName(QStringLiteral("CURRENTDATETIME")));
  // Without this check, two empty results would pass the comparison above.
  EXPECT_FALSE(s.GetSpecialElementByName(QStringLiteral("NOW")).isEmpty());
  EXPECT_TRUE(
      s.GetSpecialElementByName(QStringLiteral("CURRENTDATETIMEXML")).startsWith(QStringLiteral("2012-03-05T23:30")));
}

TEST(SpecialElements, GmtFollowsUtcUnderAnotherTimeZone) {
  // Kathmandu is 5:45 ahead of UTC all year: hours, minutes and the date all move.
  const QByteArray previous = qgetenv("TZ");
  qputenv("TZ", "Asia/Kathmandu");
  // The C library takes over a changed TZ here; the local times of the table are built only
  // afterwards, so they belong to Kathmandu.
  tzset();
  cKIVService s;
  struct Case {
    QDateTime local;
    const char *gmt, *gmtHour, *gmtHour12, *gmtDay, *now;
  } cases[] = {
      {local(2012, 3, 5, 23, 30), "17:45", "17", "5", "05", "23:30"},
      {local(2012, 3, 6, 3, 0), "21:15", "21", "9", "05", "03:00"},
      {local(2012, 3, 6, 5, 50), "00:05", "00", "12", "06", "05:50"},
  };
  // 03:00 on the 6th minus 5:45 is 21:15 on the 5th, so GMT_DD must go back a day, while 05:50
  // gives 00:05 and stays on the 6th. The checks are EXPECT, not ASSERT, so a failure still
  // reaches the lines that restore TZ.
  for (const Case& c : cases) {
    FixedClock clock(c.local);
    SCOPED_TRACE(c.now);
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMT_HH:NN")), QString::fromLatin1(c.gmt));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMTHOUR")), QString::fromLatin1(c.gmtHour));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMTHOUR24")), QString::fromLatin1(c.gmtHour));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMTHOUR12")), QString::fromLatin1(c.gmtHour12));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("GMT_DD")), QString::fromLatin1(c.gmtDay));
    EXPECT_EQ(s.GetSpecialElementByName(QStringLiteral("NOW_HH:NN")), QString::fromLatin1(c.now));
  }
  // qgetenv gives an empty array for an unset variable as well, so both cases end with TZ unset.
  if (previous.isEmpty())
    qunsetenv("TZ");
  else
    qputenv("TZ", previous);
  tzset();
}

}  // namespace
