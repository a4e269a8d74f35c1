#pragma once
// Reading an item text into an item (with its cart from the cart store), and deciding whether an
// arriving item is the one a service already holds.
#include <QObject>
#include <QString>

#include "playout/PlayoutItem.h"

namespace kestrune {

// Results of LoadItemFromText.
constexpr qint32 kItemTextRead = 0;
// The text is not empty but holds no "AppVer=": it is not an item text, and the item was left as
// it was (a garbled command must not blank what is on air).
constexpr qint32 kItemTextNotAnItem = 1;

// Fills the item from the item text and attaches its cart from the program's cart store. When no
// item is given (a null pointer) a new empty item is created and handed back. An empty text (or
// one of blanks only) empties the item. Returns kItemTextRead or kItemTextNotAnItem.
qint32 LoadItemFromText(QObject* owner, const QString& itemText, PlayoutItemPtr& item);

// True when the two items agree in every identifying property; the time stamps count only when
// compareTimes is true (they may then differ by up to one second). False when either is missing.
bool ItemsAreEqual(const PlayoutItemPtr& first, const PlayoutItemPtr& second, bool compareTimes);

}  // namespace kestrune
