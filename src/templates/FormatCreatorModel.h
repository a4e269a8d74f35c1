#pragma once
// What the Format Creator does, without its window: the stored format text, the tag a field
// inserts, the live preview, the square-bracket check on OK and the "Smart-Edit" handling of whole
// tags while the user types. Text positions are those of the format box: 0-based selection starts
// over the box's own text, in which a line break is one character.
#include <QPointer>
#include <QString>
#include <optional>

#include "templates/FieldCatalogue.h"

namespace kestrune {

class cKIVService;

// A selection in the format box, as the box holds it.
struct TextSelection {
  int start = 0;  // 0-based
  int length = 0;
  bool operator==(const TextSelection&) const = default;
};

// The outcome of the bracket check on OK.
struct BracketCheck {
  enum Verdict {
    Accepted,
    UnmatchedEnd,    // a "]" without a "[" before it
    UnmatchedStart,  // a "[" without a "]" after it
    Nested,          // a "[" inside a section
  };
  Verdict verdict = Accepted;
  TextSelection selection;  // the faulty part, when refused
  QString message() const;  // "" when accepted
};

class FormatCreatorModel {
 public:
  // The text the dialog hands back: the last value written, or the box's text when OK accepted it.
  const QString& formatText() const { return formatText_; }
  void setFormatText(const QString& text) { formatText_ = text; }

  bool smartEdit = true;
  ItemChoice itemChoice = ItemChoice::Current;

  // The help text of the Notes tab.
  static QString helpText();

  // The tag that a field of the group `parentKey` inserts for the present item choice ("" for none).
  QString tagFor(const QString& fieldWord, const QString& parentKey) const;

  // The service the live preview renders against: the one the user last activated. Until the main
  // window keeps it, whoever knows it sets it here; nothing is shown while none is set.
  static void setPreviewService(cKIVService* service);
  static cKIVService* previewService();
  // The preview of `boxText`, or nothing when there is no preview service.
  static std::optional<QString> preview(const QString& boxText);

  // OK: checks the brackets of the box's text and, when they pair, stores the text.
  BracketCheck accept(const QString& boxText);

  // The format box's text with the Windows line ends that templates are stored with (CR LF).
  static QString storedForm(const QString& boxText);

  // 1-based position of the next `bracket` at or after `start` that is not doubled ("[[" and "]]"
  // are literal brackets), 0 when there is none.
  static int FindConditionBracket(const QString& text, const QString& bracket, int start);
  static BracketCheck checkBrackets(const QString& text);

  // A click in the box (or a key released in it) with the caret at `selStart`: the whole tag to
  // select when the caret stands inside one and Smart-Edit is on.
  std::optional<TextSelection> tagSelectionAt(const QString& text, int selStart) const;
  // Backspace: the tag to select (so that the key deletes it whole) when the caret stands right
  // after its ">" and nothing is selected. Works whether or not Smart-Edit is on.
  static std::optional<TextSelection> backspaceSelection(const QString& text, TextSelection current);
  // Left arrow on a selection with Smart-Edit on: the caret to set before the arrow's own move, so
  // that the move leaves it at the start of the former selection.
  std::optional<TextSelection> leftArrowSelection(TextSelection current) const;

 private:
  QString formatText_;
};

}  // namespace kestrune
