#pragma once
// The shared dialogs were designed in twips (1/1440 inch); they keep those proportions at the
// screen's real resolution.
#include <QWidget>

namespace kestrune {

inline int twipsToPixelsX(const QWidget* w, int twips) { return twips * w->logicalDpiX() / 1440; }
inline int twipsToPixelsY(const QWidget* w, int twips) { return twips * w->logicalDpiY() / 1440; }

}  // namespace kestrune
