#pragma once
// Where everything lives on Linux: one folder, the machine root, holds the registry hives,
// each program's folder, the common data folders and the playout stand-in.
#include <QString>
#include <QStringList>

namespace kestrune {

// KESTRUNE_ROOT when set, else $XDG_DATA_HOME/kestrune (~/.local/share/kestrune).
// Created with mode 0700 on first use. Not cached: tests may change the variable.
QString machineRoot();

// A program's "program folder" below the machine root ("OlvaneKIV4", "Muxgate"); created on use.
QString programFolder(const QString& programName);

// Joins with "/"; accepts "\" or "/" in either part and never doubles a separator.
QString joinPath(const QString& a, const QString& b);
QString joinPath(std::initializer_list<QString> parts);

// Splits at "\" and "/" alike (paths imported from Windows settings hold "\").
QStringList splitPath(const QString& path);

// A path typed by a user or read from settings, with "\" turned into "/".
QString nativePath(const QString& path);

// Looks for `name` in `folder` without regard to case; returns the full path or "" when absent.
QString findFileNoCase(const QString& folder, const QString& name);

// The Windows special folders the program asks for, by CSIDL number, below the machine root:
//  0x23 (35) common application data -> ProgramData
//  0x2b (43) common program files    -> "Common Files"
//  0x24 (36) Windows folder          -> the machine root itself (the debug default sits below it)
//  0x1a (26) user application data   -> ProgramData
//  anything else                      -> the machine root
// Returned without a final separator.
QString specialFolder(int csidl);

// The CSIDL numbers the programs ask for.
namespace csidl {
constexpr int AppData = 0x1a;             // CSIDL_APPDATA
constexpr int CommonAppData = 0x23;       // CSIDL_COMMON_APPDATA
constexpr int Windows = 0x24;             // CSIDL_WINDOWS
constexpr int ProgramFilesCommon = 0x2b;  // CSIDL_PROGRAM_FILES_COMMON
}  // namespace csidl

// The system's temporary folder.
QString tempFolder();

// Creates the folder and its parents; true when it exists afterwards.
bool ensureFolder(const QString& path, bool privateMode = false);

}  // namespace kestrune
