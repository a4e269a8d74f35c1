#pragma once
// The real program olvanekiv4 started by a test (offscreen, with its own machine root) and the
// debug log read back line by line, for the program and the in-process tests alike.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune::test {

// A machine root for one or more runs of the program.
class ProgramRoot {
 public:
  ProgramRoot();
  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const;
  // Writes a hive file ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER") with the given sections.
  void writeHive(const QString& hive, const QString& sections) const;
  QString hiveText(const QString& hive) const;
  // The messages of the debug log so far (time stamp, memory columns and indentation removed),
  // from every day's file.
  QStringList debugLines() const;
  QString lockFile() const { return file(QStringLiteral("OlvaneKIV4.lock")); }

 private:
  QTemporaryDir dir_;
};

class ProgramRun {
 public:
  explicit ProgramRun(const ProgramRoot& root);
  ~ProgramRun();  // kills the program when it still runs

  // Before start: what the program writes to stderr is kept for errorOutput() rather than shown,
  // and `setup` runs in the child just before it becomes the program (async-signal-safe calls
  // only: resource limits, signal masks).
  void keepErrorOutput();
  // Before start: sets a variable of the program's environment, or removes it when `value` is
  // null (QT_QPA_PLATFORM is "offscreen" unless changed here).
  void setEnvironment(const QString& name, const QString& value);
  // Before start: the windows go to that X display (PrivateXServer) rather than offscreen, where
  // a box stays up until someone answers it.
  void setDisplay(const QString& display);
  void setChildSetup(std::function<void()> setup);
  // Before start: another program than olvanekiv4 (Muxgate), with the same machine root.
  void setProgram(const QString& path) { program_ = path; }
  void start(const QStringList& arguments);
  QString errorOutput();
  // Waits until the debug log holds `message` for the `occurrence`-th time; false after the
  // time-out or when the program ended first.
  bool waitForLine(const QString& message, int occurrence = 1, int timeoutMs = 30000) const;
  // Waits for the program's end; false after the time-out.
  bool waitForExit(int timeoutMs = 30000);
  void signal(int signalNumber);
  bool running() const { return process_.state() != QProcess::NotRunning; }
  int exitCode() const { return process_.exitCode(); }
  QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
  qint64 processId() const { return process_.processId(); }

 private:
  const ProgramRoot& root_;
  QString program_;  // empty: olvanekiv4
  QProcess process_;
};

// The messages of the debug logs below a machine root (time stamp, memory columns and
// indentation removed), oldest file first.
QStringList debugLinesBelow(const QString& machineRoot);

// True when `expected` occurs in `lines` in this order (other lines may stand between them);
// `missing` receives the first expected line that was not found in order.
bool containsInOrder(const QStringList& lines, const QStringList& expected, QString* missing = nullptr);

}  // namespace kestrune::test
