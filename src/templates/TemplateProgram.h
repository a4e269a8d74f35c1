#pragma once
// A template text compiled once: the optional sections with their conditions, and in the text
// each section can leave, the literal runs and the tags. Rendering walks it and appends to one
// output text; the conditions are decided first and the tags then read in order, as the two
// passes over the text would.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "templates/TemplateTag.h"

namespace kestrune {

class cKIVService;

class TemplateProgram {
 public:
  // A whole template: sections, then tags.
  static std::shared_ptr<const TemplateProgram> compile(const QString& text);
  // A text whose sections have been decided already: tags only.
  static std::shared_ptr<const TemplateProgram> compileTags(const QString& text);

  // Appends the rendering. `files` receives the cart pictures the tags show (null: not wanted).
  void render(TextWriter& out, cKIVService& service, const QString& ownTemplate, QStringList* files, int mode) const;

 private:
  struct Token {
    qsizetype offset = 0;  // a literal run of pool_ ...
    qsizetype length = 0;
    int tag = -1;  // ... or, when not -1, a tag of tags_
  };
  struct Condition {
    TemplateTag tag;
    QString compare;  // upper case
    bool equalOperator = false;
    bool itemType = false;  // an ITEMTYPE condition: the type number against a group of type words
    qint64 typeA = 0, typeB = 0;
  };
  // A run of the text after the sections: always there (condition -1) or a section's text.
  struct Segment {
    int condition = -1;
    qsizetype offset = 0;  // in pool_
    qsizetype length = 0;
    size_t firstToken = 0, endToken = 0;
  };

  void addText(qsizetype from, qsizetype length, const QString& source, int condition);
  void compileSection(const QString& section);
  void tokenize();
  bool holds(const Condition& c, RenderContext& context, TextWriter& scratch) const;

  QString pool_;  // the text of all segments, one after the other
  std::vector<Segment> segments_;
  std::vector<Token> tokens_;
  std::vector<TemplateTag> tags_;
  std::vector<Condition> conditions_;
  ItemSlots slots_;
  // A tag (or a "<" before one) runs across the edge of a section: the kept text is joined and
  // its tags read as one text, as the tag pass would see it.
  bool joinSegments_ = false;
  mutable qsizetype lastSize_ = 0;  // the length of the last rendering, reserved for the next
};

// Renders `text` (nothing when empty) through the cache of compiled templates into `out`.
void renderTemplateInto(TextWriter& out, const QString& text, cKIVService& service, const QString& ownTemplate,
                        QStringList* files, int mode);

}  // namespace kestrune
