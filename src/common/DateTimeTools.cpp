/*
 * Converts between dates and a day number plus seconds of the day, measures time spans, and
 * formats dates by named formats or letter patterns. Format tries the names first; other patterns
 * go through tokenize, which settles what the letters mean, and are then written token by token
 * with the default locale's names and separators. The current time is read from Clock::now().
 * Pause waits with or without handing control to the event pump.
 */
#include "common/DateTimeTools.h"

#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventWait.h"

namespace kestrune::DateTimeTools {

namespace {
// Day 0 of the serial numbers; 1 January 1900 is day 2 and earlier dates are negative.
const QDate kEpoch(1899, 12, 30);

QString shortDateFormat() { return QLocale().dateFormat(QLocale::ShortFormat); }
QString longDateFormat() { return QLocale().dateFormat(QLocale::LongFormat); }
QString longTimeFormat() {
  // Qt's long time form names the time zone, which the Windows long time form does not.
  QString f = QLocale().timeFormat(QLocale::LongFormat);
  // Takes the spaces before the zone letters too, so "HH:mm:ss tttt" becomes "HH:mm:ss". The trim
  // covers a zone written first.
  f.remove(QRegularExpression(QStringLiteral("\\s*t+")));
  return f.trimmed();
}
// Finds the first character that is no letter, quote or space: "dd.MM.yyyy" gives ".". Only this
// one character is used, even when the format has several different separators.
QChar separatorOf(const QString& format, QChar fallback) {
  for (QChar c : format)
    if (!c.isLetter() && c != QLatin1Char('\'') && c != QLatin1Char(' ')) return c;
  return fallback;
}

QString generalDate(const QDateTime& m) {
  const QLocale loc = QLocale();
  const QString date = loc.toString(m.date(), shortDateFormat());
  // A moment at exactly midnight is shown as a date alone.
  if (m.time() == QTime(0, 0)) return date;
  return date + QLatin1Char(' ') + loc.toString(m.time(), longTimeFormat());
}

// The pieces a pattern is cut into. Month and Month2 are provisional until the end of tokenize,
// which may turn them into Minute and Minute2.
enum class Tok {
  Literal,
  Day,
  Day2,
  DayShort,
  DayLong,
  ShortDate,
  LongDate,
  Weekday,
  Week,
  Month,
  Month2,
  MonthShort,
  MonthLong,
  Quarter,
  DayOfYear,
  Year2,
  Year4,
  Hour,
  Hour2,
  Minute,
  Minute2,
  Second,
  Second2,
  AmPmUpper,
  AmPmLower,
  APUpper,
  APLower,
  AmPmLocale,
  LongTime,
  General,
  TimeSep,
  DateSep
};
struct Token {
  Tok type;
  QString text;  // literals; the written form of AM/PM markers
};

bool startsWithNoCase(const QString& s, qsizetype at, const char* what) {
  return QStringView(s).mid(at).startsWith(QLatin1String(what), Qt::CaseInsensitive);
}

// Cuts the pattern from left to right, ignoring the case of field letters, then makes a second
// pass over "m". Characters that start no field are copied as literals.
std::vector<Token> tokenize(const QString& p) {
  std::vector<Token> out;
  qsizetype i = 0;
  const qsizetype n = p.size();
  // Counts repeats of a letter from i on; c must be lower case, since the pattern is lowered for
  // the comparison.
  auto run = [&](QChar c) {
    qsizetype k = 0;
    while (i + k < n && p[i + k].toLower() == c) ++k;
    return k;
  };
  auto literal = [&](const QString& t) {
    if (!out.empty() && out.back().type == Tok::Literal)
      out.back().text += t;
    else
      out.push_back({Tok::Literal, t});
  };
  while (i < n) {
    const QChar c = p[i];
    const QChar lc = c.toLower();
    // Quoted text is literal; without a closing quote it runs to the end of the pattern.
    if (c == QLatin1Char('"')) {
      const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
      literal(p.mid(i + 1, (end < 0 ? n : end) - i - 1));
      i = end < 0 ? n : end + 1;
    } else if (c == QLatin1Char('\\')) {
      // The character after a backslash is literal. A backslash at the very end adds nothing, and
      // i passing n just ends the loop.
      if (i + 1 < n) literal(QString(p[i + 1]));
      i += 2;
    } else if (c == QLatin1Char(':')) {
      out.push_back({Tok::TimeSep, {}});
      ++i;
    } else if (c == QLatin1Char('/')) {
      out.push_back({Tok::DateSep, {}});
      ++i;
    } else if (startsWithNoCase(p, i, "am/pm")) {
      // Only the case of the first letter decides between "PM" and "pm". Matching the whole marker
      // here also keeps its "/" from becoming a date separator and its "m" from becoming a month.
      out.push_back({c.isUpper() ? Tok::AmPmUpper : Tok::AmPmLower, p.mid(i, 5)});
      i += 5;
    } else if (startsWithNoCase(p, i, "a/p")) {
      out.push_back({c.isUpper() ? Tok::APUpper : Tok::APLower, p.mid(i, 3)});
      i += 3;
    } else if (startsWithNoCase(p, i, "ampm")) {
      out.push_back({Tok::AmPmLocale, {}});
      i += 4;
    } else if (lc == QLatin1Char('d')) {
      const qsizetype k = run(lc);
      static const Tok kinds[] = {Tok::Day, Tok::Day2, Tok::DayShort, Tok::DayLong, Tok::ShortDate, Tok::LongDate};
      // At most six letters are taken at once; seven "d" give a long date followed by a day
      // number. The other letter runs split in the same way at their own limits.
      out.push_back({kinds[std::min<qsizetype>(k, 6) - 1], {}});
      i += std::min<qsizetype>(k, 6);
    } else if (lc == QLatin1Char('w')) {
      const qsizetype k = std::min<qsizetype>(run(lc), 2);
      out.push_back({k == 1 ? Tok::Weekday : Tok::Week, {}});
      i += k;
    } else if (lc == QLatin1Char('m')) {
      const qsizetype k = std::min<qsizetype>(run(lc), 4);
      static const Tok kinds[] = {Tok::Month, Tok::Month2, Tok::MonthShort, Tok::MonthLong};
      out.push_back({kinds[k - 1], {}});
      i += k;
    } else if (lc == QLatin1Char('q')) {
      out.push_back({Tok::Quarter, {}});
      ++i;
    } else if (lc == QLatin1Char('y')) {
      const qsizetype k = run(lc);
      // "y" is the day of the year, "yy" two digits, "yyy" and "yyyy" the full year; a fifth "y"
      // starts a new token.
      if (k >= 3) {
        out.push_back({Tok::Year4, {}});
        i += std::min<qsizetype>(k, 4);
      } else {
        out.push_back({k == 2 ? Tok::Year2 : Tok::DayOfYear, {}});
        i += k;
      }
    } else if (lc == QLatin1Char('h')) {
      const qsizetype k = std::min<qsizetype>(run(lc), 2);
      out.push_back({k == 1 ? Tok::Hour : Tok::Hour2, {}});
      i += k;
    } else if (lc == QLatin1Char('n')) {
      const qsizetype k = std::min<qsizetype>(run(lc), 2);
      out.push_back({k == 1 ? Tok::Minute : Tok::Minute2, {}});
      i += k;
    } else if (lc == QLatin1Char('s')) {
      const qsizetype k = std::min<qsizetype>(run(lc), 2);
      out.push_back({k == 1 ? Tok::Second : Tok::Second2, {}});
      i += k;
    } else if (lc == QLatin1Char('t') && run(lc) >= 5) {
      out.push_back({Tok::LongTime, {}});
      i += 5;
    } else if (lc == QLatin1Char('c')) {
      out.push_back({Tok::General, {}});
      ++i;
    } else {
      literal(QString(c));
      ++i;
    }
  }
  // "m" and "mm" are minutes directly after an hour or directly before seconds.
  auto isField = [](Tok t) { return t != Tok::Literal && t != Tok::TimeSep && t != Tok::DateSep; };
  // In "hh:mm dd/mm" the first "mm" follows an hour and becomes minutes; the second follows a day
  // and stays a month.
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k].type != Tok::Month && out[k].type != Tok::Month2) continue;
    bool minute = false;
    // Only the nearest field counts, with literals and separators passed over. Earlier tokens are
    // already settled, so in "h:m m" the second "m" follows a minute and stays a month.
    for (size_t j = k; j-- > 0;) {
      if (!isField(out[j].type)) continue;
      minute = out[j].type == Tok::Hour || out[j].type == Tok::Hour2;
      break;
    }
    for (size_t j = k + 1; !minute && j < out.size(); ++j) {
      if (!isField(out[j].type)) continue;
      minute = out[j].type == Tok::Second || out[j].type == Tok::Second2;
      break;
    }
    if (minute) out[k].type = out[k].type == Tok::Month ? Tok::Minute : Tok::Minute2;
  }
  return out;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

