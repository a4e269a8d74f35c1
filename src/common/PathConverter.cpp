/*
 * Normalises a path through nativePath and then QDir::cleanPath; an empty path stays empty.
 */
#include "common/PathConverter.h"

#include <QDir>

#include "platform/Paths.h"

namespace kestrune::PathConverter {

QString ConvertPath(const QString& path) {
  if (path.isEmpty()) return path;
  return QDir::cleanPath(nativePath(path));
}

}  // namespace kestrune::PathConverter
