#pragma once
// The icon a custom output gives the dialog of its base output, made from the picture file the
// output keeps.
#include <QIcon>
#include <QString>

namespace kestrune {

// The picture in `file` as an icon; a null icon for an empty path or a file that holds no picture
// that can be read.
QIcon outputIconFromFile(const QString& file);

}  // namespace kestrune
