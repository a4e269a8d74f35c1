#include "templates/TemplateProgram.h"

#include <QVarLengthArray>

#include "templates/FieldCatalogue.h"
#include "templates/TemplateCache.h"
#include "templates/TemplateNumbers.h"
#include "templates/TemplateRenderer.h"
#include "templates/TemplateText.h"

namespace kestrune {

using templatetext::charAt1;
using templatetext::mid1;
using templatetext::pos1;

namespace {

enum Variant { kWholeTemplate = 0, kTagsOnly = 1 };

CompiledTextCache<TemplateProgram>& programCache() {
  thread_local CompiledTextCache<TemplateProgram> cache(64, qsizetype(1) << 20);
  return cache;
}

// value.toUpper() == upper, without a copy for ASCII values.
bool equalsInUpperCase(QStringView value, const QString& upper) {
  if (upper.isEmpty()) return value.isEmpty();
  if (templatetext::isAscii(value)) {
    if (value.size() != upper.size()) return false;  // ASCII keeps its length in upper case
    for (qsizetype i = 0; i < value.size(); ++i)
      if (templatetext::asciiUpper(value[i].unicode()) != upper[i].unicode()) return false;
    return true;
  }
  return value.toString().toUpper() == upper;
}

// The item types an ITEMTYPE condition's word (in upper case) stands for (two equal numbers for
// one type); any other word stands for the empty item.
void itemTypesOfWord(const QString& word, qint64* a, qint64* b) {
  *a = *b = 0;
  for (const ItemTypeWords& group : itemTypeWords()) {
    if (!group.words.contains(word)) continue;
    *a = group.type;
    *b = group.alsoType;
    return;
  }
}

}  // namespace

void TemplateProgram::addText(qsizetype from, qsizetype length, const QString& source, int condition) {
  if (length <= 0) return;
  if (condition < 0 && !segments_.empty() && segments_.back().condition < 0) {
    segments_.back().length += length;  // kept text next to kept text is one run
  } else {
    Segment s;
    s.condition = condition;
    s.offset = pool_.size();
    s.length = length;
    segments_.push_back(s);
  }
  pool_.append(QStringView(source).mid(from, length));
}

// One section's content `s` (which begins "(<KIV"): its condition, and the text it shows when
// the condition holds.
void TemplateProgram::compileSection(const QString& s) {
  Condition c;
  const qsizetype g0 = pos1(s, 3, QLatin1Char('>'));
  const QStringView conditionTag = g0 ? mid1(s, 3, g0 - 3) : mid1(s, 3);
  c.tag = compileTag(conditionTag, slots_);
  qsizetype g = g0;
  if (charAt1(s, g + 1) == QLatin1Char('=')) {
    c.equalOperator = true;
    g = g + 1;
  } else if (mid1(s, g + 1, 2) == QLatin1String("!=")) {
    g = g + 2;
  }
  const qsizetype close = pos1(s, g + 1, QLatin1Char(')'));
  c.compare = (close ? mid1(s, g + 1, close - g - 1) : mid1(s, g + 1)).toString().toUpper();

  // The tag's field: the text after the selector's "_".
  QStringView field;
  if (mid1(conditionTag, 5, 3) == QLatin1String("SIM")) {
    field = u"SIMPLETEXT";
  } else {
    const qsizetype f = pos1(conditionTag, 5, QLatin1Char('_'));
    field = conditionTag.mid(f);
  }
  c.itemType = field.compare(QLatin1String("ITEMTYPE"), Qt::CaseInsensitive) == 0;
  if (c.itemType) itemTypesOfWord(c.compare, &c.typeA, &c.typeB);
  conditions_.push_back(std::move(c));
  // The text after the ")"; without one, the whole content.
  addText(close, s.size() - close, s, int(conditions_.size() - 1));
}

std::shared_ptr<const TemplateProgram> TemplateProgram::compile(const QString& src) {
  std::shared_ptr<TemplateProgram> p(new TemplateProgram);
  // Sections: from the first "[(<KIV" on, each "[" opens a section up to the next "]" (or the
  // end); "[[" is passed over; a "[" that is the last character ends them.
  qsizetype i = src.indexOf(QLatin1String("[(<KIV"));
  if (i < 0) {
    p->pool_ = keptText(src);
    p->segments_.push_back(Segment{-1, 0, src.size(), 0, 0});
    p->tokenize();
    return p;
  }
  p->addText(0, i, src, -1);
  const qsizetype last = src.size() - 1;
  auto copyToNextBracket = [&](qsizetype from) {
    const qsizetype j = from > last ? -1 : src.indexOf(QLatin1Char('['), from);
    p->addText(from, (j < 0 ? src.size() : j) - from, src, -1);
    return j;
  };
  while (i >= 0 && i != last) {
    if (src.at(i + 1) == QLatin1Char('[')) {
      p->addText(i, 2, src, -1);
      i = copyToNextBracket(i + 2);
      continue;
    }
    const qsizetype close = src.indexOf(QLatin1Char(']'), i + 1);
    const qsizetype after = close < 0 ? src.size() : close + 1;
    const qsizetype length = (close < 0 ? src.size() : close) - i - 1;
    if (length > 0 && QStringView(src).mid(i + 1, length).startsWith(QLatin1String("(<KIV")))
      p->compileSection(src.mid(i + 1, length));
    else
      p->addText(i + 1, length, src, -1);  // no condition: the brackets go, the content stays
    i = copyToNextBracket(after);
  }
  if (i >= 0) p->addText(i, src.size() - i, src, -1);
  p->tokenize();
  return p;
}

std::shared_ptr<const TemplateProgram> TemplateProgram::compileTags(const QString& text) {
  std::shared_ptr<TemplateProgram> p(new TemplateProgram);
  p->pool_ = keptText(text);
  if (!text.isEmpty()) p->segments_.push_back(Segment{-1, 0, text.size(), 0, 0});
  p->tokenize();
  return p;
}

// Tags: every "<KIV" up to the next ">" (or the end) is a tag; after any other "<" the next
// character is passed over too; a "<" that is the last character ends them. Each segment is
// read on its own; where the end of one would read on into what follows, the segments are
// joined at rendering instead.
void TemplateProgram::tokenize() {
  size_t segmentStart = 0;
  auto literal = [&](qsizetype offset, qsizetype length) {
    if (length <= 0) return;
    if (tokens_.size() > segmentStart && tokens_.back().tag < 0 &&
        tokens_.back().offset + tokens_.back().length == offset)
      tokens_.back().length += length;
    else
      tokens_.push_back(Token{offset, length, -1});
  };
  for (size_t n = 0; n < segments_.size(); ++n) {
    Segment& seg = segments_[n];
    seg.firstToken = segmentStart = tokens_.size();
    const QStringView src = QStringView(pool_).mid(seg.offset, seg.length);
    const qsizetype base = seg.offset;
    bool openEnd = false;  // the segment's end would read on into the next one
    qsizetype i = src.indexOf(QLatin1Char('<'));
    literal(base, i < 0 ? src.size() : i);
    const qsizetype last = src.size() - 1;
    auto nextAngle = [&](qsizetype from) { return from > last ? qsizetype(-1) : src.indexOf(QLatin1Char('<'), from); };
    while (i >= 0 && i != last) {
      qsizetype from;  // where the search for the next "<" goes on, and the literal run from there
      if (src.mid(i, 4) == QLatin1String("<KIV")) {
        const qsizetype close = src.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0) openEnd = true;
        tags_.push_back(compileTag(src.mid(i + 1, (close < 0 ? src.size() : close) - i - 1), slots_));
        tokens_.push_back(Token{0, 0, int(tags_.size() - 1)});
        from = close < 0 ? src.size() : close + 1;
      } else {
        // "<K" or "<KI" at the end might still become "<KIV" with the text that follows.
        if (src.size() - i < 4 && QLatin1String("<KIV").startsWith(src.mid(i))) openEnd = true;
        literal(base + i, 2);  // the character after the "<" goes with it
        from = i + 2;
      }
      const qsizetype j = nextAngle(from);
      literal(base + from, (j < 0 ? src.size() : j) - from);
      i = j;
    }
    if (i >= 0) {  // a final "<"
      openEnd = true;
      literal(base + i, src.size() - i);
    }
    seg.endToken = tokens_.size();
    if (openEnd && n + 1 < segments_.size()) joinSegments_ = true;
  }
}

