#pragma once
// The shell's windows were designed with the Windows dialog fonts; these are the nearest faces a
// Linux desktop has, at the designed point sizes.
#include <QFont>
#include <QStringList>

namespace kestrune {

inline QFont designFont(double points, bool bold = false) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

}  // namespace kestrune
