// AddHTMLHeaderInfo: the exact block, its line ends and where it goes; on an XML page, a block
// that keeps the page well formed.
#include <gtest/gtest.h>

#include <QLocale>
#include <QXmlStreamReader>

#include "common/HtmlHeader.h"
#include "platform/Clock.h"
#include "platform/ProgramIdentity.h"
#include "support/TestSupport.h"

using namespace kestrune;

namespace {

// Fixes everything in the block that would otherwise vary: product name, version and time.
// ProgramIdentity and Clock are shared by the whole process, so both are put back after each test.
class HtmlHeader : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProgramIdentity::current();
    // Working on a copy keeps the fields that are not set here at their current values.
    ProgramIdentity id = saved_;
    id.productName = QStringLiteral("OlvaneKIV");
    id.major = 4;
    id.minor = 2;
    id.revision = 17;
    ProgramIdentity::set(id);
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
  }
  // The framework runs this even after a failed assertion in the test body, so the fixed clock and
  // identity don't leak into the next test.
  void TearDown() override {
    Clock::release();
    ProgramIdentity::set(saved_);
  }
  // Builds the expected block in its HTML form, with the option lines in extra placed between the
  // generator line and the closing comment. The date goes through the system locale's long format
  // because its wording differs from machine to machine; a literal date would pass only under one
  // locale.
  static QString block(const QString& extra = {}) {
    return QStringLiteral("<!-- KIV last updated this file...09:07:03 ") +
           QLocale::system().toString(QDate(2024, 3, 5), QLocale::LongFormat) + QStringLiteral(" -->\r\n") +
           QStringLiteral("<meta content=\"OlvaneKIV (KIV) 4.2.17\" name=\"RE-GENERATOR\">\r\n") + extra +
           QStringLiteral("<!-- End of KIV modifications -->\r\n\r\n");
  }
  // The identity from before the test; it has to be taken before set() replaces it.
  ProgramIdentity saved_;
};

// The block goes after the first CR LF that follows "<HTML", in any case; only when there is none
// does a bare LF count, and with no line break at all the page comes back unchanged. Refresh is
// written for values above 0, while no-cache is written for any value but 0, so -5 adds nothing
// and -1 adds both cache lines.
TEST_F(HtmlHeader, BlockLinesAndInsertionPoint) {
  // The order is part of the expected result: the refresh line comes before the two cache lines.
  const QString refresh = QStringLiteral("<meta HTTP-EQUIV=\"REFRESH\" CONTENT=\"30\">\r\n");
  const QString noCache = QStringLiteral(
      "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n<meta http-equiv=\"Expires\" content=\"0\">\r\n");
  struct Case {
    const char* name;
    QString page;
    qint32 refresh, noCache;
    QString expected;
  } cases[] = {
      {"CR LF page, both options", QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n"), 30, -1,
       QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n") + block(refresh + noCache) +
           QStringLiteral("<head>\r\n")},
      {"no options", QStringLiteral("<HTML>\r\nbody"), 0, 0,
       QStringLiteral("<HTML>\r\n") + block() + QStringLiteral("body")},
      {"negative refresh, any non-zero no-cache", QStringLiteral("<Html>\r\n"), -5, 1,
       QStringLiteral("<Html>\r\n") + block(noCache)},
      {"LF only", QStringLiteral("<html>\n<head>\n"), 0, 0,
       QStringLiteral("<html>\n") + block() + QStringLiteral("<head>\n")},
      {"a later CR LF wins over an earlier LF", QStringLiteral("<html>\n<head>\r\nx"), 0, 0,
       QStringLiteral("<html>\n<head>\r\n") + block() + QStringLiteral("x")},
      {"no line break after <HTML", QStringLiteral("a\r\n<html><body>x</body></html>"), 10, -1,
       QStringLiteral("a\r\n<html><body>x</body></html>")},
      {"no <HTML", QStringLiteral("<?xml version=\"1.0\"?>\r\n<now/>\r\n"), 10, -1,
       QStringLiteral("<?xml version=\"1.0\"?>\r\n<now/>\r\n")},
      {"empty", QString(), 10, -1, QString()},
  };
  // The whole page is compared, so a stray or missing line end anywhere fails the case too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddHTMLHeaderInfo(c.page, c.refresh, c.noCache), c.expected);
  }
}

