#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "common/FileSystemTools.h"
#include "outputs/shared/AlternateStrings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"

using namespace kestrune;
using alternatestrings::ScopedRandomSource;

namespace {

// 2 March 2026 is a Monday; day d of that week is 2 + (d - 1) March.
QDateTime weekAt(int dayOfWeek, int hour, int minute = 30) {
  return QDateTime(QDate(2026, 3, 1 + dayOfWeek), QTime(hour, minute));
}

class AlternateStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    auto item = PlayoutItem::create();
    item->itemType = 7;
    item->itemTitle = QStringLiteral("Night Bus");
    item->artistName[0] = QStringLiteral("The Rovers");
    service.SetCurrentItem(item);
    Clock::setFixed(weekAt(1, 7));
    // Day names follow the regional settings; the cases below are written for English ones.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  }
  void TearDown() override {
    Clock::release();
    QLocale::setDefault(previousLocale);
  }

  void writeProgramFile(const QString& name, const QByteArray& bytes) {
    QFile f(joinPath(ProgramIdentity::current().programFolder(), name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  std::optional<QString> choose(const QString& main, const QString& alternates, bool whenEmpty = false,
                                const QString& own = {}) {
    return ChooseCandidateText(main, alternates, whenEmpty, own, service, files);
  }

  // Every candidate of one choice, in order: the random number swept from 0 towards 1 picks each
  // position in turn.
  QStringList candidates(const QString& main, const QString& alternates, bool whenEmpty = false,
                         const QString& own = {}) {
    QStringList seen;
    for (int k = 0; k < 128; ++k) {
      ScopedRandomSource r([k] { return k / 128.0; });
      const auto text = choose(main, alternates, whenEmpty, own);
      if (!text) return seen;
      if (seen.isEmpty() || seen.last() != *text) seen.append(*text);
    }
    return seen;
  }

  test::ScopedMachineRoot root;
  QLocale previousLocale;
  cKIVService service;
  QStringList files;
};

TEST_F(AlternateStrings, CandidatesOfMainTextAndAlternates) {
  using L = QStringList;
  // Entries that render to nothing, empty entries and both ends' "|" add no candidate.
  EXPECT_EQ(candidates("Main", "|Now <KIV_NOW_ITEMTITLE>||[(<KIV_NOW_ITEMTYPE>=Advert)ad]|Fixed|"),
            (L{"Main", "Now Night Bus", "Fixed"}));
  // Only when the main text is empty.
  EXPECT_EQ(candidates("Main", "A|B", true), (L{"Main"}));
  EXPECT_EQ(candidates("", "A|B", true), (L{"A", "B"}));
  EXPECT_EQ(candidates("", "A|B", false), (L{"A", "B"}));
  // The simple-text tag stands for the output's own template, one level deep.
  EXPECT_EQ(candidates("", "[<KIV_SIMPLETEXT>]", false, "<KIV_NOW_ARTISTNAMES>"), (L{"[The Rovers]"}));
  // Nothing at all: no candidate, and no choice is made.
  EXPECT_FALSE(choose("", "").has_value());
  EXPECT_FALSE(choose("", "|[(<KIV_NOW_ITEMTYPE>=Advert)ad]|").has_value());
}

TEST_F(AlternateStrings, EachCandidateEquallyLikely) {
  {
    ScopedRandomSource low([] { return 0.4999; });
    EXPECT_EQ(choose("Main", "Alt"), QStringLiteral("Main"));
  }
  {
    ScopedRandomSource high([] { return 0.5; });
    EXPECT_EQ(choose("Main", "Alt"), QStringLiteral("Alt"));
  }
  {
    ScopedRandomSource top([] { return 0.999999999; });
    EXPECT_EQ(choose("Main", "A|B|C|D"), QStringLiteral("D"));
  }
  // The program's own generator: three candidates, each drawn about a third of the time.
  QMap<QString, int> counts;
  for (int i = 0; i < 3000; ++i) ++counts[*choose("Main", "A|B")];
  ASSERT_EQ(counts.size(), 3);
  for (int n : counts) EXPECT_GT(n, 700) << n;
}

TEST_F(AlternateStrings, ScheduleDaysAndHours) {
  struct Case {
    const char* field;
    int day;  // 1 Monday .. 7 Sunday
    bool applies;
  } days[] = {
      {"MoTuWeThFr", 1, true}, {"MoTuWeThFr", 6, false}, {"mo", 1, true},    {"Weekend", 3, true},
      {"Weekend", 6, false},   {"Weekend", 7, false},    {"Mo-Fr", 1, true}, {"Mo-Fr", 5, true},
      {"Mo-Fr", 3, false},     {"SaSu", 7, true},        {"", 1, false},     {"Every day", 4, false},
  };
  for (const auto& c : days)
    EXPECT_EQ(alternatestrings::DayApplies(QString::fromUtf8(c.field), c.day), c.applies) << c.field << " " << c.day;

  struct HourCase {
    const char* field;
    int hour;
    bool applies;
  } hours[] = {
      {"9-17", 9, true},    {"9-17", 17, true}, {"9-17", 8, false}, {"9-17", 18, false}, {"17-9", 20, false},
      {"17-9", 3, false},   {"12", 12, true},   {"12", 13, false},  {"", 0, true},       {"", 1, false},
      {" 7 - 9 ", 8, true}, {"x-3", 0, true},   {"22-", 23, false}, {"6-7-8", 7, true},
  };
  for (const auto& c : hours)
    EXPECT_EQ(alternatestrings::HourApplies(QString::fromUtf8(c.field), c.hour), c.applies) << c.field << " " << c.hour;
}

TEST_F(AlternateStrings, ScheduleFileOverTheWeek) {
  // CR LF, LF and CR line ends mixed; blank lines, a short line and extra fields.
  writeProgramFile("schedule.txt",
                   "MoTuWeThFr|7-9|  Breakfast with <KIV_NOW_ARTISTNAMES>  \r\n"
                   "\r\n"
                   "Sa|12|Lunchtime news next\n"
                   "Sa|only two fields\r"
                   "Weekend|0-23|Midweek <KIV_SIMPLETEXT>|ignored\n"
                   "Mo|7|[(<KIV_NOW_ITEMTYPE>=Advert)Advert break]\n");
  using L = QStringList;
  const QString entry = QStringLiteral("Start|FILE:schedule.txt|End");
  struct Case {
    int day, hour;
    QStringList expected;
  } cases[] = {
      {1, 7, L{"Start", "Breakfast with The Rovers", "End"}},
      {1, 9, L{"Start", "Breakfast with The Rovers", "End"}},
      {1, 10, L{"Start", "End"}},
      {3, 8, L{"Start", "Breakfast with The Rovers", "Midweek own", "End"}},
      {6, 12, L{"Start", "Lunchtime news next", "End"}},
      {6, 13, L{"Start", "End"}},
      {7, 12, L{"Start", "End"}},
  };
  for (const auto& c : cases) {
    Clock::setFixed(weekAt(c.day, c.hour));
    EXPECT_EQ(candidates("", entry, false, "own"), c.expected) << c.day << " " << c.hour;
  }
  // The same file with LF alone reads the same.
  writeProgramFile("lf.txt", "MoTuWeThFr|7-9|Breakfast\nSa|12|Lunch\n");
  writeProgramFile("crlf.txt", "MoTuWeThFr|7-9|Breakfast\r\nSa|12|Lunch\r\n");
  Clock::setFixed(weekAt(2, 8));
  EXPECT_EQ(candidates("", "FILE:lf.txt"), candidates("", "FILE:crlf.txt"));
  EXPECT_EQ(candidates("", "FILE:lf.txt"), (L{"Breakfast"}));
}

TEST_F(AlternateStrings, ScheduleFileNames) {
  writeProgramFile("sched.txt", "MoTuWeThFr|0-23|beside the program\n");
  writeProgramFile(" spaced.txt", "MoTuWeThFr|0-23|blank after the colon\n");
  const QString folder = joinPath(root.path(), "elsewhere");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile other(joinPath(folder, "sched.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("MoTuWeThFr|0-23|in its own folder\n");
  other.close();

  using L = QStringList;
  EXPECT_EQ(candidates("", "file:sched.txt"), (L{"beside the program"}));
  EXPECT_EQ(candidates("", "FiLe: spaced.txt"), (L{"blank after the colon"}));
  EXPECT_EQ(candidates("", "FILE:" + QString(folder).replace('/', '\\') + "\\sched.txt"), (L{"in its own folder"}));
  // A missing file adds nothing; "FILE" without its colon is an ordinary template.
  EXPECT_EQ(candidates("", "FILE:missing.txt|FILE sched.txt"), (L{"FILE sched.txt"}));
  // With the main text preferred, schedule files do not count.
  EXPECT_EQ(candidates("Main", "FILE:sched.txt", true), (L{"Main"}));
}

}  // namespace

namespace {

// Each row: code page, unit, limit, appended characters, text, result.
TEST(LengthLimit, CountsCharactersOrCodePageBytesAndCutsOnlyBetweenWholeCharacters) {
  const QString cyrillic = QStringLiteral("Привет мир");   // 10 characters, 19 bytes in UTF-8
  const QString japanese = QStringLiteral("夜のバス");     // 4 characters, 12 bytes in UTF-8
  const QString emoji = QStringLiteral("ab\U0001F3B5cd");  // a surrogate pair: 4 bytes in UTF-8
  const struct {
    int codePage;
    LengthUnit unit;
    qint32 max;
    const char* append;
    QString text;
    QString expected;
  } rows[] = {
      {65001, LengthUnit::CodePageBytes, 128, "", cyrillic.repeated(20),
       cyrillic.repeated(6) + QStringLiteral("Привет ")},
      {65001, LengthUnit::CodePageBytes, 10, "", japanese, QStringLiteral("夜のバ")},  // 9 bytes: no room for a part
      {65001, LengthUnit::CodePageBytes, 11, "{0D}{0A}", japanese, QStringLiteral("夜のバ\r\n")},
      {65001, LengthUnit::CodePageBytes, 5, "", emoji, QStringLiteral("ab")},  // the pair does not fit whole
      {65001, LengthUnit::CodePageBytes, 6, "", emoji, QStringLiteral("ab\U0001F3B5")},
      {65001, LengthUnit::CodePageBytes, 3, "-----", japanese, QStringLiteral("-----")},  // appended text alone
      {65001, LengthUnit::CodePageBytes, 0, "!", japanese, japanese + QLatin1Char('!')},
      {1252, LengthUnit::CodePageBytes, 10, "{0D}{0A}", QStringLiteral("Café au lait"), QStringLiteral("Café au \r\n")},
      {1252, LengthUnit::CodePageBytes, 3, "", japanese, QStringLiteral("夜のバ")},   // "?" each: one byte
      {65001, LengthUnit::Characters, 3, "", emoji, QStringLiteral("ab\U0001F3B5")},  // a pair is one character
      {65001, LengthUnit::Characters, 10, "{0D}{0A}", QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefgh\r\n")},
  };
  const int before = codepage::current();
  for (const auto& row : rows) {
    codepage::setCurrent(row.codePage);
    const QString result = LimitAndAppend(row.text, row.max, QString::fromLatin1(row.append), row.unit);
    EXPECT_EQ(result, row.expected) << row.codePage << " " << row.max << " " << row.text.toStdString();
  }
  codepage::setCurrent(before);
}

}  // namespace
