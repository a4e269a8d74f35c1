#include "common/DisplayWatch.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "common/DebugLog.h"
#include "common/StartRefusal.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {

QtMessageHandler g_previous = nullptr;
bool g_running = false;
bool g_lostTold = false;
QString g_firstPlatformWarning;  // what Qt said first while it opened the display

QString programName() { return ProgramIdentity::current().exeName; }

bool usesX11() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.isEmpty() || platform.startsWith("xcb");
}

// Why the display could not be opened: the plain cause when nothing names one, else Qt's own
// first word on it ("could not connect to display :7").
QString startFailureReason(const QString& fatal) {
  if (usesX11() && qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("DISPLAY is not set");
  if (!g_firstPlatformWarning.isEmpty()) return g_firstPlatformWarning;
  return fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void tell(const QString& line) {
  std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!g_running) {
    if (type == QtFatalMsg) {
      // Qt would abort here, after advice to reinstall that does not help: the program ends as
      // a refused start does. Nothing of it has started, so nothing is left to release.
      tellStartRefused(QStringLiteral("no display to show the windows on (") + startFailureReason(message) +
                       QLatin1Char(')'));
      std::_Exit(1);
    }
    if (g_firstPlatformWarning.isEmpty() && context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
      g_firstPlatformWarning = message;
  }
  g_previous(type, context, message);
  // Qt's own notice that the X server went away; Qt calls exit(1) straight after it returns.
  if (g_running && !g_lostTold && message.startsWith(QLatin1String("The X11 connection broke"))) {
    g_lostTold = true;
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString what = QStringLiteral("the connection to the display ") + display + QStringLiteral(" was lost");
    WriteDebugLine(QStringLiteral("Exit as ") + what, 5, indent::Reset);
    tell(programName() + QStringLiteral(": ") + what + QStringLiteral(": the program ends"));
  }
}

void install() {
  if (!g_previous) g_previous = qInstallMessageHandler(handler);
}

}  // namespace

void watchDisplayAtStart() {
  g_running = false;
  install();
}

void watchDisplayWhileRunning() {
  g_running = true;
  g_firstPlatformWarning.clear();
  install();
}

}  // namespace kestrune
