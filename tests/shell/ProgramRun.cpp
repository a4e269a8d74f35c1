/*
 * Builds a throwaway machine root, runs the real program against it as a child process and turns
 * its debug log into plain messages that tests can wait for and compare. The root's path reaches
 * the child through KESTRUNE_ROOT, and the log files below that root are the way back.
 * Environment, channel and child setup must be in place before start. Several runs may share one
 * root and so one log, and the root must outlive them because each run keeps a reference to it.
 */
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <csignal>

#include "platform/EventWait.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

namespace kestrune::test {

ProgramRoot::ProgramRoot() {}

QString ProgramRoot::file(const QString& relative) const { return dir_.filePath(relative); }

void ProgramRoot::writeHive(const QString& hive, const QString& sections) const {
  QDir().mkpath(file(QStringLiteral("registry")));
  QFile f(file(QStringLiteral("registry/") + hive + QStringLiteral(".reg")));
  if (!f.open(QIODevice::WriteOnly)) return;
  QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + sections;
  // Line ends are first reduced to LF and then all made CRLF, so mixed input comes out even:
  // "a\r\nb\n" becomes "a\r\nb\r\n". The second step alone would turn "\r\n" into "\r\r\n".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  f.write(text.toUtf8());
}

QString ProgramRoot::hiveText(const QString& hive) const {
  QFile f(file(QStringLiteral("registry/") + hive + QStringLiteral(".reg")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QStringList ProgramRoot::debugLines() const { return debugLinesBelow(path()); }

QStringList debugLinesBelow(const QString& machineRoot) {
  QStringList lines;
  QDir folder(QDir(machineRoot).filePath(QStringLiteral("DebugFiles")));
  for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> raw = f.readAll().split('\n');
    for (QByteArray l : raw) {
      if (l.endsWith('\r')) l.chop(1);
      if (l.isEmpty()) continue;
      // "hh:nn:ss.cc" and, in the full debug mode, two memory columns of 11 characters each,
      // then the indentation and one blank before the message.
      QString text = QString::fromLatin1(l);
      // The stamp fills indexes 0 to 10, the memory columns 11 to 21 and 22 to 32, so a digit must
      // end each column and a blank follow it. The size test keeps index 33 in range.
      const bool memoryColumns = text.size() > 33 && text[21].isDigit() && text[22] == QLatin1Char(' ') &&
                                 text[32].isDigit() && text[33] == QLatin1Char(' ');
      text = text.mid(memoryColumns ? 33 : 11);
      qsizetype i = 0;
      while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
      // An entry with nothing after its prefix stays in the list as an empty string, which tests
      // can expect as QString().
      lines << text.mid(i);
    }
  }
  return lines;
}

ProgramRun::ProgramRun(const ProgramRoot& root) : root_(root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRUNE_ROOT"), root.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
}

ProgramRun::~ProgramRun() {
  if (running()) {
    // The wait lets the child end before the root's folder is removed, as a root declared before
    // its run is destroyed after it.
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void ProgramRun::setEnvironment(const QString& name, const QString& value) {
  QProcessEnvironment env = process_.processEnvironment();
  if (value.isNull())
    env.remove(name);
  else
    env.insert(name, value);
  // processEnvironment() returns a copy, so the change takes effect only once it is set back.
  process_.setProcessEnvironment(env);
}

void ProgramRun::keepErrorOutput() { process_.setProcessChannelMode(QProcess::SeparateChannels); }

void ProgramRun::setDisplay(const QString& display) {
  setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  setEnvironment(QStringLiteral("DISPLAY"), display);
  setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
}

void ProgramRun::setChildSetup(std::function<void()> setup) { process_.setChildProcessModifier(std::move(setup)); }

QString ProgramRun::errorOutput() { return QString::fromUtf8(process_.readAllStandardError()); }

void ProgramRun::start(const QStringList& arguments) {
  process_.start(program_.isEmpty() ? QStringLiteral(OLVANEKIV4_PROGRAM) : program_, arguments);
  process_.waitForStarted(kPatienceMs);
}

// Counts whole-message matches over the entire log, earlier runs on the same root included: a
// later copy's start needs occurrence 2.
bool ProgramRun::waitForLine(const QString& message, int occurrence, int timeoutMs) const {
  bool found = false;
  waitUntil(
      [&] {
        found = root_.debugLines().count(message) >= occurrence;
        return found || process_.state() == QProcess::NotRunning;
      },
      timeoutMs, nullptr, 50);
  // The program may have written the line just before it ended.
  return found || root_.debugLines().count(message) >= occurrence;
}

bool ProgramRun::waitForExit(int timeoutMs) { return process_.waitForFinished(timeoutMs); }

void ProgramRun::signal(int signalNumber) {
  EXPECT_TRUE(signalRunning(process_, signalNumber)) << "the program had ended before signal " << signalNumber;
}

bool containsInOrder(const QStringList& lines, const QStringList& expected, QString* missing) {
  qsizetype at = 0;
  for (const QString& want : expected) {
    const qsizetype found = lines.indexOf(want, at);
    if (found < 0) {
      if (missing) *missing = want;
      return false;
    }
    // Searching on from the next line means a repeated expectation needs a line of its own: A, A
    // is found in A, B, A but not in A, B.
    at = found + 1;
  }
  return true;
}

}  // namespace kestrune::test
