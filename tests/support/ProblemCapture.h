#pragma once
// Collects what the platform layer reports while it lives.
#include <QStringList>

#include "platform/ProblemReport.h"

namespace kestrune::test {

class ProblemCapture {
 public:
  ProblemCapture() {
    setProblemReporter([this](const QString& t) { problems << t; });
  }
  ~ProblemCapture() { setProblemReporter({}); }
  QStringList problems;
};

}  // namespace kestrune::test
