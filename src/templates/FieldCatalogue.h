#pragma once
// The vocabulary of the template language as users meet it in the Format Creator: a fixed tree of
// groups and field words. It holds no values; a word gets its value when a template is rendered.
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune {

struct FieldGroup {
  QString key;         // upper-case node key ("GENERAL", "CARTTIMING", ...)
  QString caption;     // shown caption
  QString parentKey;   // "" for a top-level group
  QStringList fields;  // field words in mixed case, in tree order
  bool expanded = false;
};

// The groups in tree order: each top-level group followed directly by its sub-groups.
const std::vector<FieldGroup>& fieldCatalogue();

// The item choices of the Format Creator and the selectors they give.
enum class ItemChoice { None = -1, Current = 0, Next = 1, Previous = 2, ComingSoon = 3 };
QStringList itemChoiceCaptions();  // "Current Item", "Next Item", "Previous Item", "'Coming Soon' Item"

// The tag a field node inserts: "<KIV_" + selector + "_" + the word in upper case + ">".
// The Special group always gives the SPECIAL selector; other groups follow the item choice, and
// with no choice there is no tag (""). `parentKey` is the key of the field's group.
QString tagForField(const QString& fieldWord, const QString& parentKey, ItemChoice choice);

// The words an ITEMTYPE condition ("[(<KIV_NOW_ITEMTYPE>=Song)...]") knows, by the item type they
// stand for; the news words stand for two types. Any other word stands for the empty item (0).
struct ItemTypeWords {
  qint32 type;
  qint32 alsoType;  // == type when the words stand for one type
  QStringList words;
};
const std::vector<ItemTypeWords>& itemTypeWords();

}  // namespace kestrune
