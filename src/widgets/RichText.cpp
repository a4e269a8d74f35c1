/*
 * Converts between RTF bytes and a QTextDocument, covering text, bold, italic, underline, size and
 * paragraph breaks. For reading, Parser turns the bytes into a flat list of runs, and read
 * replaces the document's content only once the whole input has parsed. For writing, the
 * document's blocks and fragments are walked and control words are emitted only where the format
 * changes. Both directions share CharFormat, with sizes in half points.
 */
#include "widgets/RichText.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HexDigits.h"

namespace kestrune::richtext {

namespace {

// Limits nesting, and so the size of the state stack; one more open group makes the whole parse
// fail.
constexpr int kMaxDepth = 256;

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Twice the point size, as in the "\fs" word: 21 stands for 10.5 points.
  int halfPoints = 0;  // 0: the document's default size

  bool operator==(const CharFormat&) const = default;
};

// What a group inherits and gives back: saved at "{" and restored at "}", so changes made inside a
// group end with it.
struct GroupState {
  CharFormat format;
  int unicodeSkip = 1;   // characters after "\u" that stand in for readers without Unicode
  bool skipped = false;  // a destination we do not show (font table, pictures, ...)
};

// A stretch of text in one format, or a paragraph break, whose text stays empty.
struct Run {
  QString text;
  CharFormat format;
  bool paragraphBreak = false;
};

// Destinations whose whole group is read and dropped.
bool isSkippedDestination(const QByteArray& word) {
  // Compared exactly, including case. The word may stand anywhere in its group; everything from
  // there to the closing brace is dropped.
  static const char* const names[] = {
      "fonttbl",      "colortbl",          "stylesheet", "info",      "pict",     "object",     "header",
      "footer",       "headerl",           "headerr",    "headerf",   "footerl",  "footerr",    "footerf",
      "listtable",    "listoverridetable", "rsidtbl",    "generator", "xmlnstbl", "themedata",  "colorschememapping",
      "latentstyles", "datastore",         "filetbl",    "revtbl",    "mmathPr",  "fldinst",    "nonshppict",
      "pgdsctbl",     "listtext",          "bkmkstart",  "bkmkend",   "footnote", "annotation", "userprops"};
  for (const char* n : names)
    if (word == n) return true;
  return false;
}

// For a single parse: the position and the runs are not reset. It keeps a reference to the input,
// which must outlive it.
class Parser {
 public:
  explicit Parser(const QByteArray& in) : in_(in) {}

  std::optional<std::vector<Run>> parse() {
    // The header: "{\rtf" after optional blanks.
    while (pos_ < in_.size() && isBlank(in_[pos_])) ++pos_;
    if (!in_.mid(pos_, 5).startsWith("{\\rtf")) return std::nullopt;

    std::vector<GroupState> stack;
    GroupState state;
    int pendingSkip = 0;

    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        if (++depth_ > kMaxDepth) return std::nullopt;
        // The new group goes on with the same state, including skipped, so groups nested in a
        // dropped destination are dropped too.
        stack.push_back(state);
        pendingSkip = 0;
        // "\*" marks a destination that a reader may ignore if it does not know it; here its group
        // is always dropped.
        if (in_.mid(pos_, 2) == "\\*") {
          pos_ += 2;
          state.skipped = true;
        }
      } else if (c == '}') {
        if (stack.empty()) return std::nullopt;
        // In "{\rtf1\b a{\i b}c}" this makes "c" bold but no longer italic.
        state = stack.back();
        stack.pop_back();
        --depth_;
        pendingSkip = 0;
        if (stack.empty()) {
          // The outer group is complete; only blanks and NULs may follow it.
          for (; pos_ < in_.size(); ++pos_)
            if (!isBlank(in_[pos_]) && in_[pos_] != '\0') return std::nullopt;
          closed_ = true;
          break;
        }
      } else if (c == '\\') {
        if (!controlWord(state, pendingSkip)) return std::nullopt;
      } else if (c == '\r' || c == '\n') {
        // Line ends in the file carry no meaning.
      } else {
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        if (!state.skipped) appendChar(state, decodeByte(static_cast<unsigned char>(c)));
      }
    }
    if (!closed_) return std::nullopt;  // unbalanced: a group was never closed
    return std::move(runs_);
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // Bytes below 0x80 are ASCII in any case. Others go through the document's decoder, or the
  // program's code page if there is none or it yields nothing.
  QChar decodeByte(unsigned char b) {
    if (b < 0x80) return QChar(b);
    if (decoder_) {
      const char raw = static_cast<char>(b);
      const QString s = (*decoder_)(QByteArrayView(&raw, 1));
      if (!s.isEmpty()) return s.at(0);
    }
    return codepage::charOf(b);
  }

  void setCodePage(int cp) {
    // Dropping the decoder first means that an unsupported code page falls back to the program's
    // own, not to one declared earlier.
    decoder_.reset();
    if (cp == 65001 || cp <= 0 || cp == codepage::current()) return;  // the program's own code page
    auto d = std::make_unique<QStringDecoder>(QStringLiteral("windows-%1").arg(cp).toLatin1().constData());
    if (d->isValid()) decoder_ = std::move(d);
  }

