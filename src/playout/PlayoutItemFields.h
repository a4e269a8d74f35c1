#pragma once
// The stored fields of an item (shared by the property reader and the item text form).
#include "playout/PlayoutFields.h"
#include "playout/PlayoutItem.h"

namespace kestrune::playoutfields {

const std::vector<Field<PlayoutItem>>& itemFields();
// Base names ("ArtistName") -> field number.
const KeyIndex& itemFieldIndex();
// Text keys ("ArtistName_2") -> field number * 64 + position index.
const KeyIndex& itemTextKeyIndex();

}  // namespace kestrune::playoutfields
