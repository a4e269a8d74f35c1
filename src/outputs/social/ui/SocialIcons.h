#pragma once
// The pictures of the two social kinds, drawn rather than shipped: the dialogs' header and the
// message window's destination buttons.
#include <QIcon>

namespace kestrune {

QIcon socialKindIcon(bool facebook);

}  // namespace kestrune
