/*
 * Fills a template by rebuilding one string in two passes: bracketed sections are settled first,
 * then <KIV...> tags are replaced by their values. renderFormatText drives both passes;
 * conditionHolds decides a section by reading its tag through getTagValue, which also supplies the
 * tag pass. getTagValue picks a playout item from the service, reads one field and applies case
 * and output mode, and it calls renderFormatText again for SIMPLETEXT. expandTemplateFiles is a
 * separate entry that swaps <name> for the rendered content of that template file.
 */
#include "ReferenceRenderer.h"

#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/TextTools.h"
#include "common/UrlCoding.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/ObjectTags.h"
#include "templates/TemplateNumbers.h"
#include "templates/TemplateRenderer.h"

namespace kestrune::reference {

namespace {

// 1-based: the position of `what` at or after `from`, or 0.
qsizetype pos(const QString& text, qsizetype from, const QString& what) {
  // A start past the end gives 0, so callers may search from p + 1 even when p is the last
  // character.
  if (from < 1) from = 1;
  if (from > text.size()) return 0;
  const qsizetype at = text.indexOf(what, from - 1);
  return at < 0 ? 0 : at + 1;
}
// 1-based: `length` characters from `start` (all the rest when negative).
QString mid(const QString& text, qsizetype start, qsizetype length = -1) {
  // Length 0 gives an empty text; only a negative length means the rest.
  if (start < 1) start = 1;
  if (start > text.size()) return {};
  return text.mid(start - 1, length);
}
// before and after cut around a replaced span: p is the 1-based place of its first character, e
// that of its last. Read as a 0-based index, e already points just past the span: in "ab]cd" with
// e = 3, after gives "cd".
QString before(const QString& text, qsizetype p) { return text.left(p - 1); }
QString after(const QString& text, qsizetype e) { return e >= text.size() ? QString() : text.mid(e); }

QString withCase(const QString& v, QChar suffix) {
  if (suffix == QLatin1Char('/')) return v.toUpper();
  if (suffix == QLatin1Char('\\')) return v.toLower();
  if (suffix == QLatin1Char('^')) return ProperCase(v);
  return v;
}

QString withMode(const QString& v, int mode) {
  if (v.isEmpty()) return v;
  if (mode == rendermode::Url) return URLEncode(v, true);
  if (mode == rendermode::Xml) return XMLEscape(v);
  return v;
}

// For fields that stay unencoded in Url mode. getTagValue returns them early, so a case suffix on
// the tag has no effect on them.
QString xmlOnly(const QString& v, int mode) { return mode == rendermode::Xml ? XMLEscape(v) : v; }

QString cartValue(const PlayoutCart& cart, const QString& rest) {
  // rest starts with "CART_", so the sub-field begins at character 6. It is upper-cased for the
  // comparisons here, while ReadObjectTag below gets the spelling of the tag.
  const QString sub = mid(rest, 6).toUpper();
  if (sub == QLatin1String("NUMBER")) return cart.number;
  if (sub == QLatin1String("XML")) return xmlText(cart.property(QStringLiteral("XML")));
  if (sub == QLatin1String("AUDIOFORMAT")) return cart.audioFormat ? cart.audioFormat->description : QString();
  const char* timings[] = {"AUDIOLENGTH", "INTROSTART", "INTROMID",   "INTROEND", "INTROLENGTH",
                           "HOOKSTART",   "HOOKEND",    "HOOKLENGTH", "EXTRO"};
  // The remainder after a timing name picks the form: "INTROSTARTMS" leaves "MS" and reads the
  // property INTROSTARTMS as a number. A remainder that is none of the three forms falls through
  // to ReadObjectTag.
  for (const char* t : timings) {
    const QString name = QString::fromLatin1(t);
    if (!sub.startsWith(name)) continue;
    const QString form = sub.mid(name.size());
    if (form.isEmpty()) return playoutNumberText(cart.property(name, {1}).toFloat());
    if (form == QLatin1String("STRING")) return cart.property(name + QStringLiteral("String"), {1}).toString();
    if (form == QLatin1String("MS"))
      return playoutNumberText(cart.property(name + QStringLiteral("MS"), {1}).toFloat());
  }
  return ReadObjectTag(cart, rest.mid(5));
}

// s is the section without its brackets, starting "(<KIV", so the tag text begins at character 3.
// *c receives the position of the closing ")", or 0 when there is none.
bool conditionHolds(const QString& s, cKIVService& service, const QString& ownTemplate, qsizetype* c) {
  QStringList noFiles;
  qsizetype g = pos(s, 3, QStringLiteral(">"));
  const QString tag = g ? mid(s, 3, g - 3) : mid(s, 3);
  // Read in Plain mode, so the comparison sees the unescaped value. noFiles catches pictures that
  // a SIMPLETEXT tag would collect, because that path renders with collecting switched on.
  const QString value = getTagValue(tag, service, ownTemplate, false, noFiles, rendermode::Plain);
  QString op;
  if (mid(s, g + 1, 1) == QLatin1String("=")) {
    op = QStringLiteral("=");
    g = g + 1;
  } else if (mid(s, g + 1, 2) == QLatin1String("!=")) {
    op = QStringLiteral("!=");
    g = g + 2;
  }
  *c = pos(s, g + 1, QStringLiteral(")"));
  // Without ")" the compared text runs to the end of the section.
  const QString compare = (*c ? mid(s, g + 1, *c - g - 1) : mid(s, g + 1)).toUpper();
  QString field;
  if (mid(tag, 5, 3) == QLatin1String("SIM"))
    field = QStringLiteral("SIMPLETEXT");
  else
    field = mid(tag, pos(tag, 5, QStringLiteral("_")) + 1);
  // With no operator and nothing before ")", compare is empty and the result is negated, so
  // "(<KIV_NOW_ITEMTITLE>)" holds when the title is not empty.
  bool equal;
  if (field.compare(QLatin1String("ITEMTYPE"), Qt::CaseInsensitive) == 0) {
    const qint64 type = templatenumbers::roundHalfEven(templatenumbers::leadingNumber(value));
    const struct {
      const char* words;
      qint64 a, b;
    } table[] = {{" SONG TRACK PLAYGRID 7 ", 7, 7},  {" ADVERT AD SPOTSET 4 ", 4, 4},
                 {" JINGLE RCART ID LINK 3 ", 3, 3}, {" NEWS NEWSAUDIO NEWSSTORY 42 41 ", 42, 41},
                 {" CART HDITEM 2 ", 2, 2},          {" VOICE VOICELINK VOICECUSTOM VCUSTOM 9 ", 9, 9}};
    qint64 a = 0, b = 0;
    for (const auto& row : table) {
      // The word is looked up with a space on both sides, so "AD" does not match inside "ADVERT".
      // A compared text with a space is refused, since "SONG TRACK" would otherwise match across
      // two words. An unknown word leaves a and b at 0.
      if (!compare.contains(QLatin1Char(' ')) && !compare.isEmpty() &&
          QString::fromLatin1(row.words).contains(QLatin1Char(' ') + compare + QLatin1Char(' '))) {
        a = row.a;
        b = row.b;
        break;
      }
    }
    // Two numbers are needed for the news row: NEWS equals both 42 and 41.
    equal = type == a || type == b;
  } else {
    equal = value.toUpper() == compare;
  }
  return op == QLatin1String("=") ? equal : !equal;
}

}  // namespace

QString getTagValue(const QString& tagTextIn, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode) {
  QString tagText = tagTextIn;
  QChar suffix;
  // The suffix is removed before the tag is split, so it never becomes part of the field name.
  if (tagText.endsWith(QLatin1Char('/')) || tagText.endsWith(QLatin1Char('\\')) || tagText.endsWith(QLatin1Char('^'))) {
    suffix = tagText.back();
    tagText.chop(1);
  }
  QString selector, rest, fieldWord;
  if (mid(tagText, 5, 3) == QLatin1String("SIM")) {
    selector = mid(tagText, 5);
    fieldWord = QStringLiteral("SIMPLETEXT");
  } else {
    // "KIV_NEXT3_CART_NUMBER" splits into selector "NEXT3", rest "CART_NUMBER" and fieldWord
    // "CART".
    const qsizetype f = pos(tagText, 5, QStringLiteral("_"));
    selector = f ? mid(tagText, 5, f - 5) : mid(tagText, 5);
    rest = mid(tagText, f + 1);
    const qsizetype u = pos(rest, 1, QStringLiteral("_"));
    fieldWord = u ? mid(rest, 1, u - 1) : rest;
  }

  PlayoutItemPtr item;
  const QString head = selector.left(3);
  if (head == QLatin1String("NOW")) {
    item = service.CurrentItem();
  } else if (head == QLatin1String("NEX") || head == QLatin1String("PRE")) {
    const qint64 n = templatenumbers::itemNumber(selector);
    // The limit is tested on the 64-bit number, before the cast to int could change it. Above 50
    // item stays null and the tag comes back as text.
    if (n <= 50) item = head == QLatin1String("NEX") ? service.NextItem(int(n)) : service.PreviousItem(int(n));
  } else if (head == QLatin1String("COM")) {
    item = service.ComingSoonItem();
  }

  // SIMPLETEXT renders the own template with an empty own template, so a SIMPLETEXT tag inside it
  // yields nothing and the recursion ends. Its values are already encoded by that inner call. An
  // unresolved tag returns its text without angle brackets and without its suffix.
  if (!item) {
    if (selector == QLatin1String("SIMPLETEXT"))
      return renderFormatText(ownTemplate, service, QString(), extraFiles, mode);
    if (selector == QLatin1String("SPECIAL"))
      return withMode(withCase(TextTools::TrimBlanks(service.GetSpecialElementByName(rest, true)), suffix), mode);
    return tagText;
  }

  if (fieldWord == QLatin1String("CARTNUMBER")) return xmlOnly(item->cartNumber, mode);
  if (fieldWord == QLatin1String("PICTUREFILENAME")) {
    if (item->cart && item->cart->numberPictures() >= 1) {
      const QString path = item->cart->pictureFileName(1);
      // The full path goes to the caller's list, while the text shows only the file name.
      if (collectFiles) AddUniqueToList(extraFiles, path, true);
      return xmlOnly(FileSystemTools::FileNameOf(path), mode);
    }
    return xmlOnly(service.NoPictureFileName, mode);
  }
  if (fieldWord == QLatin1String("ESTIMATEDSTARTDATETIMEUTC") ||
      fieldWord == QLatin1String("ESTIMATEDENDDATETIMEUTC")) {
    QString v = fieldWord == QLatin1String("ESTIMATEDSTARTDATETIMEUTC") ? item->estimatedStartDateTimeUTC()
                                                                        : item->estimatedEndDateTimeUTC();
    v = v.trimmed();
    // Drops the last character of the trimmed time text; an empty text stays empty.
    return xmlOnly(v.left(v.size() - 1), mode);
  }
  if (fieldWord == QLatin1String("DURATIONSECS"))
    return templatenumbers::wholeSecondsText(double(item->scheduledLength));

  QString value;
  if (fieldWord.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0)
    value = xmlText(item->property(QStringLiteral("XML"), {0}));
  else if (fieldWord.compare(QLatin1String("CART"), Qt::CaseInsensitive) == 0)
    value = item->cart ? cartValue(*item->cart, rest) : QString();
  else
    value = ReadObjectTag(*item, rest);
  return withMode(withCase(value, suffix), mode);
}

QString renderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate,
                         QStringList& extraFiles, int mode) {
  QString t = templateText;
  // Sections.
  qsizetype p = pos(t, 1, QStringLiteral("[(<KIV"));
  // The loop starts at the first conditional section, so brackets before it stay, and a template
  // without one keeps its brackets. From there on, a plain "[text]" loses its brackets too.
  while (p != 0 && p != t.size()) {
    // "[[" is stepped over and both brackets stay in the output.
    if (mid(t, p + 1, 1) == QLatin1String("[")) {
      p = p + 1;
    } else {
      // The first "]" closes the section, so sections do not nest.
      const qsizetype close = pos(t, p + 1, QStringLiteral("]"));
      const qsizetype e = close ? close : t.size();
      QString s = close ? mid(t, p + 1, close - p - 1) : mid(t, p + 1);
      if (!s.isEmpty() && s.startsWith(QLatin1String("(<KIV"))) {
        qsizetype c = 0;
        s = conditionHolds(s, service, ownTemplate, &c) ? mid(s, c + 1) : QString();
      }
      t = before(t, p) + s + after(t, e);
      // p moves to the last inserted character, so the kept text is not searched again. With p = 2
      // and "ab" inserted, p becomes 3 and the next search starts at 4.
      p = p + s.size() - 1;
    }
    p = pos(t, p + 1, QStringLiteral("["));
  }
  // Tags.
  p = pos(t, 1, QStringLiteral("<"));
  // Runs after the sections, so a "[" inside a title is never taken for a section. Inserted values
  // are skipped as above, so a "<" in a title starts no tag.
  while (p != 0 && p != t.size()) {
    if (mid(t, p, 4) == QLatin1String("<KIV")) {
      const qsizetype close = pos(t, p + 1, QStringLiteral(">"));
      const qsizetype e = close ? close : t.size();
      const QString tag = close ? mid(t, p + 1, close - p - 1) : mid(t, p + 1);
      const QString v = getTagValue(tag, service, ownTemplate, true, extraFiles, mode);
      t = before(t, p) + v + after(t, e);
      p = p + v.size() - 1;
    } else {
      // The character after a "<" that opens no tag is skipped as well, so in "<<KIV" the second
      // "<" is not examined.
      p = p + 1;
    }
    p = pos(t, p + 1, QStringLiteral("<"));
  }
  return t;
}

// Here the text between "<" and ">" is a file name, whatever it starts with. A file with empty
// content removes its tag; "<>" and an unclosed "<" stay.
QString expandTemplateFiles(const QString& text, cKIVService& service) {
  QString t = text;
  if (t.startsWith(QLatin1String("####"))) t = t.mid(4);
  qsizetype p = pos(t, 1, QStringLiteral("<"));
  while (p != 0) {
    const qsizetype e = pos(t, p + 1, QStringLiteral(">"));
    const QString name = e ? mid(t, p + 1, e - p - 1) : QString();
    if (!name.isEmpty() && e >= 1) {
      const QString content = ReadTemplateFile(name);
      QStringList dropped;
      const QString rendered =
          content.isEmpty() ? QString() : renderFormatText(content, service, QString(), dropped, 0);
      t = before(t, p) + rendered + after(t, e);
      // The search resumes just past the inserted text, so file names inside a rendered template
      // are not expanded and a template naming itself cannot loop.
      p = pos(t, p + rendered.size(), QStringLiteral("<"));
    } else {
      p = pos(t, p + 1, QStringLiteral("<"));
    }
  }
  return t;
}

}  // namespace kestrune::reference
