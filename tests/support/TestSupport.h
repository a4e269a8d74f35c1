#pragma once
// Shared test helpers: a private machine root per test, paths of the source tree and the build.
#include <QString>
#include <QStringList>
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

// Points TMPDIR (the system's temporary folder) at a fresh folder for the lifetime of the object,
// so that a test sees every temporary file the code under test makes and leaves behind.
class ScopedTempFolder {
 public:
  ScopedTempFolder();
  ~ScopedTempFolder();
  QString path() const;
  // What the folder holds now (names, hidden ones too).
  QStringList entries() const;

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};

// Installs, as the program's user interface, one that fails the running test on every message
// box, input or file choice (the test main does this before the first test). A test that expects
// one installs kestrune::ScopedScriptedUserInterface, which puts this one back afterwards.
// Unscripted calls are answered as a user closing the window would: a message box with its
// default button, an input as cancelled, a file choice with "".
void installUnexpectedDialogFailure();

// A port on 127.0.0.1 where no server is: held bound, but not listening, while the object lives,
// so a connection to it is refused and no other program can take the port meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

// The permission bits of a file or folder (0700, 0644...), -1 when it does not exist.
int fileMode(const QString& path);

QString sourceDir();  // the project's source tree
QString binaryDir();  // the build tree

}  // namespace kestrune::test
