/*
 * Decodes the picture once as a trial before QIcon is given the path to load it from.
 */
#include "outputs/shared/ui/OutputIcon.h"

#include <QImageReader>

namespace kestrune {

QIcon outputIconFromFile(const QString& file) {
  if (file.isEmpty() || QImageReader(file).read().isNull()) return {};
  return QIcon(file);
}

}  // namespace kestrune
