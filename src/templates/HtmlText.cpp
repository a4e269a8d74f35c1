/*
 * Turns HTML into plain text, through a reader set at run time or, without one, with a single-pass
 * scanner. The scanner gathers characters and decoded entities in a buffer and hands them to a
 * Reading before a tag acts, so text and tags take effect in source order. The Reading keeps a
 * list of blocks and a few flags that put off starting the next block until something needs it;
 * the blocks are joined with line feeds at the end. No-break spaces stay distinct until the last
 * step, so they escape the collapsing of blanks. The changeable state that outlives a call is the
 * installed reader.
 */
#include "templates/HtmlText.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <iterator>

namespace kestrune::htmltext {

namespace {

// A function-local static is built on first use, so setReader() also works while other files'
// statics are being initialised. It starts as an empty function, which plainText() takes as "none
// installed". No lock guards it: setReader() must not run while another thread is in plainText().
Reader& installed() {
  static Reader reader;
  return reader;
}

struct Entity {
  const char* name;
  // One UTF-16 unit, so a named entity yields exactly one QChar; a character above 0xFFFF would
  // not fit.
  char16_t code;
};

// The named entities rich text knows (case matters), sorted by name.
constexpr Entity kEntities[] = {
    {"AElig", 0x00C6},    {"AMP", 0x0026},     {"Aacute", 0x00C1},  {"Acirc", 0x00C2},   {"Agrave", 0x00C0},
    {"Alpha", 0x0391},    {"Aring", 0x00C5},   {"Atilde", 0x00C3},  {"Auml", 0x00C4},    {"Beta", 0x0392},
    {"Ccedil", 0x00C7},   {"Chi", 0x03A7},     {"Dagger", 0x2021},  {"Delta", 0x0394},   {"ETH", 0x00D0},
    {"Eacute", 0x00C9},   {"Ecirc", 0x00CA},   {"Egrave", 0x00C8},  {"Epsilon", 0x0395}, {"Eta", 0x0397},
    {"Euml", 0x00CB},     {"GT", 0x003E},      {"Gamma", 0x0393},   {"Iacute", 0x00CD},  {"Icirc", 0x00CE},
    {"Igrave", 0x00CC},   {"Iota", 0x0399},    {"Iuml", 0x00CF},    {"Kappa", 0x039A},   {"LT", 0x003C},
    {"Lambda", 0x039B},   {"Mu", 0x039C},      {"Ntilde", 0x00D1},  {"Nu", 0x039D},      {"OElig", 0x0152},
    {"Oacute", 0x00D3},   {"Ocirc", 0x00D4},   {"Ograve", 0x00D2},  {"Omega", 0x03A9},   {"Omicron", 0x039F},
    {"Oslash", 0x00D8},   {"Otilde", 0x00D5},  {"Ouml", 0x00D6},    {"Phi", 0x03A6},     {"Pi", 0x03A0},
    {"Prime", 0x2033},    {"Psi", 0x03A8},     {"QUOT", 0x0022},    {"Rho", 0x03A1},     {"Scaron", 0x0160},
    {"Sigma", 0x03A3},    {"THORN", 0x00DE},   {"Tau", 0x03A4},     {"Theta", 0x0398},   {"Uacute", 0x00DA},
    {"Ucirc", 0x00DB},    {"Ugrave", 0x00D9},  {"Upsilon", 0x03A5}, {"Uuml", 0x00DC},    {"Xi", 0x039E},
    {"Yacute", 0x00DD},   {"Yuml", 0x0178},    {"Zeta", 0x0396},    {"aacute", 0x00E1},  {"acirc", 0x00E2},
    {"acute", 0x00B4},    {"aelig", 0x00E6},   {"agrave", 0x00E0},  {"alefsym", 0x2135}, {"alpha", 0x03B1},
    {"amp", 0x0026},      {"and", 0x22A5},     {"ang", 0x2220},     {"apos", 0x0027},    {"aring", 0x00E5},
    {"asymp", 0x2248},    {"atilde", 0x00E3},  {"auml", 0x00E4},    {"bdquo", 0x201E},   {"beta", 0x03B2},
    {"brvbar", 0x00A6},   {"bull", 0x2022},    {"cap", 0x2229},     {"ccedil", 0x00E7},  {"cedil", 0x00B8},
    {"cent", 0x00A2},     {"chi", 0x03C7},     {"circ", 0x02C6},    {"clubs", 0x2663},   {"cong", 0x2245},
    {"copy", 0x00A9},     {"crarr", 0x21B5},   {"cup", 0x222A},     {"curren", 0x00A4},  {"dArr", 0x21D3},
    {"dagger", 0x2020},   {"darr", 0x2193},    {"deg", 0x00B0},     {"delta", 0x03B4},   {"diams", 0x2666},
    {"divide", 0x00F7},   {"eacute", 0x00E9},  {"ecirc", 0x00EA},   {"egrave", 0x00E8},  {"empty", 0x2205},
    {"emsp", 0x2003},     {"ensp", 0x2002},    {"epsilon", 0x03B5}, {"equiv", 0x2261},   {"eta", 0x03B7},
    {"eth", 0x00F0},      {"euml", 0x00EB},    {"euro", 0x20AC},    {"exist", 0x2203},   {"fnof", 0x0192},
    {"forall", 0x2200},   {"frac12", 0x00BD},  {"frac14", 0x00BC},  {"frac34", 0x00BE},  {"frasl", 0x2044},
    {"gamma", 0x03B3},    {"ge", 0x2265},      {"gt", 0x003E},      {"hArr", 0x21D4},    {"harr", 0x2194},
    {"hearts", 0x2665},   {"hellip", 0x2026},  {"iacute", 0x00ED},  {"icirc", 0x00EE},   {"iexcl", 0x00A1},
    {"igrave", 0x00EC},   {"image", 0x2111},   {"infin", 0x221E},   {"int", 0x222B},     {"iota", 0x03B9},
    {"iquest", 0x00BF},   {"isin", 0x2208},    {"iuml", 0x00EF},    {"kappa", 0x03BA},   {"lArr", 0x21D0},
    {"lambda", 0x03BB},   {"lang", 0x2329},    {"laquo", 0x00AB},   {"larr", 0x2190},    {"lceil", 0x2308},
    {"ldquo", 0x201C},    {"le", 0x2264},      {"lfloor", 0x230A},  {"lowast", 0x2217},  {"loz", 0x25CA},
    {"lrm", 0x200E},      {"lsaquo", 0x2039},  {"lsquo", 0x2018},   {"lt", 0x003C},      {"macr", 0x00AF},
    {"mdash", 0x2014},    {"micro", 0x00B5},   {"middot", 0x00B7},  {"minus", 0x2212},   {"mu", 0x03BC},
    {"nabla", 0x2207},    {"nbsp", 0x00A0},    {"ndash", 0x2013},   {"ne", 0x2260},      {"ni", 0x220B},
    {"not", 0x00AC},      {"notin", 0x2209},   {"nsub", 0x2284},    {"ntilde", 0x00F1},  {"nu", 0x03BD},
    {"oacute", 0x00F3},   {"ocirc", 0x00F4},   {"oelig", 0x0153},   {"ograve", 0x00F2},  {"oline", 0x203E},
    {"omega", 0x03C9},    {"omicron", 0x03BF}, {"oplus", 0x2295},   {"or", 0x22A6},      {"ordf", 0x00AA},
    {"ordm", 0x00BA},     {"oslash", 0x00F8},  {"otilde", 0x00F5},  {"otimes", 0x2297},  {"ouml", 0x00F6},
    {"para", 0x00B6},     {"part", 0x2202},    {"percnt", 0x0025},  {"permil", 0x2030},  {"perp", 0x22A5},
    {"phi", 0x03C6},      {"pi", 0x03C0},      {"piv", 0x03D6},     {"plusmn", 0x00B1},  {"pound", 0x00A3},
    {"prime", 0x2032},    {"prod", 0x220F},    {"prop", 0x221D},    {"psi", 0x03C8},     {"quot", 0x0022},
    {"rArr", 0x21D2},     {"radic", 0x221A},   {"rang", 0x232A},    {"raquo", 0x00BB},   {"rarr", 0x2192},
    {"rceil", 0x2309},    {"rdquo", 0x201D},   {"real", 0x211C},    {"reg", 0x00AE},     {"rfloor", 0x230B},
    {"rho", 0x03C1},      {"rlm", 0x200F},     {"rsaquo", 0x203A},  {"rsquo", 0x2019},   {"sbquo", 0x201A},
    {"scaron", 0x0161},   {"sdot", 0x22C5},    {"sect", 0x00A7},    {"shy", 0x00AD},     {"sigma", 0x03C3},
    {"sigmaf", 0x03C2},   {"sim", 0x223C},     {"spades", 0x2660},  {"sub", 0x2282},     {"sube", 0x2286},
    {"sum", 0x2211},      {"sup", 0x2283},     {"sup1", 0x00B9},    {"sup2", 0x00B2},    {"sup3", 0x00B3},
    {"supe", 0x2287},     {"szlig", 0x00DF},   {"tau", 0x03C4},     {"there4", 0x2234},  {"theta", 0x03B8},
    {"thetasym", 0x03D1}, {"thinsp", 0x2009},  {"thorn", 0x00FE},   {"tilde", 0x02DC},   {"times", 0x00D7},
    {"trade", 0x2122},    {"uArr", 0x21D1},    {"uacute", 0x00FA},  {"uarr", 0x2191},    {"ucirc", 0x00FB},
    {"ugrave", 0x00F9},   {"uml", 0x00A8},     {"upsih", 0x03D2},   {"upsilon", 0x03C5}, {"uuml", 0x00FC},
    {"weierp", 0x2118},   {"xi", 0x03BE},      {"yacute", 0x00FD},  {"yen", 0x00A5},     {"yuml", 0x00FF},
    {"zeta", 0x03B6},     {"zwj", 0x200D},     {"zwnj", 0x200C},
};

// The character of "&name;" or "&#n;" / "&#xh;" at `at` (the '&'); `length` is what it spans.
// Nothing (empty) when it is none: the '&' stands for itself.
QString entityAt(QStringView html, qsizetype at, qsizetype* length) {
  const qsizetype semicolon = html.indexOf(u';', at + 1);
  // The limit leaves at most 11 characters between '&' and ';', so a bare '&' is not paired with a
  // semicolon further on. The longest name in the table has 8.
  if (semicolon < 0 || semicolon - at > 12) return {};
  const QStringView body = html.sliced(at + 1, semicolon - at - 1);
  if (body.isEmpty()) return {};
  *length = semicolon - at + 1;
  if (body.front() == u'#') {
    bool ok = false;
    // The size test comes first because "&#;" has the body "#" and no body[1]. Its empty digits
    // then fail in toUInt(), and the '&' stays as text.
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    // "&#x41;" has the body "#x41": two characters are skipped and "41" is read in base 16, giving
    // 'A' with a length of 6. "&#65;" skips one and reads base 10.
    const uint code = body.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code > 0x10FFFF) return {};
    const char32_t c = code;
    // Above 0xFFFF this gives a surrogate pair: "&#128512;" becomes two QChars.
    return QString::fromUcs4(&c, 1);
  }
  const Entity* end = std::end(kEntities);
  // The binary search needs the table in this comparison's order, by character code with capitals
  // first: "Zeta" stands before "aacute". An entry added out of order can make itself or others
  // unfindable.
  const Entity* found = std::lower_bound(std::begin(kEntities), end, body, [](const Entity& e, QStringView name) {
    return QLatin1StringView(e.name).compare(name, Qt::CaseSensitive) < 0;
  });
  // lower_bound gives the first name not less than the body, which need not be equal: "foo" lands
  // on "forall".
  if (found == end || QLatin1StringView(found->name) != body) return {};
  return QString(QChar(found->code));
}

// isSpace() counts the no-break space as a space, so it is excluded by hand; otherwise a run of
// "&nbsp;" would collapse to one blank.
bool isBlank(QChar c) { return c != QChar::Nbsp && c.isSpace(); }

// Tags that start a block of their own. After those of the second list ends, what follows starts
// another block; after the others (a <div>) it goes on in the last one.
bool isBlockTag(QStringView name) {
  static const char* const tags[] = {"address", "blockquote", "body", "center", "dd", "div", "dl",   "dt",
                                     "h1",      "h2",         "h3",   "h4",     "h5", "h6",  "html", "li",
                                     "ol",      "p",          "pre",  "table",  "td", "th",  "tr",   "ul"};
  return std::any_of(std::begin(tags), std::end(tags), [name](const char* t) { return name == QLatin1StringView(t); });
}
// Asked only about names that passed isBlockTag(), so a tag added here must be in that list too.
// "<p>a</p>b" gives two lines, "<div>a</div>b" gives "ab".
bool endsItsBlock(QStringView name) {
  static const char* const tags[] = {"address", "blockquote", "center", "dd", "dl", "dt", "h1",  "h2", "h3",
                                     "h4",      "h5",         "h6",     "li", "ol", "p",  "pre", "ul"};
  return std::any_of(std::begin(tags), std::end(tags), [name](const char* t) { return name == QLatin1StringView(t); });
}
bool hidesContent(QStringView name) {
  return name == u"head" || name == u"title" || name == u"script" || name == u"style";
}

// Builds the text as a list of blocks, one or more lines each. Closing a block only marks that the
// next content needs a new one, so "</p><p>" makes one break, not two, and a final "</p>" adds no
// line feed.
class Reading {
 public:
  QString text() const {
    QString text = blocks_.join(QLatin1Char('\n'));
    // A blank after the last block ended stays with that block.
    if (blankAfterBlock_ && !text.isEmpty() && !text.endsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char('\n')))
      text += QLatin1Char(' ');
    return text;
  }

