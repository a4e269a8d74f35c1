#pragma once
// The choice of the text that a DAB or IP/serial output sends: its rendered template or one of its
// alternate strings, some of which may come from schedule files.
//
// AlternateStrings is a "|"-separated list. An entry whose first five characters are "FILE:" (any
// case) names a schedule file (the rest of the entry, unchanged; a name without a folder lies in
// the program folder); any other entry is a template. A schedule file's lines (CR LF, LF or CR)
// read "days|hours|text": the line applies on a day whose abbreviated name's first two letters
// (Mo, Tu, ... in English) occur in the days field, without regard to case, and in the hour the
// hours field gives ("7" or "7-9", local clock, both ends included). Lines with fewer than three
// fields are skipped; a text cannot hold "|".
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestrune {

class cKIVService;

// Gathers the candidates that apply now (the main text when not empty; the alternate strings and
// schedule texts that render to something, unless `AlternateStringsWhenEmpty` is set and the main
// text is not empty) and returns one of them, each equally likely; nothing when there is none.
// Alternates are rendered against `service` with `ownTemplate` as their simple-text template and
// plain values; picture files they name are added to `extraFiles`. Schedule files are read and
// the clock asked afresh on every call.
std::optional<QString> ChooseCandidateText(const QString& mainText, const QString& AlternateStrings,
                                           bool AlternateStringsWhenEmpty, const QString& ownTemplate,
                                           cKIVService& service, QStringList& extraFiles);

// How a length limit counts: whole characters (code points; a surrogate pair is one), or the
// bytes that the text takes in the program's code page (a DAB label holds bytes, and under code
// page 65001 a character may take up to four).
enum class LengthUnit { Characters, CodePageBytes };

// `text` cut so that it and the appended characters (`AppendCharsFormat` with its "{hh}" escapes
// decoded) take no more than `MaxNumberChars` together (<= 0: no limit), followed by those
// characters. The appended characters themselves are never cut, and the text is cut only between
// whole characters.
QString LimitAndAppend(const QString& text, qint32 MaxNumberChars, const QString& AppendCharsFormat,
                       LengthUnit unit = LengthUnit::Characters);

namespace alternatestrings {

// The schedule-file entries' file names, as ChooseCandidateText reads them.
QString ScheduleFilePath(const QString& fileName);

// True when a schedule line's day field applies on `dayOfWeek` (1 Monday .. 7 Sunday), and when
// its hour field applies in `hour` (0..23).
bool DayApplies(const QString& dayField, int dayOfWeek);
bool HourApplies(const QString& hourField, int hour);

// The source of the random choice: a number r with 0 <= r < 1. Tests install their own for the
// lifetime of the object; the program's own draws from a generator seeded by the system.
using RandomSource = std::function<double()>;
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(RandomSource source);
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  RandomSource previous_;
};

}  // namespace alternatestrings
}  // namespace kestrune
