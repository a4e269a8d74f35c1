#include "templates/TemplateRenderer.h"

#include <cmath>
#include <limits>

#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/TextTools.h"
#include "common/UrlCoding.h"
#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "templates/ObjectTags.h"

// Positions below are 1-based, as the template language defines them: pos(text, from, what)
// gives the 1-based position of `what` at or after `from`, or 0.
namespace kestrune {

namespace {

qsizetype pos(const QString& text, qsizetype from, QChar what) {
  if (from < 1) from = 1;
  if (from > text.size()) return 0;
  const qsizetype at = text.indexOf(what, from - 1);
  return at < 0 ? 0 : at + 1;
}
// Characters from 1-based `start`, `length` of them (all the rest when negative).
QString mid(const QString& text, qsizetype start, qsizetype length = -1) {
  if (start < 1) start = 1;
  if (start > text.size()) return {};
  return text.mid(start - 1, length);
}
QChar charAt(const QString& text, qsizetype p) {
  return (p >= 1 && p <= text.size()) ? text.at(p - 1) : QChar();
}

// Rounds halves to the even neighbour, as the Windows program's conversions do. A value beyond
// the 64-bit range saturates (converting it would be undefined); not a number gives 0.
qint64 roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(r);
}

// A number of seconds rounded to a whole number (halves to even) as decimal text, whatever its
// size: beyond the 64-bit range the whole digits of the rounded value. Not a number or an
// infinite value gives "0".
QString wholeSecondsText(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  const double r = std::nearbyint(v);
  if (r > -9223372036854775808.0 && r < 9223372036854775808.0) return QString::number(static_cast<qint64>(r));
  return QString::number(r, 'f', 0);
}

// The numeric value a text begins with (leading blanks skipped), like the Windows program's Val.
double leadingNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  bool digits = false;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i, digits = true;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i, digits = true;
  }
  if (!digits) return 0;
  if (i - start < 10) {  // a plain whole number: no floating-point parse needed
    bool whole = true;
    qint64 n = 0;
    for (qsizetype k = start; k < i && whole; ++k) {
      if (text[k].isDigit()) n = n * 10 + (text[k].unicode() - '0');
      else whole = k == start && text[k] == QLatin1Char('+');
    }
    if (whole) return double(n);
  }
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok ? v : 0;
}

// Item number of a NEXT or PREVIOUS selector: the number its fifth character on begins with;
// missing, zero or negative means 1.
qint64 itemNumber(const QString& selector) {
  const qint64 n = roundHalfEven(leadingNumber(QStringView(selector).mid(std::min<qsizetype>(4, selector.size()))));
  return n < 1 ? 1 : n;
}

// XMLEscape, without its five passes over values that hold nothing to escape.
QString xmlEscaped(const QString& v) {
  for (QChar c : v)
    if (c == QLatin1Char('&') || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
        c == QLatin1Char('>'))
      return XMLEscape(v);
  return v;
}

enum class CaseSuffix { None, Upper, Lower, Proper };

QString applyCase(const QString& v, CaseSuffix c) {
  switch (c) {
    case CaseSuffix::Upper: return v.toUpper();
    case CaseSuffix::Lower: return v.toLower();
    case CaseSuffix::Proper: return ProperCase(v);
    case CaseSuffix::None: break;
  }
  return v;
}

QString applyMode(const QString& v, int mode) {
  if (v.isEmpty()) return v;
  if (mode == rendermode::Url) return URLEncode(v, true);
  if (mode == rendermode::Xml) return xmlEscaped(v);
  return v;
}

// Values the renderer inserts as they are (file names, numbers, UTC stamps) are still escaped in
// XML mode: a picture name holding "&" must not break the document.
QString applyXmlOnly(const QString& v, int mode) { return mode == rendermode::Xml ? xmlEscaped(v) : v; }

QString cartValue(const PlayoutItem& item, const QString& rest) {
  if (!item.cart) return {};
  const PlayoutCart& cart = *item.cart;
  const QString sub = mid(rest, 6).toUpper();
  static const QStringList timings = {
      QStringLiteral("AUDIOLENGTH"), QStringLiteral("INTROSTART"), QStringLiteral("INTROMID"),
      QStringLiteral("INTROEND"),    QStringLiteral("INTROLENGTH"), QStringLiteral("HOOKSTART"),
      QStringLiteral("HOOKEND"),     QStringLiteral("HOOKLENGTH"),  QStringLiteral("EXTRO")};
  if (sub == QLatin1String("NUMBER")) return cart.number;
  if (sub == QLatin1String("XML")) return xmlText(cart.property(QStringLiteral("XML")));
  if (sub == QLatin1String("AUDIOFORMAT")) return cart.audioFormat ? cart.audioFormat->description : QString();
  for (const QString& t : timings) {
    if (!sub.startsWith(t)) continue;
    const QStringView form = QStringView(sub).mid(t.size());
    const QVariantList index{1};
    if (form.isEmpty()) return playoutNumberText(cart.property(t, index).toFloat());
    if (form == QLatin1String("STRING")) return cart.property(t + QStringLiteral("String"), index).toString();
    if (form == QLatin1String("MS")) return playoutNumberText(cart.property(t + QStringLiteral("MS"), index).toFloat());
  }
  return ReadObjectTag(cart, QStringView(rest).mid(5));
}

}  // namespace

