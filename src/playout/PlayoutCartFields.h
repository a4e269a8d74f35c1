#pragma once
// The stored fields of a cart (shared by the property reader, XML and the cart store).
#include "playout/PlayoutCart.h"
#include "playout/PlayoutFields.h"

namespace kestrune::playoutfields {

const std::vector<Field<PlayoutCart>>& cartFields();
const KeyIndex& cartFieldIndex();

}  // namespace kestrune::playoutfields