  void characters(const QString& s) {
    for (const QChar c : s) {
      if (pre_) {
        if (c == u'\n') {
          // Forced, so that empty lines in preformatted text survive: "a\n\nb" gives three blocks.
          // It also clears a pending start, so a line feed right after "</p>" breaks the line
          // once.
          newBlock(true);
          continue;
        }
        append(c);
        continue;
      }
      if (isBlank(c)) {
        // Blanks between blocks go; only those after the last one are kept.
        if (startNext_) {
          blankAfterBlock_ = true;
          continue;
        }
        QString& b = current();
        // Looks at the end of the block, not at the previous character of `s`, so blanks also run
        // together across tags: "a <b> b</b>" gives "a b". Blanks that begin a block or follow a
        // line break are dropped.
        if (b.isEmpty() || b.endsWith(QLatin1Char(' ')) || b.endsWith(QLatin1Char('\n'))) continue;
        append(QLatin1Char(' '));
        continue;
      }
      append(c);
    }
  }
  void object() { append(QChar(0xFFFC)); }
  void lineBreak() { append(QLatin1Char('\n')); }
  void openBlock(QStringView name) {
    if (name == u"pre") pre_ = true;
    newBlock(false);
  }
  void closeBlock(QStringView name) {
    if (name == u"pre") pre_ = false;
    if (endsItsBlock(name)) startNext_ = true;
  }
  // The rule is an empty block of its own: "a<hr>b" gives "a", "" and "b". Both flags must be set
  // after newBlock(), which clears them.
  void rule() {
    newBlock(false);
    keepEmpty_ = true;
    startNext_ = true;
  }

