/*
 * Sends a problem text to the thread's innermost holder, else to the installed reporter, else to
 * qWarning.
 */
#include "platform/ProblemReport.h"

#include <QtGlobal>
#include <utility>

namespace kestrune {

namespace {
std::function<void(const QString&)>& reporter() {
  static std::function<void(const QString&)> r;
  return r;
}
}  // namespace

void setProblemReporter(std::function<void(const QString&)> r) { reporter() = std::move(r); }

namespace {
thread_local HeldProblems* t_holder = nullptr;
}

HeldProblems::HeldProblems() : outer_(t_holder) { t_holder = this; }

HeldProblems::~HeldProblems() {
  // Unlinked first, so that the texts reach the outer holder or the reporter instead of being
  // appended to held_ while the loop walks it.
  t_holder = outer_;
  for (const QString& text : held_) reportProblem(text);
}

QStringList HeldProblems::take() { return std::exchange(held_, {}); }

void reportProblem(const QString& text) {
  if (t_holder) {
    t_holder->held_ << text;
    return;
  }
  // Copy first: a reporter may install another one while it runs.
  auto r = reporter();
  if (r)
    r(text);
  else
    qWarning("%s", qUtf8Printable(text));
}

}  // namespace kestrune
