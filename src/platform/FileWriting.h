#pragma once
// Low-level file writing shared by the settings files' atomic writers, the file copy, the
// appending logs and the published pages.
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

// Puts the file `from` in the place of the file `to` in one step, as rename(2) does: a reader of
// `to` finds the old file or the new one, never neither. Where the file system writes a file that
// replaces another by rename to disk at once (ext4, btrfs: a millisecond and more each time, which
// pages rewritten at every item need not pay) and can exchange two names, an existing file is
// exchanged with the new one and then deleted under the new one's former name. 0, or the
// system's error number.
int replaceFile(const QString& from, const QString& to);

}  // namespace kestrune
