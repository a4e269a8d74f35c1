#pragma once
// The real display server program, started with a machine root of its own, one service in its
// services.ini and its debug log on, on a port of its own choosing: when the port it was given
// cannot be listened on, it is started again on another.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrune::test {

class DisplayServerProgram {
 public:
  DisplayServerProgram(const QString& service, const QString& password, const QString& defaultText);
  ~DisplayServerProgram();

  // Starts the program and waits until it answers the DAB link's greeting; false when it could
  // not be brought up.
  bool start(bool onScreen = false);
  // SIGTERM; the exit code (-1 when it did not end).
  int terminate();
  quint16 port() const { return port_; }
  // The DAB link lines the program received, as its debug log traces them.
  QStringList receivedLines() const;
  QString rootPath() const { return root_.path(); }

 private:
  bool startOn(quint16 port, bool onScreen);
  QString debugLog() const;

  QTemporaryDir root_;
  QString service_, password_, defaultText_;
  QProcess program_;
  quint16 port_ = 0;
};

}  // namespace kestrune::test
