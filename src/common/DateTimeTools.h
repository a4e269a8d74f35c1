#pragma once
// The date-time utility object and the 8-byte TimeStamp of the maker's libraries.
// All "now" values come from the program's clock (platform/Clock.h), so tests can set it.
#include <QDateTime>
#include <QString>

namespace kestrune {

// Day: whole-day date serial in the OLE Automation form (day 0 is 30 December 1899, so
// 1 January 2000 is 36526). Seconds: seconds since midnight (float). All zeros means "never".
struct TimeStamp {
  qint32 Day = 0;
  float Seconds = 0.0f;
  bool isZero() const { return Day == 0 && Seconds == 0.0f; }
};
static_assert(sizeof(TimeStamp) == 8);

namespace DateTimeTools {

// Now as a TimeStamp: local time, or UTC when `utc` is True.
TimeStamp GetTimeStamp(bool utc = false);
// Seconds (with fractions) from the stamp to now (local time), negative for a stamp ahead of now.
double SecondsSince(const TimeStamp& stamp);
// Seconds from `from` to `to`.
double SecondsBetween(const TimeStamp& from, const TimeStamp& to);
bool TimeStampsEqual(const TimeStamp& a, const TimeStamp& b);

TimeStamp DateToTimeStamp(const QDateTime& moment);
QDateTime TimeStampToDate(const TimeStamp& stamp);  // local date and time
qint32 DateToDaySerial(const QDate& date);
QDate DaySerialToDate(qint32 day);

QDateTime UTCNow();

// Stamp as text:
//  style 1: "yyyy-mm-dd"
//  style 2 (and any other): "yyyy-mm-dd hh:nn:ss"
QString FormatTimeStamp(const TimeStamp& stamp, int style = 2);
// Seconds since midnight as a time of day:
//  style 1: "hh:nn"
//  style 2 (and any other): "hh:nn:ss" (24-hour clock, two digits each)
QString FormatSecondsOfDay(double seconds, int style = 2);

// Formats a moment in the date-time format notation of OLE Automation (the Windows program's
// Format function), with Sunday as the first day of the week and the week of 1 January as the
// first week of the year. Names: "General Date" (short date, blank, long time; the date alone at
// midnight), "Long Date", "Medium Date", "Short Date", "Long Time", "Medium Time", "Short Time"
// (without regard to case); an empty pattern is "General Date". Otherwise the pattern, letters in
// either case:
//   c        General Date          ddddd / dddddd  short / long date    ttttt  long time
//   d dd     day 1-31 / 01-31      ddd dddd        day name short / full
//   w        weekday 1 (Sunday)-7  ww              week of the year 1-54
//   m mm     month 1-12 / 01-12 (minutes when directly after an hour, or directly before seconds,
//            literal characters between them allowed)
//   mmm mmmm month name short / full               q      quarter 1-4
//   y        day of the year       yy yyyy         year 2 / 4 digits
//   h hh     hour (12-hour clock when the pattern holds AM/PM, am/pm, A/P, a/p or AMPM)
//   n nn     minute                s ss            second
//   AM/PM am/pm A/P a/p  the half of the day in the case written; AMPM the locale's designator
//   : /      the locale's time and date separators ("/" as the short date form uses it)
//   "text"   copied as it is;      \x  the character x
// Every other character is copied. Day and month names are those of the default locale (the system's unless set).
QString Format(const QDateTime& moment, const QString& pattern);

// Returns after `seconds`; unless `noEvents` is True the message loop keeps running meanwhile.
void Pause(double seconds, bool noEvents = false);

}  // namespace DateTimeTools
}  // namespace kestrune
