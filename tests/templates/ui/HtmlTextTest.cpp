// HTML read into plain text without the windows reads as the windows' rich text does, and the
// installed reader is the one asked.
#include <gtest/gtest.h>

#include <QStringList>

#include "templates/HtmlText.h"
#include "templates/ui/RichTextReader.h"

namespace kestrune {
namespace {

// Each case goes through both readers and the two results are compared, so no expected text is
// written down. A change in what richTextPlainText gives for a case therefore changes what
// readHere must give.
TEST(HtmlText, ReadingWithoutTheWindowsMatchesRichText) {
  const char* const cases[] = {
      "<b>Tom</b> &amp; Jerry",
      "  Tom   and \t Jerry  </b>",
      "<B>Title</B><BR>Artist",
      "a <br> b<br/>c<br />d</i>",
      "<p>a</p><p>b</p>",
      "<p>a</p>b",
      "<p>a</p><div>b</div>c",
      "a<div>b</div>c",
      "<p>a<p>b",
      "<p></p>a</b>",
      "<p>a</p><p></p><p>b</p>",
      "<p>a<br></p>",
      "<h1>Now</h1>Playing",
      "x<hr>y</b>",
      "<center>a</center>b",
      "<blockquote>q</blockquote>",
      "<ul><li>a</li><li>b</li></ul>",
      "<ul><li>a<ul><li>b</li></ul></li></ul>",
      "<pre>  two\n  lines</pre>",
      "<html><head><title>T</title></head><body><p>Song</p></body></html>",
      "<script>var a = 1;</script>x</b>",
      "<style>p { color: red }</style>x</b>",
      "<!-- a comment -->x</b>",
      "<b>x</b><!DOCTYPE html>",
      "<img src=cover.png>Song</b>",
      "<a href=\"x\">link</a> text",
      "<font color=red>A &eacute; &copy; &euro; &apos; &quot; &AElig; &and; &lang;</font>",
      "&AMP; &Amp; &amp;x &amp no</b>",
      "&#65; &#x42; &#X43; &#65 &#x41 &#; &#zz;</b>",
      "&#x1F600;</b>",
      "x&nbsp;&nbsp;y &emsp;z&thinsp;</b>",
      "line\none\r\ntwo</b>",
      "<b>a &lt;b&gt; c</b>",
      "a > b </b>",
      "a < b </b>",
      "<span>a</span>\n\n<span>b</span>",
      "<b>a</b>   <i>b</i>",
      " <b>a</b>",
      "<b>a </b> b",
      "<p>a</p> ",
      "<p>a</p>\n<p>b</p>\n",
      "<p>a </p><p>b</p>",
      "a <p>b</p>",
      "<li>a</li> <li>b</li>",
      "<p>a</p> <div>b</div>",
      "<h1>a</h1> <p>b</p>",
      "<p>a</p> x",
      "a <div>b</div>",
      "<br>a</b>",
      "a <br>",
      "<p> a </p>",
      "<div> a </div> b",
  };
  for (const char* html : cases) {
    const QString text = QString::fromUtf8(html);
    // The HTML is printed on a mismatch to name the case, and EXPECT lets the remaining cases run.
    EXPECT_EQ(htmltext::readHere(text), richTextPlainText(text)) << html;
  }
}

// Three states in turn: no reader, a stub reader, then the rich text reader.
TEST(HtmlText, TheInstalledReaderIsAskedAndWithoutOneTheTextIsReadHere) {
  const QString html = QStringLiteral("<b>Tom</b> &amp; Jerry");
  // An empty Reader takes out the installed one, which setReader hands back. It is kept because
  // the reader outlives this test and has to be put back at the end.
  htmltext::Reader previous = htmltext::setReader({});
  EXPECT_EQ(htmltext::plainText(html), QStringLiteral("Tom & Jerry"));
  QStringList asked;
  // The stub holds a reference to the local list, so it must be replaced before the test ends. Its
  // answer "read" could not come from reading the HTML.
  htmltext::setReader([&asked](const QString& h) {
    asked << h;
    return QStringLiteral("read");
  });
  EXPECT_EQ(htmltext::plainText(html), QStringLiteral("read"));
  // The stub was asked exactly once and got the HTML unchanged, entities and tags included.
  EXPECT_EQ(asked, QStringList{html});
  installRichTextReader();
  // The end of the paragraph becomes one line break. A stub still in place would answer "read"
  // here.
  EXPECT_EQ(htmltext::plainText(QStringLiteral("<p>a</p>b")), QStringLiteral("a\nb"));
  htmltext::setReader(std::move(previous));
}

}  // namespace
}  // namespace kestrune