 private:
  // The block that content goes into, opening the pending one first. Call it only when something
  // is about to be written or the block is known to be started, since it uses up the pending start
  // and forgets the blank after it.
  QString& current() {
    blankAfterBlock_ = false;
    if (startNext_) {
      startNext_ = false;
      newBlock(false);
    }
    return blocks_.last();
  }
  void append(QChar c) { current().append(c); }
  // A new block, unless the last one is still empty (then it is the new one), or `always`.
  void newBlock(bool always) {
    startNext_ = false;
    blankAfterBlock_ = false;
    if (always || keepEmpty_ || !blocks_.last().isEmpty()) blocks_.append(QString());
    keepEmpty_ = false;
  }

  // Holds at least one block from the start, which last() relies on.
  QStringList blocks_{QString()};
  bool pre_ = false;
  bool startNext_ = false;
  // Makes the next newBlock() leave the empty last block in place instead of reusing it; good for
  // one call.
  bool keepEmpty_ = false;
  bool blankAfterBlock_ = false;
};

}  // namespace

QString plainText(const QString& html) {
  // A copy: a reader is replaced only at start-up and in tests, never from inside itself.
  const Reader reader = installed();
  return reader ? reader(html) : readHere(html);
}

// An empty Reader brings back readHere(). Passing the returned one in again restores the earlier
// state, as a test would.
Reader setReader(Reader reader) {
  Reader previous = std::move(installed());
  installed() = std::move(reader);
  return previous;
}

