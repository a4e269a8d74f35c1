/*
 * Reads rich text into a QTextDocument and writes it back out, checking both the plain text and
 * the formatting of its runs. Input that is refused must leave the document as it was. The
 * formatting is compared through spans(), which flattens a document into a list of runs, and the
 * last test sends a document through write and then read.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/CodePage.h"
#include "support/DialogTestSupport.h"
#include "widgets/RichText.h"

using namespace kestrune;

namespace {

// A run of text with one format. A span holding just a line feed marks the border between two
// blocks.
struct Span {
  QString text;
  bool bold, italic, underline;
  double points;  // 0: no size of its own
};

// The block borders take up places in the result, so they count when a span is looked up by index.
// Sizes come from the run's own format; one inherited from the document's default font shows as 0.
std::vector<Span> spans(const QTextDocument& doc) {
  std::vector<Span> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b != doc.begin()) out.push_back({QStringLiteral("\n"), false, false, false, 0});
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const auto f = it.fragment().charFormat();
      out.push_back({it.fragment().text(), f.fontWeight() >= QFont::DemiBold, f.fontItalic(), f.fontUnderline(),
                     f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0});
    }
  }
  return out;
}

}  // namespace

TEST(RichText, ReadsTheSubsetAndSkipsTablesAndUnknownWords) {
  codepage::setCurrent(1252);
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Something 1.0;}{\\stylesheet{\\s0 Normal;}}"
      "\\viewkind4\\uc1\\pard\\lang2057\\f0\\fs20 Plain {\\b bold}\\b0  {\\i\\fs32 big italic} "
      "\\ul under\\ulnone  caf\\'e9 \\u8364?\\par\n"
      "second\\line line\\tab tab \\{\\}\\\\ \\uc2\\u915 xx end\\par\n}";
  QTextDocument doc;
  ASSERT_TRUE(richtext::read(rtf, doc));
  // \line becomes a line separator inside the block, which toPlainText also gives as a line feed.
  // The last \par opens an empty block, hence the line feed at the end.
  EXPECT_EQ(doc.toPlainText(),
            QStringLiteral("Plain bold big italic under café €\nsecond\nline\ttab {}\\ \u0393 end\n"));
  const auto s = spans(doc);
  // The text must match a whole run, so one that was split or merged is reported as well. The
  // failure is added by hand because the empty Span returned would satisfy the EXPECT_FALSE
  // checks.
  auto find = [&](const QString& t) {
    for (const auto& x : s)
      if (x.text == t) return x;
    ADD_FAILURE() << "no span " << t.toStdString();
    return Span{};
  };
  EXPECT_TRUE(find(QStringLiteral("bold")).bold);
  EXPECT_FALSE(find(QStringLiteral("Plain ")).bold);
  EXPECT_DOUBLE_EQ(find(QStringLiteral("Plain ")).points, 10.0);
  const Span big = find(QStringLiteral("big italic"));
  EXPECT_TRUE(big.italic);
  EXPECT_DOUBLE_EQ(big.points, 16.0);
  EXPECT_TRUE(find(QStringLiteral("under")).underline);
}

TEST(RichText, RefusesWhatIsNotRichText) {
  // In the last case 301 opening braces meet 301 closing ones, so it is the depth that gets it
  // refused and not the balance.
  const QByteArray cases[] = {
      "plain text {\\rtf1 not at the start}",
      "",
      "{\\rtf1 never closed",
      "{\\rtf1 too many}}",
      "{\\rtf1 bad escape \\'zz}",
      QByteArray(300, '{').prepend("{\\rtf1") + QByteArray(301, '}'),  // nested too deep
  };
  for (const QByteArray& c : cases) {
    QTextDocument doc;
    // Text put in beforehand shows whether a failed read cleared or partly filled the document.
    doc.setPlainText(QStringLiteral("kept"));
    EXPECT_FALSE(richtext::read(c, doc)) << c.constData();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept"));
  }
  EXPECT_TRUE(richtext::looksLikeRtf("  \r\n{\\rtf1}"));
  EXPECT_FALSE(richtext::looksLikeRtf("{\\rt"));
}

TEST(RichText, WriteThenReadKeepsTextAndFormatting) {
  QTextDocument doc;
  QFont f = doc.defaultFont();
  // The plain runs carry no size, so the 10 points found after reading come from this default
  // font.
  f.setPointSize(10);
  doc.setDefaultFont(f);
  QTextCursor c(&doc);
  QTextCharFormat plain;
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  QTextCharFormat bigItalicUnder;
  bigItalicUnder.setFontItalic(true);
  bigItalicUnder.setFontUnderline(true);
  bigItalicUnder.setFontPointSize(18);
  c.insertText(QStringLiteral("Now: "), plain);
  c.insertText(QStringLiteral("Ünïcode € \u4e2d {braces} \\ back"), bold);
  c.insertBlock();
  c.insertText(QStringLiteral("tab\there"), bigItalicUnder);
  c.insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("next"), plain);

  const QByteArray rtf = richtext::write(doc);
  for (char ch : rtf) ASSERT_GE(static_cast<unsigned char>(ch), 0) << "pure ASCII";
  // The cast matters: where char is signed, a byte above 0x7F is negative and would pass the
  // comparison.
  for (char ch : rtf) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);

  QTextDocument back;
  ASSERT_TRUE(richtext::read(rtf, back)) << rtf.constData();
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
  const auto a = spans(back);
  // The spans are "Now: ", the bold run, the block border and the italic run, so the italic one is
  // at index 3.
  ASSERT_GE(a.size(), 4u);
  EXPECT_FALSE(a[0].bold);
  EXPECT_TRUE(a[1].bold);
  EXPECT_EQ(a[1].text, QStringLiteral("Ünïcode € \u4e2d {braces} \\ back"));
  EXPECT_TRUE(a[3].italic);
  EXPECT_TRUE(a[3].underline);
  EXPECT_DOUBLE_EQ(a[3].points, 18.0);
  EXPECT_DOUBLE_EQ(a[0].points, 10.0);

  // Control characters survive too (as "\'hh").
  QTextDocument ctl;
  ctl.setPlainText(QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"));
  QTextDocument ctlBack;
  ASSERT_TRUE(richtext::read(richtext::write(ctl), ctlBack));
  EXPECT_EQ(ctlBack.toPlainText(), ctl.toPlainText());
}
