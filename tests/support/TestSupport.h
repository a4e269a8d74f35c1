#pragma once
// Shared test helpers: a private machine root per test, paths of the source tree and the build.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kestrune::test {

// Points KESTRUNE_ROOT at a fresh temporary folder for the lifetime of the object and resets the
// registry cache, so each test starts from an empty machine.
class ScopedMachineRoot {
 public:
  ScopedMachineRoot();
  ~ScopedMachineRoot();
  QString path() const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray previous_;
};

QString sourceDir();  // the project's source tree
QString binaryDir();  // the build tree

}  // namespace kestrune::test