  // Extends the last run while the format stays the same, so a uniform stretch becomes one
  // insertion in read. A paragraph break always starts a new run.
  void appendChar(const GroupState& state, QChar ch) {
    if (!runs_.empty() && !runs_.back().paragraphBreak && runs_.back().format == state.format) {
      runs_.back().text.append(ch);
    } else {
      runs_.push_back(Run{QString(ch), state.format, false});
    }
  }

  void appendParagraph(const GroupState& state) {
    Run r;
    r.format = state.format;
    r.paragraphBreak = true;
    runs_.push_back(r);
  }

  // After a backslash. Returns false on a malformed escape.
  bool controlWord(GroupState& state, int& pendingSkip) {
    if (pos_ >= in_.size()) return false;
    const char c = in_[pos_];
    if (!isLetter(c)) {
      // A symbol is exactly one character and takes no delimiter: a space after "\~" is text.
      ++pos_;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          if (pendingSkip > 0) {
            --pendingSkip;
          } else if (!state.skipped) {
            appendChar(state, QChar::fromLatin1(c));
          }
          return true;
        case '\'': {
          if (pos_ + 2 > in_.size()) return false;
          const int hi = hexDigitValue(in_[pos_]), lo = hexDigitValue(in_[pos_ + 1]);
          if (hi < 0 || lo < 0) return false;
          pos_ += 2;
          if (pendingSkip > 0) {
            --pendingSkip;
          } else if (!state.skipped) {
            // Example: "\'e9" gives 14 * 16 + 9 = 233, decoded like a raw byte.
            appendChar(state, decodeByte(static_cast<unsigned char>(hi * 16 + lo)));
          }
          return true;
        }
        case '~':
          if (!state.skipped) appendChar(state, QChar(0x00A0));
          return true;
        case '_':
          if (!state.skipped) appendChar(state, QChar(0x2011));
          return true;
        case '*':
          state.skipped = true;
          return true;
        // A backslash before a line end means a paragraph. With "\r\n" only the return is consumed
        // here, and the main loop ignores the line feed, so there is one break.
        case '\r':
        case '\n':
          if (!state.skipped) appendParagraph(state);
          return true;
        default:
          return true;  // "\-" (optional hyphen), "\:" and the other symbols show nothing
      }
    }
    const int start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const QByteArray word = in_.mid(start, pos_ - start);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    // The minus belongs to the word only if a digit follows; otherwise it is left as text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      // Only ten digits are counted, which a long long holds easily; the rest are consumed so that
      // they do not turn up as text.
      if (digits++ < 10) param = param * 10 + (in_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    if (negative) param = -param;
    // Just one space is taken; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

    // Comes before the test for skipped groups, because raw bytes may contain braces or
    // backslashes that would upset the group count. A length past the end stops at the end.
    if (word == "bin" && hasParam && param > 0) {  // binary data: skip it whole
      pos_ = static_cast<int>(std::min<long long>(in_.size(), pos_ + param));
      return true;
    }
    if (isSkippedDestination(word)) {
      state.skipped = true;
      return true;
    }
    if (word == "u" && hasParam) {
      long long code = param;
      // The parameter is a signed 16-bit number: -3913 means 61623. Characters beyond U+FFFF
      // arrive as two such words, one for each surrogate.
      if (code < 0) code += 65536;
      if (code >= 0 && code <= 0xFFFF && !state.skipped) appendChar(state, QChar(static_cast<char16_t>(code)));
      pendingSkip = state.unicodeSkip;
      return true;
    }
    if (word == "uc") {
      state.unicodeSkip = hasParam && param >= 0 && param < 16 ? static_cast<int>(param) : 1;
      return true;
    }
    // The words above must be followed even in dropped groups to keep the position and counts
    // right; those below only affect what is shown.
    if (state.skipped) return true;

    // A bare "\b" switches on and "\b0" switches off.
    const bool on = !hasParam || param != 0;
    if (word == "ansicpg" && hasParam) {
      setCodePage(static_cast<int>(param));
    } else if (word == "b") {
      state.format.bold = on;
    } else if (word == "i") {
      state.format.italic = on;
    } else if (word == "ul") {
      state.format.underline = on;
    } else if (word == "ulnone") {
      state.format.underline = false;
    } else if (word == "fs") {
      // Zero, negative and very large sizes all mean the default size.
      state.format.halfPoints = hasParam && param > 0 && param < 3200 ? static_cast<int>(param) : 0;
    } else if (word == "plain") {
      state.format = CharFormat{};
    } else if (word == "par" || word == "page" || word == "sect") {
      appendParagraph(state);
    } else if (word == "line") {
      // A line break inside the paragraph, which appendEscaped turns back into "\line".
      appendChar(state, QChar(QChar::LineSeparator));
    } else if (word == "tab") {
      appendChar(state, QLatin1Char('\t'));
    } else if (word == "emdash") {
      appendChar(state, QChar(0x2014));
    } else if (word == "endash") {
      appendChar(state, QChar(0x2013));
    } else if (word == "bullet") {
      appendChar(state, QChar(0x2022));
    } else if (word == "lquote") {
      appendChar(state, QChar(0x2018));
    } else if (word == "rquote") {
      appendChar(state, QChar(0x2019));
    } else if (word == "ldblquote") {
      appendChar(state, QChar(0x201C));
    } else if (word == "rdblquote") {
      appendChar(state, QChar(0x201D));
    }
    // Every other control word is ignored.
    return true;
  }

