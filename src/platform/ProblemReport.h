#pragma once
// Problems the platform layer finds on its own (a damaged settings file, a hive that could not be
// written) are told through one hook. The common runtime installs its error reporting here; until
// then the text goes to qWarning.
#include <QString>
#include <functional>

namespace kestrune {

// Installs the reporter; an empty function restores the default (qWarning).
void setProblemReporter(std::function<void(const QString&)> reporter);

// Tells the installed reporter about a problem (one readable sentence or two).
void reportProblem(const QString& text);

}  // namespace kestrune