// An invalid date gives 0, the same number as the epoch itself.
qint32 DateToDaySerial(const QDate& date) { return qint32(kEpoch.daysTo(date)); }
QDate DaySerialToDate(qint32 day) { return kEpoch.addDays(day); }

TimeStamp DateToTimeStamp(const QDateTime& moment) {
  TimeStamp s;
  s.Day = DateToDaySerial(moment.date());
  // A float has steps of 1/128 second late in the day, so milliseconds are not kept exactly:
  // 23:59:59.999 is stored as 86400.
  s.Seconds = float(moment.time().msecsSinceStartOfDay() / 1000.0);
  return s;
}

QDateTime TimeStampToDate(const TimeStamp& stamp) {
  // Rounding to whole milliseconds removes the small error of the float, so a stored 0.1 gives 100
  // ms. Seconds outside one day carry over into the neighbouring date.
  const qint64 ms = qint64(std::llround(double(stamp.Seconds) * 1000.0));
  return QDateTime(DaySerialToDate(stamp.Day), QTime(0, 0)).addMSecs(ms);
}

QDateTime UTCNow() { return Clock::now().toUTC(); }

TimeStamp GetTimeStamp(bool utc) {
  // The clock is read once, so day and seconds belong to the same moment even around midnight.
  const QDateTime now = Clock::now();
  if (!utc) return DateToTimeStamp(now);
  const QDateTime u = now.toUTC();
  return DateToTimeStamp(QDateTime(u.date(), u.time()));
}

