/*
 * Turns the name of a special element into its text. Fixed names are compared first, in upper
 * case, and give a service member or the present time. Other names are sorted by their first three
 * letters into UTC, local or next-hour time, and the rest of the name then selects an hour form or
 * serves as a format pattern.
 */
#include "common/DateTimeTools.h"
#include "common/GeneralProcedures.h"
#include "platform/Clock.h"
#include "service/cKIVService.h"

namespace kestrune {

namespace {

QString hour24(const QDateTime& moment) { return moment.toString(QStringLiteral("HH")); }

// The hour of the 12-hour clock, 1 to 12, without a leading zero.
QString hour12(const QDateTime& moment) {
  // Hours 0 and 12 both leave 0 and are shown as 12; hour 15 gives 3.
  const int h = moment.time().hour() % 12;
  return QString::number(h == 0 ? 12 : h);
}

}  // namespace

QString cKIVService::GetSpecialElementByName(const QString& ElementName, bool) const {
  const QString name = ElementName.toUpper();
  if (name == QLatin1String("PRESENTERFULLNAME")) return PresenterFullName;
  if (name == QLatin1String("PRESENTERLOGINNAME") || name == QLatin1String("PRESENTERREFERENCE"))
    return PresenterLoginName;
  if (name == QLatin1String("SHOWREFERENCE")) return ShowReference;
  if (name == QLatin1String("SHOWTITLE")) return ShowTitle;
  if (name == QLatin1String("LASTSOCIALREFERENCE")) return LastSocialReference;
  if (name == QLatin1String("LASTSOCIALPOST")) return LastSocialPost;
  if (name == QLatin1String("SERVICENAME")) return ServiceName;
  if (name == QLatin1String("NOPICTUREFILENAME")) return NoPictureFileName;
  if (name == QLatin1String("CURRENTDATETIME"))
    return DateTimeTools::Format(Clock::now(), QStringLiteral("General Date"));
  if (name == QLatin1String("CURRENTDATETIMEXML")) return FormatDateTimeISO(DateTimeTools::GetTimeStamp(false));
  if (name == QLatin1String("LASTUPDATENUMBER")) return QString::number(LastUpdateOnServerIndex);

  // A view into `name`, which stays unchanged while the view is used. A name shorter than three
  // letters gives a shorter head and ends as an unknown tag.
  const QStringView head = QStringView(name).left(3);
  QDateTime moment;
  QString prefix;
  qsizetype patternStart = 0;  // 0-based index of the pattern in the name
  if (head == QLatin1String("GMT")) {
    moment = DateTimeTools::UTCNow();
    prefix = QStringLiteral("GMTHOUR");
    patternStart = 4;
  } else if (head == QLatin1String("NOW")) {
    moment = Clock::now();
    prefix = QStringLiteral("NOWHOUR");
    patternStart = 4;
  } else if (head == QLatin1String("NEX")) {
    // Adding 3600 seconds carries over midnight: at 23:30 "NEXTHOUR" gives 00 and "NEXTHOUR12"
    // gives 12.
    moment = Clock::now().addSecs(3600);
    prefix = QStringLiteral("NEXTHOUR");
    patternStart = 5;
  } else {
    return QStringLiteral("Unknown tag ") + ElementName;
  }
  // The hour names must be tested before the pattern is cut out, or "NOWHOUR" would be formatted
  // with the pattern "OUR".
  if (name == prefix || name == prefix + QLatin1String("24")) return hour24(moment);
  if (name == prefix + QLatin1String("12")) return hour12(moment);
  // Cut from the name as it was given, not from the upper-case copy, so the pattern keeps its
  // case. The start index also skips one character after "GMT", "NOW" or "NEXT".
  return DateTimeTools::Format(moment, ElementName.mid(patternStart));
}

}  // namespace kestrune
