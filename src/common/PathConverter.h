#pragma once
// Converts a path chosen in a file dialog into the form the programs store in their settings.
#include <QString>

namespace kestrune::PathConverter {

// The stored form of a path: "\" turned into "/", repeated separators and "." steps removed
// (QDir::cleanPath). Nothing else changes: a path below the machine root stays absolute, so a
// stored setting names the same file whatever folder the program later starts in.
QString ConvertPath(const QString& path);

}  // namespace kestrune::PathConverter
