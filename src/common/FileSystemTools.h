#pragma once
// The file-system utility object. Paths may hold "\" or "/" (settings imported from the Windows
// program hold "\"); both count as separators. Text files are read and written in the program's
// code page (a file that starts with a UTF-8 byte-order mark is read as UTF-8).
#include <QString>

namespace kestrune::FileSystemTools {

// The whole file as text, "" when it is missing or cannot be read.
QString ReadTextFile(const QString& path);
// Replaces the file's content with the text; false when the file could not be written.
bool WriteTextFile(const QString& path, const QString& text);
// Writes the bytes as they are (WriteTextFile converts the text to the code page).
bool WriteFile(const QString& path, const QByteArray& bytes);

bool FileExists(const QString& path);    // a file (not a folder)
bool FolderExists(const QString& path);  // a folder
// Size in bytes; -1 for a missing file (so "not above 0" means missing or empty).
qint64 FileLength(const QString& path);

// Creates the folder with its parents; true when the folder exists afterwards. `flags` is kept
// for the callers' form (0). New folders get the default mode, or 0700 with `privateMode`.
bool CreateFolder(const QString& path, int flags = 0, bool privateMode = false);

// Copies source onto destination (replacing it). 0 when copied, else an error number
// (53 source missing, 75 path or file access error); for a 75, `systemError` (when given) gets
// the system's error number, which tells why ("No space left on device"). The copy is written
// in place and not synced to disk: a caller whose readers must never see a partial file copies
// to a name of its own and renames it. A copy that fails is removed again, so no empty or
// partial file is left behind.
int CopyFile(const QString& source, const QString& destination, int* systemError = nullptr);

// Parts of a path:
QString FileNameOf(const QString& path);            // "a/b/c.txt" -> "c.txt"
QString BaseNameOf(const QString& path);            // "a/b/c.txt" -> "c"   (up to the last ".")
QString ExtensionOf(const QString& path);           // "a/b/c.txt" -> "txt" ("" when none)
QString PathWithoutExtension(const QString& path);  // "a/b/c.txt" -> "a/b/c"
// The folder part without a final separator, "" when the path names no folder. `flags` is kept
// for the callers' form (0).
QString FolderOf(const QString& path, int flags = 0);
// The folder above the path's own folder ("a/b/c.txt" -> "a"), "" when there is none.
QString ParentFolderOf(const QString& path);

// A Windows special folder by CSIDL number (below the machine root), without a final separator:
// 35 common application data, 43 common program files, 36 the Windows folder.
QString SpecialFolder(int csidl);

}  // namespace kestrune::FileSystemTools
