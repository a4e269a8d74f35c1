#pragma once
// The debug log and the error reports: every part of the programs traces through WriteDebugLine.
#include <QString>

namespace kestrune {

// Indent actions of a debug line.
namespace indent {
constexpr int None = 0, In = 1, Out = 2, Reset = 3;
}

// Appends one line to today's log file when the debug mode lets the level through.
void WriteDebugLine(const QString& message, int level = 5, int indentAction = indent::None);

// Sets the debug mode from "/DEBUG" on the program's command line or the registry.
void InitialiseDebugMode();

// Logs and (unless silent) shows "There was a problem " + context [+ description].
// Returns the message text.
QString ReportError(const QString& context, int errorNumber = 0, bool silent = false,
                    const QString& errorDescription = {});
QString ShowProblemMessage(const QString& context, const QString& description, bool silent);

// The program-wide debug mode and folder (GeneralTools.DebugMode / DebugPath).
int debugMode();
void setDebugMode(int mode);
QString debugPath();
void setDebugPath(const QString& path);

}  // namespace kestrune