QString readHere(const QString& html) {
  Reading reading;
  QString pending;
  const QStringView view(html);
  QString hiddenUntil;  // the closing tag that ends left-out content
  qsizetype i = 0;
  const qsizetype n = view.size();
  while (i < n) {
    const QChar c = view[i];
    if (c == u'<') {
      // Tested before hidden content, so a "</style>" inside a comment does not end a <style>. A
      // comment without an end swallows the rest of the text.
      if (view.sliced(i).startsWith(u"<!--")) {
        const qsizetype end = view.indexOf(u"-->", i + 4);
        i = end < 0 ? n : end + 3;
        continue;
      }
      const qsizetype close = view.indexOf(u'>', i + 1);
      // Without a '>' the tag reaches to the end of the input.
      const QStringView tag = view.sliced(i + 1, (close < 0 ? n : close) - i - 1).trimmed();
      i = close < 0 ? n : close + 1;
      if (tag.startsWith(u'!') || tag.startsWith(u'?')) continue;
      const bool closing = tag.startsWith(u'/');
      const QStringView rest = closing ? tag.sliced(1).trimmed() : tag;
      qsizetype nameEnd = 0;
      while (nameEnd < rest.size() && (rest[nameEnd].isLetterOrNumber())) ++nameEnd;
      const QString name = rest.first(nameEnd).toString().toLower();
      // While content is hidden only the matching closing tag counts: a <title> inside <head>
      // changes nothing. Without that closing tag the rest is left out.
      if (!hiddenUntil.isEmpty()) {
        if (closing && name == hiddenUntil) hiddenUntil.clear();
        continue;
      }
      // Text before the tag must go in before the tag changes the blocks, or "a<br>b" would put
      // the break ahead of "a". This also leaves the buffer empty whenever content is hidden.
      reading.characters(pending);
      pending.clear();
      if (!closing && hidesContent(name)) {
        // "<script/>" has no content, so waiting for its closing tag would hide what follows.
        if (!rest.endsWith(u'/')) hiddenUntil = name;
      } else if (name == u"br") {
        if (!closing) reading.lineBreak();
      } else if (name == u"img") {
        if (!closing) reading.object();
      } else if (name == u"hr") {
        if (!closing) reading.rule();
      } else if (isBlockTag(name)) {
        if (closing) {
          reading.closeBlock(name);
        } else {
          reading.openBlock(name);
        }
      }
      continue;
    }
    if (!hiddenUntil.isEmpty()) {
      ++i;
      continue;
    }
    if (c == u'&') {
      qsizetype length = 0;
      const QString decoded = entityAt(view, i, &length);
      if (!decoded.isEmpty()) {
        // Goes to the buffer and is not scanned again: "&lt;" cannot open a tag, and "&amp;lt;"
        // gives "&lt;".
        pending += decoded;
        i += length;
        continue;
      }
    }
    pending += c;
    ++i;
  }
  reading.characters(pending);
  QString text = reading.text();
  // Must come after all collapsing of blanks: "a&nbsp;&nbsp;b" keeps both spaces.
  text.replace(QChar::Nbsp, QLatin1Char(' '));
  return text;
}

}  // namespace kestrune::htmltext
