#pragma once
// A recording stand-in for a posting program, placed where the real one is looked for: each start
// writes one file holding its working folder and its arguments.
#include <QString>
#include <QStringList>
#include <vector>

#include "service/PostingPrograms.h"

namespace kestrune::test {

class PostingStub {
 public:
  explicit PostingStub(posting::Program program);

  // One start: the working folder first, then each argument.
  using Call = QStringList;

  // Waits (generously) until at least `count` starts have been recorded, and returns them all, in
  // no particular order.
  std::vector<Call> calls(int count) const;
  // The messages of `count` starts ("/Message=" taken off), sorted.
  QStringList messages(int count) const;
  int recorded() const;
  void remove();  // the program is gone

 private:
  QString callsFolder() const;
  posting::Program program_;
};

}  // namespace kestrune::test
