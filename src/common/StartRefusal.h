#pragma once
// A start that is refused says why where a person looks: one line on stderr, which a terminal
// shows and a service manager keeps with the unit's status (`systemctl --user status` shows more
// than "status=1/FAILURE"), also when the debug log is off or cannot be written.
#include <QString>

namespace kestrune {

// Writes "<program>: start refused: <reason>" and a line end to stderr, the program named as
// ProgramIdentity gives it; a line end inside the reason becomes a blank, so it stays one line.
// The caller ends the program with exit code 1.
void tellStartRefused(const QString& reason);

}  // namespace kestrune
