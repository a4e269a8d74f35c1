#include "platform/ProblemReport.h"

#include <QtGlobal>

namespace kestrune {

namespace {
std::function<void(const QString&)>& reporter() {
  static std::function<void(const QString&)> r;
  return r;
}
}  // namespace

void setProblemReporter(std::function<void(const QString&)> r) { reporter() = std::move(r); }

void reportProblem(const QString& text) {
  // Copy first: a reporter may install another one while it runs.
  auto r = reporter();
  if (r)
    r(text);
  else
    qWarning("%s", qUtf8Printable(text));
}

}  // namespace kestrune