bool TemplateProgram::holds(const Condition& c, RenderContext& context, TextWriter& scratch) const {
  bool equal;
  if (c.itemType) {
    qint64 type = 0;
    if (!readTagWholeNumber(c.tag, context, &type)) {
      scratch.resize(0);
      appendTagValue(c.tag, context, scratch, false);
      type = templatenumbers::roundHalfEven(templatenumbers::leadingNumber(scratch.view()));
    }
    equal = type == c.typeA || type == c.typeB;
  } else {
    scratch.resize(0);
    appendTagValue(c.tag, context, scratch, false);
    equal = equalsInUpperCase(scratch.view(), c.compare);
  }
  return c.equalOperator ? equal : !equal;
}

void TemplateProgram::render(TextWriter& out, cKIVService& service, const QString& ownTemplate, QStringList* files,
                             int mode) const {
  RenderContext context(service, ownTemplate, files, mode, slots_);
  // All conditions first, in plain mode and collecting no pictures, as the section pass decides
  // them before any tag is read.
  QVarLengthArray<bool, 16> shown(qsizetype(conditions_.size()));
  if (!conditions_.empty()) {
    context.files = nullptr;
    context.mode = rendermode::Plain;
    QString scratchText;
    TextWriter scratch(scratchText);
    for (size_t k = 0; k < conditions_.size(); ++k) shown[qsizetype(k)] = holds(conditions_[k], context, scratch);
    context.files = files;
    context.mode = mode;
  }
  auto kept = [&](const Segment& s) { return s.condition < 0 || shown[s.condition]; };

  if (joinSegments_) {
    QString joined;
    for (const Segment& s : segments_)
      if (kept(s)) joined.append(QStringView(pool_).mid(s.offset, s.length));
    if (joined.isEmpty()) return;
    programCache()
        .get(joined, kTagsOnly, [](const QString& t) { return compileTags(t); })
        ->render(out, service, ownTemplate, files, mode);
    return;
  }

  out.reserve(lastSize_);
  const qsizetype start = out.size();
  const char16_t* text = reinterpret_cast<const char16_t*>(pool_.constData());
  for (const Segment& s : segments_) {
    if (!kept(s)) continue;
    for (size_t t = s.firstToken; t < s.endToken; ++t) {
      const Token& token = tokens_[t];
      if (token.tag < 0)
        out.append(QStringView(text + token.offset, token.length));
      else
        appendTagValue(tags_[size_t(token.tag)], context, out, true);
    }
  }
  lastSize_ = out.size() - start;
}

void renderTemplateInto(TextWriter& out, const QString& text, cKIVService& service, const QString& ownTemplate,
                        QStringList* files, int mode) {
  if (text.isEmpty()) return;
  programCache()
      .get(text, kWholeTemplate, [](const QString& t) { return TemplateProgram::compile(t); })
      ->render(out, service, ownTemplate, files, mode);
}

}  // namespace kestrune