  const QByteArray& in_;
  int pos_ = 0;
  int depth_ = 0;
  bool closed_ = false;
  std::vector<Run> runs_;
  std::unique_ptr<QStringDecoder> decoder_;
};

QTextCharFormat toQt(const CharFormat& f) {
  QTextCharFormat q;
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  // Left unset for 0, so the document's default size applies.
  if (f.halfPoints > 0) q.setFontPointSize(f.halfPoints / 2.0);
  return q;
}

void appendEscaped(QByteArray& out, const QString& text) {
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\t') {
      // The trailing space is the delimiter, without which following letters would join the word.
      out += "\\tab ";
    } else if (u == QChar::LineSeparator) {
      out += "\\line ";
    } else if (u == 0x00A0) {
      out += "\\~";
    } else if (u >= 0x20 && u < 0x80) {
      out += static_cast<char>(u);
    } else if (u >= 0x80) {
      out += "\\u" + QByteArray::number(static_cast<int>(static_cast<int16_t>(u))) + '?';
    } else {
      out += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');  // other control characters
    }
  }
}

}  // namespace

// Applies the same header test as Parser::parse but looks no further, so read may still refuse the
// bytes.
bool looksLikeRtf(const QByteArray& bytes) {
  int i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return bytes.mid(i, 5) == "{\\rtf";
}

bool read(const QByteArray& rtf, QTextDocument& document) {
  Parser parser(rtf);
  auto runs = parser.parse();
  if (!runs) return false;
  // Cleared only after a successful parse; on failure the caller's document keeps its content.
  document.clear();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  for (const Run& r : *runs) {
    if (r.paragraphBreak) {
      cursor.insertBlock(QTextBlockFormat(), toQt(r.format));
    } else {
      cursor.insertText(r.text, toQt(r.format));
    }
  }
  cursor.endEditBlock();
  return true;
}

QByteArray write(const QTextDocument& document) {
  const QFont base = document.defaultFont();
  // A font sized in pixels has no point size (-1), so 24 half points, or 12 points, are used.
  const int baseHalfPoints = base.pointSizeF() > 0 ? static_cast<int>(std::lround(base.pointSizeF() * 2)) : 24;
  QString family = base.family();
  // A semicolon would end the name early in the font table.
  family.remove(QLatin1Char(';')).remove(QLatin1Char('\\')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));

  // The output stays pure ASCII whatever the text, since appendEscaped writes other characters as
  // numbers.
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil ";
  appendEscaped(out, family);
  out += ";}}\n\\uc1\\pard\\plain\\f0\\fs" + QByteArray::number(baseHalfPoints) + ' ';

  // Mirrors what the header has just set, so a first fragment in the default format needs no
  // control words.
  CharFormat current;
  current.halfPoints = baseHalfPoints;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Written between blocks and not after the last, so reading it back gives the same number of
    // paragraphs.
    if (block != document.begin()) out += "\\par\n";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      CharFormat want;
      // RTF's "\b" knows only on and off, so semi-bold and heavier weights all become bold.
      want.bold = f.fontWeight() >= QFont::DemiBold;
      want.italic = f.fontItalic();
      want.underline = f.fontUnderline();
      want.halfPoints = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0
                            ? static_cast<int>(std::lround(f.fontPointSize() * 2))
                            : baseHalfPoints;
      QByteArray words;
      if (want.bold != current.bold) words += want.bold ? "\\b" : "\\b0";
      if (want.italic != current.italic) words += want.italic ? "\\i" : "\\i0";
      if (want.underline != current.underline) words += want.underline ? "\\ul" : "\\ulnone";
      if (want.halfPoints != current.halfPoints) words += "\\fs" + QByteArray::number(want.halfPoints);
      // One space ends the whole sequence: going from plain to bold italic writes "\b\i ".
      if (!words.isEmpty()) out += words + ' ';
      current = want;
      appendEscaped(out, frag.text());
    }
  }
  out += "}\n";
  return out;
}

QByteArray write(const QTextDocumentFragment& fragment) {
  // A fragment has no default font of its own; text without an explicit size is written at this
  // temporary document's default.
  QTextDocument doc;
  QTextCursor(&doc).insertFragment(fragment);
  return write(doc);
}

}  // namespace kestrune::richtext