void AddUniqueToList(QStringList& list, const QString& text, bool compareWholeText) {
  if (list.isEmpty()) {
    list << text;
    return;
  }
  const QString key = compareWholeText ? text.toLower() : FileSystemTools::FileNameOf(text).toLower();
  for (const QString& entry : list) {
    const QString e = compareWholeText ? entry.toLower() : FileSystemTools::FileNameOf(entry).toLower();
    if (e == key) return;
  }
  list << text;
}

QString GetTagValue(const QString& tagTextIn, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode) {
  QStringView tagText = tagTextIn;
  CaseSuffix suffix = CaseSuffix::None;
  if (!tagText.isEmpty()) {
    const QChar last = tagText.back();
    if (last == QLatin1Char('/')) suffix = CaseSuffix::Upper;
    if (last == QLatin1Char('\\')) suffix = CaseSuffix::Lower;
    if (last == QLatin1Char('^')) suffix = CaseSuffix::Proper;
    if (suffix != CaseSuffix::None) tagText.chop(1);
  }

  // Characters from the fifth on: the selector, then "_" and the rest (the field and its words).
  const QStringView fromFifth = tagText.size() > 4 ? tagText.mid(4) : QStringView();
  QStringView selector, rest, fieldWord;
  if (fromFifth.startsWith(QLatin1String("SIM"))) {
    selector = fromFifth;
    fieldWord = u"SIMPLETEXT";
  } else {
    const qsizetype f = fromFifth.indexOf(QLatin1Char('_'));
    selector = f < 0 ? fromFifth : fromFifth.left(f);
    rest = f < 0 ? tagText : fromFifth.mid(f + 1);
    const qsizetype u = rest.indexOf(QLatin1Char('_'));
    fieldWord = u < 0 ? rest : rest.left(u);
  }

  PlayoutItemPtr item;
  const QStringView head = QStringView(selector).left(3);
  if (head == QLatin1String("NOW")) {
    item = service.CurrentItem();
  } else if (head == QLatin1String("NEX") || head == QLatin1String("PRE")) {
    const qint64 n = itemNumber(selector.toString());
    if (n <= cKIVService::kItemSlots)
      item = head == QLatin1String("NEX") ? service.NextItem(int(n)) : service.PreviousItem(int(n));
  } else if (head == QLatin1String("COM")) {
    item = service.ComingSoonItem();
  }

  if (!item) {
    if (selector == QLatin1String("SIMPLETEXT"))
      return RenderFormatText(ownTemplate, service, QString(), extraFiles, mode);
    if (selector == QLatin1String("SPECIAL"))
      return applyMode(
          applyCase(TextTools::TrimBlanks(service.GetSpecialElementByName(rest.toString(), true)), suffix), mode);
    return tagText.toString();
  }

  if (fieldWord == QLatin1String("CARTNUMBER")) return applyXmlOnly(item->cartNumber, mode);
  if (fieldWord == QLatin1String("PICTUREFILENAME")) {
    if (item->cart && item->cart->numberPictures() >= 1) {
      const QString path = item->cart->pictureFileName(1);
      if (collectFiles) AddUniqueToList(extraFiles, path, true);
      return applyXmlOnly(FileSystemTools::FileNameOf(path), mode);
    }
    return applyXmlOnly(service.NoPictureFileName, mode);
  }
  if (fieldWord == QLatin1String("ESTIMATEDSTARTDATETIMEUTC") || fieldWord == QLatin1String("ESTIMATEDENDDATETIMEUTC")) {
    QString v = (fieldWord == QLatin1String("ESTIMATEDSTARTDATETIMEUTC") ? item->estimatedStartDateTimeUTC()
                                                                         : item->estimatedEndDateTimeUTC())
                    .trimmed();
    if (!v.isEmpty()) v.chop(1);
    return applyXmlOnly(v, mode);
  }
  if (fieldWord == QLatin1String("DURATIONSECS")) return wholeSecondsText(double(item->scheduledLength));

  QString value;
  if (fieldWord.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0)
    value = xmlText(item->property(QStringLiteral("XML"), {0}));
  else if (fieldWord.compare(QLatin1String("CART"), Qt::CaseInsensitive) == 0)
    value = cartValue(*item, rest.toString());
  else
    value = ReadObjectTag(*item, rest);
  return applyMode(applyCase(value, suffix), mode);
}