double SecondsBetween(const TimeStamp& from, const TimeStamp& to) {
  // Positive when "to" is the later one. From day 10 at 86390 s to day 11 at 5 s is 86400 - 86385
  // = 15. The days are widened first so that their difference cannot overflow.
  return double(qint64(to.Day) - qint64(from.Day)) * 86400.0 + (double(to.Seconds) - double(from.Seconds));
}

// Compares with the clock's time without converting it to UTC, so it suits stamps from
// GetTimeStamp(false). The current seconds stay a double and are not rounded to float.
double SecondsSince(const TimeStamp& stamp) {
  const QDateTime now = Clock::now();
  const double nowSeconds = now.time().msecsSinceStartOfDay() / 1000.0;
  return double(qint64(DateToDaySerial(now.date())) - qint64(stamp.Day)) * 86400.0 +
         (nowSeconds - double(stamp.Seconds));
}

// Exact comparison with no tolerance.
bool TimeStampsEqual(const TimeStamp& a, const TimeStamp& b) { return a.Day == b.Day && a.Seconds == b.Seconds; }

QString FormatSecondsOfDay(double seconds, int style) {
  // Fractions are cut, not rounded; negative values count as 0 and whole days wrap: 90061.9
  // becomes 3661 and prints 01:01:01.
  qint64 s = qint64(std::floor(seconds));
  if (s < 0) s = 0;
  s %= 86400;
  const int h = int(s / 3600), m = int((s / 60) % 60), sec = int(s % 60);
  if (style == 1) return two(h) + QLatin1Char(':') + two(m);
  return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
}

QString FormatTimeStamp(const TimeStamp& stamp, int style) {
  const QString date = DaySerialToDate(stamp.Day).toString(QStringLiteral("yyyy-MM-dd"));
  if (style == 1) return date;
  return date + QLatin1Char(' ') + FormatSecondsOfDay(stamp.Seconds, 2);
}

