/*
 * Picks the text that an output sends and cuts texts to a length limit. ChooseCandidateText
 * gathers the main text and the alternates, expanding schedule entries through the day and hour
 * tests, and draws one of them. LimitAndAppend is a separate step that works on whatever text it
 * is given. The draw goes through one source shared by the whole process, which a
 * ScopedRandomSource replaces while it lives.
 */
#include "outputs/shared/AlternateStrings.h"

#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

namespace alternatestrings {

namespace {

// ChooseCandidateText cuts this prefix off by its length, written there as 5; the two must change
// together.
const QString kFilePrefix = QStringLiteral("FILE:");

// A local static is built on first use, so it is ready even for callers that run during static
// initialisation. While it is empty, drawRandom uses Qt's global generator.
RandomSource& randomSource() {
  static RandomSource source;
  return source;
}

double drawRandom() {
  if (const RandomSource& source = randomSource()) return source();
  return QRandomGenerator::global()->generateDouble();
}

bool isScheduleEntry(const QString& entry) { return entry.startsWith(kFilePrefix, Qt::CaseInsensitive); }

// The texts of the schedule file's lines that apply at `now`, in file order.
QStringList applyingScheduleTexts(const QString& fileName, const QDateTime& now) {
  QString text = FileSystemTools::ReadTextFile(ScheduleFilePath(fileName));
  if (text.isEmpty()) return {};
  // Pairs go first so that each counts as one line end; afterwards only LF is left to split on.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList texts;
  const int dayOfWeek = now.date().dayOfWeek();
  const int hour = now.time().hour();
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    const QStringList fields = line.split(QLatin1Char('|'));
    // Fields after the third are ignored: "Mo|7|a|b" gives the text "a".
    if (fields.size() < 3) continue;
    if (!DayApplies(fields[0], dayOfWeek) || !HourApplies(fields[1], hour)) continue;
    texts.append(fields[2].trimmed());
  }
  return texts;
}

}  // namespace

QString ScheduleFilePath(const QString& fileName) {
  // A bare name lies beside the program; anything with a folder is taken as it stands.
  if (!fileName.contains(QLatin1Char('\\')) && !fileName.contains(QLatin1Char('/')))
    return joinPath(ProgramIdentity::current().programFolder(), fileName);
  return nativePath(fileName);
}

bool DayApplies(const QString& dayField, int dayOfWeek) {
  // The name comes from the default locale, so the file must use that language's days. The field
  // is searched, not parsed: "MoTuWe" covers three days, but "Mo-Fr" only Monday and Friday. An
  // empty abbreviation has to be refused, because every field contains the empty string.
  const QString abbreviation = QLocale().dayName(dayOfWeek, QLocale::ShortFormat).left(2);
  return !abbreviation.isEmpty() && dayField.contains(abbreviation, Qt::CaseInsensitive);
}

bool HourApplies(const QString& hourField, int hour) {
  const qsizetype dash = hourField.indexOf(QLatin1Char('-'));
  if (dash < 0) return hour == GeneralTools::Val(hourField);
  // A range does not run past midnight: no hour fits "22-2", so such a night takes two lines,
  // "22-23" and "0-2".
  return hour >= GeneralTools::Val(hourField.left(dash)) && hour <= GeneralTools::Val(hourField.mid(dash + 1));
}

// Keeps the source it displaces and puts it back at the end, so nested objects must end in reverse
// order, as scopes do.
ScopedRandomSource::ScopedRandomSource(RandomSource source) : previous_(std::move(randomSource())) {
  randomSource() = std::move(source);
}

ScopedRandomSource::~ScopedRandomSource() { randomSource() = std::move(previous_); }

}  // namespace alternatestrings

std::optional<QString> ChooseCandidateText(const QString& mainText, const QString& AlternateStrings,
                                           bool AlternateStringsWhenEmpty, const QString& ownTemplate,
                                           cKIVService& service, QStringList& extraFiles) {
  QStringList candidates;
  if (!mainText.isEmpty()) candidates.append(mainText);
  const bool useAlternates = mainText.isEmpty() || !AlternateStringsWhenEmpty;
  if (useAlternates && !AlternateStrings.isEmpty()) {
    auto addRendered = [&](const QString& templateText) {
      // Templates that render to nothing are left out, so they neither win the draw nor lower the
      // chances of the others.
      const QString rendered = RenderFormatText(templateText, service, ownTemplate, extraFiles, rendermode::Plain);
      if (!rendered.isEmpty()) candidates.append(rendered);
    };
    // Asked once, so that all schedule entries of this call are judged by the same moment even
    // when the hour changes meanwhile.
    const QDateTime now = Clock::now();
    for (const QString& entry : AlternateStrings.split(QLatin1Char('|'))) {
      if (alternatestrings::isScheduleEntry(entry)) {
        for (const QString& text : alternatestrings::applyingScheduleTexts(entry.mid(5), now)) addRendered(text);
      } else {
        addRendered(entry);
      }
    }
  }
  if (candidates.isEmpty()) return std::nullopt;
  const double r = alternatestrings::drawRandom();
  const auto count = candidates.size();
  // Scales the draw to an index: with 3 candidates, 0.5 gives 1 and 0.99 gives 2. The clamp keeps
  // a source that returns 1.0 from pointing past the end.
  const qsizetype index = std::clamp<qsizetype>(static_cast<qsizetype>(r * count), 0, count - 1);
  return candidates[index];
}

namespace {

// The length of the character that starts at `at` (2 for a whole surrogate pair, else 1).
qsizetype characterAt(const QString& text, qsizetype at) {
  // Half a pair standing alone counts as one unit, so the loops that step by this length always
  // move on and stay inside the text.
  return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

qsizetype lengthOf(const QString& text, LengthUnit unit) {
  if (unit == LengthUnit::CodePageBytes) return codepage::fromUnicode(text).size();
  qsizetype count = 0;
  for (qsizetype at = 0; at < text.size(); at += characterAt(text, at)) ++count;
  return count;
}

// The longest start of `text` made of whole characters that takes no more than `room`.
QString prefixWithin(const QString& text, qsizetype room, LengthUnit unit) {
  qsizetype used = 0, end = 0;
  // Stops at the first character that does not fit, even if a later one would. With 4 bytes of
  // room under code page 65001, "aé€" costs 1, 2 and 3 bytes, so "aé" is kept.
  while (end < text.size()) {
    const qsizetype width = characterAt(text, end);
    const qsizetype cost =
        unit == LengthUnit::Characters ? 1 : codepage::fromUnicode(QString(text.constData() + end, width)).size();
    if (used + cost > room) break;
    used += cost;
    end += width;
  }
  return text.left(end);
}

}  // namespace

QString LimitAndAppend(const QString& text, qint32 MaxNumberChars, const QString& AppendCharsFormat, LengthUnit unit) {
  // Decoded before it is measured, so an escape such as "{0D}" counts as the one character it
  // stands for and not as four.
  const QString append = AppendCharsFormat.isEmpty() ? QString() : GeneralTools::DecodeEscapes(AppendCharsFormat);
  if (MaxNumberChars <= 0) return text + append;
  // A limit of 10 with "..." appended leaves room for 7 characters. When the appended part alone
  // exceeds the limit, the room is 0 and the result is that part, uncut and longer than the limit.
  const qsizetype room = std::max<qsizetype>(0, MaxNumberChars - lengthOf(append, unit));
  return prefixWithin(text, room, unit) + append;
}

}  // namespace kestrune
