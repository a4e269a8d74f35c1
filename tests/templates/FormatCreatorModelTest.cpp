// The Format Creator's editing rules without its window: the bracket check, Smart-Edit tag
// selection, Backspace over a tag and the Left arrow.
#include <gtest/gtest.h>

#include "templates/FormatCreatorModel.h"

using namespace kestrune;

namespace {

// "|" in a case marks the caret; it is not part of the text.
struct Caret {
  QString text;
  int pos;
};
// Each text needs one mark: "<|a><b>" becomes "<a><b>" with the caret at 1, the number of
// characters before it.
Caret caret(const char* marked) {
  QString s = QString::fromUtf8(marked);
  const int pos = int(s.indexOf(QLatin1Char('|')));
  s.remove(pos, 1);
  return {s, pos};
}

// Gives "no selection" a text of its own, so that it cannot be mistaken for an empty selection.
QString selected(const QString& text, const std::optional<TextSelection>& sel) {
  return sel ? text.mid(sel->start, sel->length) : QStringLiteral("(none)");
}

}  // namespace

// Positions count from 1, and 0 means not found, also when the start lies past the end. A doubled
// bracket is passed over as a pair: in "[[[" the first two go together and the third is found at
// 3. A bracket may itself be two characters long, so "<<" is found at 2 in "a<<b<", but "<<<<" is
// a doubled one.
TEST(FormatCreatorModel, FindConditionBracketSkipsDoubledBrackets) {
  struct Case {
    const char* text;
    const char* bracket;
    int start;
    int expected;
  } cases[] = {
      {"", "[", 1, 0},    {"abc", "[", 1, 0},    {"a[b", "[", 1, 2},     {"a[b", "[", 3, 0},   {"[[b]", "[", 1, 0},
      {"[[[", "[", 1, 3}, {"a[[", "[", 1, 0},    {"[[x[y", "[", 1, 4},   {"a]]b]", "]", 1, 5}, {"]]", "]", 1, 0},
      {"x[", "[", 5, 0},  {"a<<b<", "<<", 1, 2}, {"a<<<<b", "<<", 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        FormatCreatorModel::FindConditionBracket(QString::fromUtf8(c.text), QString::fromUtf8(c.bracket), c.start),
        c.expected)
        << c.text << " from " << c.start;
}

// The selection shows the user where the trouble is. In "[a]]" the "]]" is literal, so the
// condition stays open and is selected to the end. In "[a]b]c" it runs from behind the closed
// condition to the stray bracket, "b]". A nested start selects from the outer bracket up to the
// inner one. The first problem decides: "]x[" is an unmatched end.
TEST(FormatCreatorModel, BracketCheckVerdictsAndSelections) {
  struct Case {
    const char* text;
    BracketCheck::Verdict verdict;
    const char* selection;
  } cases[] = {
      {"", BracketCheck::Accepted, ""},
      {"<KIV_NOW_ITEMTITLE> by <KIV_NOW_ARTISTNAMES>####x", BracketCheck::Accepted, ""},
      {"a [[b]] c", BracketCheck::Accepted, ""},
      {"[(a)b] and [(c)d]", BracketCheck::Accepted, ""},
      {"[(<KIV_NOW_ITEMTYPE>=Song)(live)]", BracketCheck::Accepted, ""},
      {"[a]]", BracketCheck::UnmatchedStart, "[a]]"},
      {"x [a", BracketCheck::UnmatchedStart, "[a"},
      {"[a]b]c", BracketCheck::UnmatchedEnd, "b]"},
      {"x]", BracketCheck::UnmatchedEnd, "x]"},
      {"]x[", BracketCheck::UnmatchedEnd, "]"},
      {"[a[b]", BracketCheck::Nested, "[a"},
      {"[x] [a [[lit]] [b] c]", BracketCheck::Nested, "[a [[lit]] "},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const BracketCheck check = FormatCreatorModel::checkBrackets(text);
    EXPECT_EQ(check.verdict, c.verdict) << c.text;
    // Accepted text has nothing to point at, so its selection is left unchecked.
    if (check.verdict != BracketCheck::Accepted) {
      EXPECT_EQ(text.mid(check.selection.start, check.selection.length), QString::fromUtf8(c.selection)) << c.text;
    }
  }
}

TEST(FormatCreatorModel, BracketMessages) {
  auto message = [](BracketCheck::Verdict v) {
    BracketCheck check;
    check.verdict = v;
    return check.message();
  };
  const QString b = QStringLiteral("You cannot have a '[' (condition start) without a matching ']' (condition end)");
  EXPECT_EQ(message(BracketCheck::UnmatchedEnd),
            QStringLiteral("You cannot have a ']' (condition end) without a matching '[' (condition start)"));
  EXPECT_EQ(message(BracketCheck::UnmatchedStart), b);
  // Nesting repeats the message of the unmatched start and adds a line of its own.
  EXPECT_EQ(message(BracketCheck::Nested), b + "\nYou cannot nest condition statements.");
  EXPECT_EQ(message(BracketCheck::Accepted), QString());
}

TEST(FormatCreatorModel, AcceptStoresOnlyPairedTextWithWindowsLineEnds) {
  FormatCreatorModel model;
  model.setFormatText(QStringLiteral("before"));
  // A refused text leaves the stored one as it was.
  EXPECT_EQ(model.accept(QStringLiteral("[a")).verdict, BracketCheck::UnmatchedStart);
  EXPECT_EQ(model.formatText(), QStringLiteral("before"));
  EXPECT_EQ(model.accept(QStringLiteral("<KIV_NOW_ITEMTITLE>\n[(x)y]\n")).verdict, BracketCheck::Accepted);
  EXPECT_EQ(model.formatText(), QStringLiteral("<KIV_NOW_ITEMTITLE>\r\n[(x)y]\r\n"));
  // CR LF, a lone CR and a lone LF each become one CR LF; a pair already there is not doubled.
  EXPECT_EQ(FormatCreatorModel::storedForm(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

TEST(FormatCreatorModel, SmartEditSelectsTheWholeTagAroundTheCaret) {
  struct Case {
    const char* marked;
    const char* expected;
  } cases[] = {
      {"by <|KIV_NOW_ITEMTITLE> x", "<KIV_NOW_ITEMTITLE>"},  // right after "<"
      {"by <KIV_NO|W_ITEMTITLE> x", "<KIV_NOW_ITEMTITLE>"},  // inside
      {"<KIV_NOW_ITEMTITLE|>", "<KIV_NOW_ITEMTITLE>"},       // just before ">"
      {"<|a><b>", "<a>"},
      {"<KIV_NOW_ITEMTITLE>| x", "(none)"},   // right after ">"
      {"|<KIV_NOW_ITEMTITLE>", "(none)"},     // before the tag
      {"a|b <KIV_NOW_ITEMTITLE>", "(none)"},  // outside, a tag further on
      {"<a> |x <b>", "(none)"},               // between two tags
      {"<KIV_N|OW_ITEMTITLE>> x", "(none)"},  // ">" doubled
      {"<KIV_N|OW_ITEMTITLE", "(none)"},      // no ">"
      {"no <|tag", "(none)"},
      {"x|y>", "(none)"},    // a ">" but no "<"
      {"<a<b|c>", "<b|c>"},  // the nearest "<" opens it
  };
  FormatCreatorModel model;
  for (const auto& c : cases) {
    const Caret at = caret(c.marked);
    QString expected = QString::fromUtf8(c.expected);
    // The mark in an expected text only helps the reader; caret() has taken it out of the text
    // compared with.
    expected.remove(QLatin1Char('|'));
    EXPECT_EQ(selected(at.text, model.tagSelectionAt(at.text, at.pos)), expected) << c.marked;
  }
  // The caret at 3 is inside the tag, so only the switch can be the reason for no selection.
  model.smartEdit = false;
  EXPECT_FALSE(model.tagSelectionAt(QStringLiteral("<KIV_NOW_ITEMTITLE>"), 3));
}

TEST(FormatCreatorModel, BackspaceSelectsTheTagBeforeTheCaret) {
  struct Case {
    const char* marked;
    const char* expected;
  } cases[] = {
      {"by <KIV_NOW_ITEMTITLE>| x", "<KIV_NOW_ITEMTITLE>"},
      {"<a>|", "<a>"},
      {"a > b>|", "(none)"},  // another ">" before any "<": only the character goes
      {"<a > b>|", "(none)"},
      {"<KIV_NOW_ITEMTITLE|>", "(none)"},  // not right after ">"
      {"ab>|", "(none)"},                  // no "<"
      {"|<a>", "(none)"},                  // caret at the start
  };
  for (const auto& c : cases) {
    const Caret at = caret(c.marked);
    // A length of 0 stands for a plain caret. The function is static, so the model's smartEdit has
    // no part in it.
    EXPECT_EQ(selected(at.text, FormatCreatorModel::backspaceSelection(at.text, {at.pos, 0})),
              QString::fromUtf8(c.expected))
        << c.marked;
  }
  // With text selected the key deletes the selection as usual.
  EXPECT_FALSE(FormatCreatorModel::backspaceSelection(QStringLiteral("<a>"), {2, 1}));
}

// The tag <KIV_NOW_ITEMTITLE> is 19 characters long. Selected at 4, the arrow leaves a bare caret
// at 5, just behind its "<", so that the tag can be edited. A caret without a selection, or
// smartEdit off, gives no value.
TEST(FormatCreatorModel, LeftArrowOnASelectionWithSmartEdit) {
  FormatCreatorModel model;
  EXPECT_EQ(model.leftArrowSelection({4, 19}), (TextSelection{5, 0}));
  EXPECT_FALSE(model.leftArrowSelection({4, 0}));
  model.smartEdit = false;
  EXPECT_FALSE(model.leftArrowSelection({4, 19}));
}