QString Format(const QDateTime& moment, const QString& pattern) {
  const QLocale loc = QLocale();
  // Names are matched without regard to case or outer spaces, and before tokenize, which would
  // read the "d" in "long date" as a day. An empty pattern means the general date.
  const QString named = pattern.trimmed().toLower();
  if (named.isEmpty() || named == QLatin1String("general date")) return generalDate(moment);
  if (named == QLatin1String("long date")) return loc.toString(moment.date(), longDateFormat());
  if (named == QLatin1String("short date")) return loc.toString(moment.date(), shortDateFormat());
  if (named == QLatin1String("medium date")) return loc.toString(moment.date(), QStringLiteral("dd-MMM-yy"));
  if (named == QLatin1String("long time")) return loc.toString(moment.time(), longTimeFormat());
  if (named == QLatin1String("medium time")) return loc.toString(moment.time(), QStringLiteral("hh:mm AP"));
  if (named == QLatin1String("short time")) return moment.time().toString(QStringLiteral("HH:mm"));

  const std::vector<Token> tokens = tokenize(pattern);
  bool twelve = false;
  // The whole pattern is scanned first, because a marker after the hour must already change how
  // that hour is written.
  for (const Token& t : tokens)
    if (t.type == Tok::AmPmUpper || t.type == Tok::AmPmLower || t.type == Tok::APUpper || t.type == Tok::APLower ||
        t.type == Tok::AmPmLocale)
      twelve = true;
  const QDate d = moment.date();
  const QTime tm = moment.time();
  const bool pm = tm.hour() >= 12;
  int hour = tm.hour();
  // Hours 0 and 12 both show as 12, and 13 shows as 1. pm was taken from the 24-hour value before
  // this.
  if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
  // "/" and ":" in a pattern stand for the locale's separators, so "/" prints "." where the short
  // date is "dd.MM.yyyy".
  const QChar dateSep = separatorOf(shortDateFormat(), QLatin1Char('/'));
  const QChar timeSep = separatorOf(longTimeFormat(), QLatin1Char(':'));
  QString out;
  for (const Token& t : tokens) {
    switch (t.type) {
      case Tok::Literal:
        out += t.text;
        break;
      case Tok::Day:
        out += QString::number(d.day());
        break;
      case Tok::Day2:
        out += two(d.day());
        break;
      case Tok::DayShort:
        out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
        break;
      case Tok::DayLong:
        out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
        break;
      case Tok::ShortDate:
        out += loc.toString(d, shortDateFormat());
        break;
      case Tok::LongDate:
        out += loc.toString(d, longDateFormat());
        break;
      case Tok::Weekday:
        // Qt counts Monday as 1 to Sunday as 7; this makes Sunday 1, Monday 2 and Saturday 7.
        out += QString::number(d.dayOfWeek() % 7 + 1);
        break;
      case Tok::Week: {
        const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;  // 0 = Sunday
        // Weeks start on Sunday and week 1 is the one holding 1 January. In 2024 that was a
        // Monday, so 6 January gives (5 + 1) / 7 + 1 = 1 and 7 January gives 2.
        out += QString::number((d.dayOfYear() - 1 + jan1) / 7 + 1);
        break;
      }
      case Tok::Month:
        out += QString::number(d.month());
        break;
      case Tok::Month2:
        out += two(d.month());
        break;
      case Tok::MonthShort:
        out += loc.monthName(d.month(), QLocale::ShortFormat);
        break;
      case Tok::MonthLong:
        out += loc.monthName(d.month(), QLocale::LongFormat);
        break;
      case Tok::Quarter:
        // Integer division groups the months by three: May gives 4 / 3 + 1 = 2.
        out += QString::number((d.month() - 1) / 3 + 1);
        break;
      case Tok::DayOfYear:
        out += QString::number(d.dayOfYear());
        break;
      case Tok::Year2:
        out += two(d.year() % 100);
        break;
      case Tok::Year4:
        out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        break;
      case Tok::Hour:
        out += QString::number(hour);
        break;
      case Tok::Hour2:
        out += two(hour);
        break;
      case Tok::Minute:
        out += QString::number(tm.minute());
        break;
      case Tok::Minute2:
        out += two(tm.minute());
        break;
      case Tok::Second:
        out += QString::number(tm.second());
        break;
      case Tok::Second2:
        out += two(tm.second());
        break;
      case Tok::AmPmUpper:
        out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
        break;
      case Tok::AmPmLower:
        out += pm ? QStringLiteral("pm") : QStringLiteral("am");
        break;
      case Tok::APUpper:
        out += pm ? QStringLiteral("P") : QStringLiteral("A");
        break;
      case Tok::APLower:
        out += pm ? QStringLiteral("p") : QStringLiteral("a");
        break;
      case Tok::AmPmLocale:
        out += pm ? loc.pmText() : loc.amText();
        break;
      case Tok::LongTime:
        out += loc.toString(tm, longTimeFormat());
        break;
      case Tok::General:
        out += generalDate(moment);
        break;
      case Tok::TimeSep:
        out += timeSep;
        break;
      case Tok::DateSep:
        out += dateSep;
        break;
    }
  }
  return out;
}

void Pause(double seconds, bool noEvents) {
  // Negative times count as no wait, and the rest is rounded to milliseconds.
  const int ms = int(std::lround(std::max(0.0, seconds) * 1000.0));
  // With noEvents the calling thread sleeps and handles nothing meanwhile; otherwise pumpEvents
  // takes the same time.
  if (noEvents) {
    QThread::msleep(ms);
    return;
  }
  pumpEvents(ms);
}

}  // namespace kestrune::DateTimeTools
