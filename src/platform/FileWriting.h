#pragma once
// Low-level file writing shared by the settings files' atomic writers and the file copy.
#include <QByteArray>

namespace kestrune {

// Writes all of `data` to the descriptor, going on after short writes and interrupted calls.
// False when a write fails.
bool writeAll(int fd, const QByteArray& data);

}  // namespace kestrune