// A page that begins with "<?xml version=" is read by XML parsers (a browser opening .xhtml): its
// meta elements are closed, and the block never lands inside the start tag of <html>.
TEST_F(HtmlHeader, AnXmlPageStaysWellFormed) {
  // The meta elements end in " />" because an XML parser would take an open one as the parent of
  // what follows and then fail at the closing head tag. The lines of the block end in CR LF even
  // when the page itself uses bare LF.
  const QString xmlBlock = QStringLiteral("<!-- KIV last updated this file...09:07:03 ") +
                           QLocale::system().toString(QDate(2024, 3, 5), QLocale::LongFormat) +
                           QStringLiteral(
                               " -->\r\n"
                               "<meta content=\"OlvaneKIV (KIV) 4.2.17\" name=\"RE-GENERATOR\" />\r\n"
                               "<meta HTTP-EQUIV=\"REFRESH\" CONTENT=\"15\" />\r\n"
                               "<meta http-equiv=\"pragma\" content=\"no-cache\" />\r\n"
                               "<meta http-equiv=\"Expires\" content=\"0\" />\r\n"
                               "<!-- End of KIV modifications -->\r\n\r\n");
  // Shared tail of the lower-case pages. It closes the html element, so the parser below sees a
  // complete document.
  const QString head = QStringLiteral("<head><title>t</title></head>\n<body><p>x</p></body>\n</html>\n");
  // In the cases with a start tag over several lines, the first line break after "<html" is still
  // inside the tag. The place is therefore found from the ">" that ends the tag, and a ">" within
  // quotes, as in "x>y", must not be taken for it.
  struct Case {
    const char* name;
    QString before, after;  // the page is before + after; the block goes between them
  } cases[] = {
      {"XHTML, LF",
       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"),
       head},
      {"tags in capitals, CR LF", QStringLiteral("<?xml version=\"1.0\"?>\r\n<HTML>\r\n"),
       QStringLiteral("<HEAD><TITLE>t</TITLE></HEAD><BODY/>\r\n</HTML>\r\n")},
      {"the <html> start tag over three lines",
       QStringLiteral("<?xml version=\"1.0\"?>\n<html\n  xmlns=\"http://www.w3.org/1999/xhtml\"\n  lang=\"en\">\n"),
       head},
      {"a \">\" inside quoted attributes of the start tag over three lines",
       QStringLiteral("<?xml version=\"1.0\"?>\n<html data-a=\"x>y\"\n  data-b='>'\n  lang=\"en\">\n"), head},
      {"the declaration at character 1023",
       QString(1022, QLatin1Char(' ')) + QStringLiteral("<?xml version=\"1.0\"?>\n<html>\n"), head},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both options are on, so all the meta elements that the block can hold are tested for their
    // closed form.
    const QString page = AddHTMLHeaderInfo(c.before + c.after, 15, -1);
    EXPECT_EQ(page, c.before + xmlBlock + c.after);
    // An XML declaration has to be the very first thing in a document, so the 1022 leading blanks
    // of the last case are removed before parsing.
    QXmlStreamReader xml(page.trimmed());
    int metas = 0;
    // atEnd() also becomes true after a parse error, so the loop ends on a broken page and the
    // error has to be asked for afterwards.
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name().compare(QLatin1String("meta")) == 0) ++metas;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    EXPECT_EQ(metas, 4);
  }
  // One character later it is not an XML page: the block keeps its HTML form.
  const QString late = QString(1023, QLatin1Char(' ')) + QStringLiteral("<?xml version=\"1.0\"?>\n<html>\n");
  // With 1023 blanks in front, the declaration starts at character 1024, just past the limit, so
  // the expected block comes from block() with unclosed meta elements.
  EXPECT_EQ(AddHTMLHeaderInfo(late + head, 0, 0), late + block() + head);
}

// What an XML page declares decides whether the File/FTP output writes it as UTF-8.
TEST(XmlPage, IsUtf8WhenItsDeclarationNamesUtf8OrNoEncoding) {
  // Names are matched without regard to case, with either kind of quote and with blanks around the
  // equals sign, and "utf8" counts as well as "UTF-8". A declaration without an encoding means
  // UTF-8, as in the XML standard. Text that merely mentions an encoding outside a declaration
  // doesn't count.
  struct Case {
    const char* page;
    bool utf8;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><p/>", true},
      {"<?XML version='1.0' encoding = 'utf8' standalone='yes'?><p/>", true},
      {"<?xml version=\"1.0\"?><p encoding=\"windows-1252\"/>", true},  // not the declaration's
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><p/>", false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p/>", false},
      {"<html><p>encoding=\"UTF-8\"</p></html>", false},  // not XML
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8XmlPage(QString::fromLatin1(c.page)), c.utf8) << c.page;
}

// An earlier block is neither looked for nor replaced. The new one goes straight after the html
// line, ahead of the old one, so a caller that feeds its own output back in makes the page grow by
// one block each time.
TEST_F(HtmlHeader, EveryCallAddsABlock) {
  const QString once = AddHTMLHeaderInfo(QStringLiteral("<html>\r\n</html>"), 0, 0);
  const QString twice = AddHTMLHeaderInfo(once, 0, 0);
  EXPECT_EQ(twice, QStringLiteral("<html>\r\n") + block() + block() + QStringLiteral("</html>"));
}

}  // namespace
