#pragma once
// Problems the platform layer finds on its own (a damaged settings file, a hive that could not be
// written) are told through one hook. The common runtime installs its error reporting here; until
// then the text goes to qWarning.
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrune {

// Installs the reporter; an empty function restores the default (qWarning).
void setProblemReporter(std::function<void(const QString&)> reporter);

// Tells the installed reporter about a problem (one readable sentence or two).
void reportProblem(const QString& text);

// Holds back the problems reported on this thread while it lives, for a caller that reports the
// same failure itself: it takes them into its own message, so one failure makes one message.
// Whatever is still held when it ends is told then as usual. Holders nest (the innermost holds).
class HeldProblems {
 public:
  HeldProblems();
  ~HeldProblems();
  HeldProblems(const HeldProblems&) = delete;
  HeldProblems& operator=(const HeldProblems&) = delete;
  // The problems held so far, which are then no longer told.
  QStringList take();

 private:
  friend void reportProblem(const QString& text);
  HeldProblems* outer_;
  QStringList held_;
};

}  // namespace kestrune
