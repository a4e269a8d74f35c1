#pragma once
// In-process start-up tests: a fresh machine root, the full debug mode, a command line, and a
// profile chooser that answers as told and records what it was offered.
#include <QString>
#include <QStringList>
#include <vector>

#include "playout/ProfileLibrary.h"
#include "support/TestSupport.h"

namespace kestrune::test {

class ScriptedProfileChooser {
 public:
  explicit ScriptedProfileChooser(QString answer = {});
  ~ScriptedProfileChooser();
  QString answer;
  std::vector<ProfileOffer> offers;

 private:
  ProfileLibrary::Chooser previous_;
};

// Points the program at a fresh machine root with the given command line (the switches the
// program was started with) and the full debug mode; undoes both at the end.
class StartupEnvironment {
 public:
  explicit StartupEnvironment(const QStringList& arguments);
  ~StartupEnvironment();
  QString root() const { return root_.path(); }
  QStringList debugLines() const;

 private:
  ScopedMachineRoot root_;
};

}  // namespace kestrune::test