namespace {

// Decides one optional section's content `s` (which begins "(<KIV"): its text when the condition
// holds, else "".
QString sectionText(const QString& s, cKIVService& service, const QString& ownTemplate) {
  QStringList noFiles;
  const qsizetype g0 = pos(s, 3, QLatin1Char('>'));
  const QString conditionTag = g0 ? mid(s, 3, g0 - 3) : mid(s, 3);
  const QString value = GetTagValue(conditionTag, service, ownTemplate, false, noFiles, rendermode::Plain);
  qsizetype g = g0;
  bool equalOperator = false;
  if (charAt(s, g + 1) == QLatin1Char('=')) {
    equalOperator = true;
    g = g + 1;
  } else if (mid(s, g + 1, 2) == QLatin1String("!=")) {
    g = g + 2;
  }
  const qsizetype c = pos(s, g + 1, QLatin1Char(')'));
  const QString compare = (c ? mid(s, g + 1, c - g - 1) : mid(s, g + 1)).toUpper();

  // The tag's field: the text after the selector's "_".
  QStringView field;
  if (mid(conditionTag, 5, 3) == QLatin1String("SIM")) {
    field = u"SIMPLETEXT";
  } else {
    const qsizetype f = pos(conditionTag, 5, QLatin1Char('_'));
    field = QStringView(conditionTag).mid(f);
  }
  bool equal;
  if (field.compare(QLatin1String("ITEMTYPE"), Qt::CaseInsensitive) == 0) {
    const qint64 type = roundHalfEven(leadingNumber(value));
    static const QStringList songs = {"SONG", "TRACK", "PLAYGRID", "7"};
    static const QStringList adverts = {"ADVERT", "AD", "SPOTSET", "4"};
    static const QStringList jingles = {"JINGLE", "RCART", "ID", "LINK", "3"};
    static const QStringList news = {"NEWS", "NEWSAUDIO", "NEWSSTORY", "42", "41"};
    static const QStringList carts = {"CART", "HDITEM", "2"};
    static const QStringList voices = {"VOICE", "VOICELINK", "VOICECUSTOM", "VCUSTOM", "9"};
    if (songs.contains(compare)) equal = type == 7;
    else if (adverts.contains(compare)) equal = type == 4;
    else if (jingles.contains(compare)) equal = type == 3;
    else if (news.contains(compare)) equal = type == 42 || type == 41;
    else if (carts.contains(compare)) equal = type == 2;
    else if (voices.contains(compare)) equal = type == 9;
    else equal = type == 0;
  } else {
    equal = value.toUpper() == compare;
  }
  const bool holds = equalOperator ? equal : !equal;
  return holds ? mid(s, c + 1) : QString();
}

// Both passes copy the text into a new one as they go: what they put in place of a section or a
// tag is never scanned again, so only the untouched rest of the input is searched.

// Pass 1: optional sections. From the first "[(<KIV" on, each "[" opens a section up to the next
// "]" (or the end); "[[" is passed over; a "[" that is the last character ends the pass.
QString renderSections(const QString& src, cKIVService& service, const QString& ownTemplate) {
  qsizetype i = src.indexOf(QLatin1String("[(<KIV"));
  if (i < 0) return src;
  QString out;
  out.reserve(src.size());
  out.append(QStringView(src).left(i));
  const qsizetype last = src.size() - 1;
  auto copyToNextBracket = [&](qsizetype from) {
    const qsizetype j = from > last ? -1 : src.indexOf(QLatin1Char('['), from);
    out.append(QStringView(src).mid(from, (j < 0 ? src.size() : j) - from));
    return j;
  };
  while (i >= 0 && i != last) {
    if (src.at(i + 1) == QLatin1Char('[')) {
      out.append(QLatin1String("[["));
      i = copyToNextBracket(i + 2);
      continue;
    }
    const qsizetype close = src.indexOf(QLatin1Char(']'), i + 1);
    const qsizetype after = close < 0 ? src.size() : close + 1;
    const QString s = src.mid(i + 1, (close < 0 ? src.size() : close) - i - 1);
    if (!s.isEmpty() && s.startsWith(QLatin1String("(<KIV")))
      out.append(sectionText(s, service, ownTemplate));
    else
      out.append(s);  // no condition: the brackets go, the content stays
    i = copyToNextBracket(after);
  }
  if (i >= 0) out.append(QStringView(src).mid(i));
  return out;
}

// Pass 2: tags. Every "<KIV" up to the next ">" (or the end) is a tag; after any other "<" the
// next character is passed over too; a "<" that is the last character ends the pass.
QString renderTags(const QString& src, cKIVService& service, const QString& ownTemplate, QStringList& extraFiles,
                   int mode) {
  qsizetype i = src.indexOf(QLatin1Char('<'));
  if (i < 0) return src;
  QString out;
  out.reserve(src.size() + src.size() / 2);
  out.append(QStringView(src).left(i));
  const qsizetype last = src.size() - 1;
  auto copyToNextAngle = [&](qsizetype from, qsizetype copyFrom) {
    const qsizetype j = from > last ? -1 : src.indexOf(QLatin1Char('<'), from);
    out.append(QStringView(src).mid(copyFrom, (j < 0 ? src.size() : j) - copyFrom));
    return j;
  };
  while (i >= 0 && i != last) {
    if (QStringView(src).mid(i, 4) == QLatin1String("<KIV")) {
      const qsizetype close = src.indexOf(QLatin1Char('>'), i + 1);
      const qsizetype after = close < 0 ? src.size() : close + 1;
      out.append(GetTagValue(src.mid(i + 1, (close < 0 ? src.size() : close) - i - 1), service, ownTemplate, true,
                             extraFiles, mode));
      i = copyToNextAngle(after, after);
    } else {
      i = copyToNextAngle(i + 2, i);
    }
  }
  if (i >= 0) out.append(QStringView(src).mid(i));
  return out;
}

}  // namespace

QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate,
                         QStringList& extraFiles, int mode) {
  if (templateText.isEmpty()) return {};
  return renderTags(renderSections(templateText, service, ownTemplate), service, ownTemplate, extraFiles, mode);
}

QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate, int mode) {
  QStringList files;
  return RenderFormatText(templateText, service, ownTemplate, files, mode);
}

bool IsPlainTemplateFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}

QString ReadTemplateFile(const QString& name) {
  // Only a plain file name inside the template folder: a text from outside (an item title from
  // the controller) must not be able to read other files.
  const PlayoutGeneralInterface* general = PlayoutGeneralInterface::current();
  if (!general || !IsPlainTemplateFileName(name)) return {};
  const QString folder = general->fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  if (folder.isEmpty()) return {};
  // Found without regard to case, as the Windows program found its template files.
  const QString file = findFileNoCase(folder, name);
  return file.isEmpty() ? QString() : FileSystemTools::ReadTextFile(file);
}

QString ExpandTemplateFiles(const QString& text, cKIVService& service) {
  QString t = text;
  if (t.startsWith(QLatin1String("####"))) t.remove(0, 4);
  qsizetype p = pos(t, 1, QLatin1Char('<'));
  while (p != 0) {
    const qsizetype e = pos(t, p + 1, QLatin1Char('>'));
    const QString name = e ? mid(t, p + 1, e - p - 1) : QString();
    if (!name.isEmpty() && e >= 1) {
      const QString content = ReadTemplateFile(name);
      QString rendered;
      if (!content.isEmpty()) rendered = RenderFormatText(content, service, QString(), rendermode::Plain);
      t = mid(t, 1, p - 1) + rendered + mid(t, e + 1);
      p = pos(t, p + rendered.size(), QLatin1Char('<'));
    } else {
      p = pos(t, p + 1, QLatin1Char('<'));
    }
  }
  return t;
}

QString UpgradeLegacyTags(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("_ITEMNAME>"), QLatin1String("_ITEMTITLE>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTISTS>"), QLatin1String("_ARTISTNAMES>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST1NAME>"), QLatin1String("_ARTISTNAME_1>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST2NAME>"), QLatin1String("_ARTISTNAME_2>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST3NAME>"), QLatin1String("_ARTISTNAME_3>"), Qt::CaseInsensitive);
  return t;
}

void InstallServiceRenderers() {
  cKIVService::setRenderFormatText(
      [](const QString& text, cKIVService& service) { return RenderFormatText(text, service, QString(), rendermode::Plain); });
  cKIVService::setExpandTemplateFiles([](const QString& text, cKIVService& service) {
    return ExpandTemplateFiles(text, service);
  });
}

}  // namespace kestrune
