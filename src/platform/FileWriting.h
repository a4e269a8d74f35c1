#pragma once
// Low-level file writing shared by the settings files' atomic writers, the file copy and the
// appending logs.
#include <QByteArray>
#include <QString>

namespace kestrune {

// Writes all of `data` to the descriptor, going on after short writes and interrupted calls.
// False when a write fails.
bool writeAll(int fd, const QByteArray& data);

// Appends `data` to the file at the local path `path` (created, owner-only, when missing) with
// one open, write and close: the file is never held open between calls. False when the file
// cannot be opened or not all of it is written.
bool appendToFile(const QString& path, const QByteArray& data);

}  // namespace kestrune
