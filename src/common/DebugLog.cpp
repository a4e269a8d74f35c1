#include "common/DebugLog.h"

#include <QFile>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

// Interim writer; the full debug log (modes, memory columns, registry path) replaces it.
namespace kestrune {

namespace {
int g_mode = 0;
QString g_path;
int g_depth = 0;
}  // namespace

int debugMode() { return g_mode; }
void setDebugMode(int mode) { g_mode = mode; }
QString debugPath() { return g_path; }
void setDebugPath(const QString& path) { g_path = path; }

void WriteDebugLine(const QString& message, int level, int indentAction) {
  if (g_mode == 0) return;
  if (g_mode != -1) {
    if (level == -1) level = 5;
    if (level > g_mode) return;
  }
  if (indentAction == indent::Out) g_depth = std::max(0, g_depth - 1);
  if (indentAction == indent::Reset) g_depth = 0;
  QString folder = g_path.isEmpty() ? joinPath(machineRoot(), QStringLiteral("DebugFiles")) : g_path;
  if (ensureFolder(folder, true)) {
    const QDateTime now = Clock::now();
    QFile f(joinPath(folder, ProgramIdentity::current().exeName + QLatin1Char('.') +
                                 now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    if (f.open(QIODevice::Append)) {
      const QString line = now.toString(QStringLiteral("hh:mm:ss")) +
                           QStringLiteral(".%1").arg(now.time().msec() / 10, 2, 10, QLatin1Char('0')) +
                           QString(g_depth * 4, QLatin1Char(' ')) + QLatin1Char(' ') + message + QStringLiteral("\r\n");
      f.write(line.toUtf8());
    }
  }
  if (indentAction == indent::In) ++g_depth;
}

void InitialiseDebugMode() {}

QString ShowProblemMessage(const QString& context, const QString& description, bool silent) {
  QString msg = QStringLiteral("There was a problem ") + context.trimmed();
  if (!description.trimmed().isEmpty())
    msg += QStringLiteral(" and the error's description was reported as : \n\n\"") + description.trimmed() + QLatin1Char('"');
  WriteDebugLine(msg, 5, indent::None);
  if (!silent) messageBox(msg, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title);
  return msg;
}

QString ReportError(const QString& context, int errorNumber, bool silent, const QString& errorDescription) {
  QString description;
  if (errorNumber != 0) description = errorDescription;
  return ShowProblemMessage(context, description, silent);
}

}  // namespace kestrune
