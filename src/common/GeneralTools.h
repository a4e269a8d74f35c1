#pragma once
// The general utility object: program-wide values (debug mode and folder, command line, the
// application object) and the small text and number helpers every part of the programs uses.
// It lives for the whole run; its state starts empty (debug mode 0, no debug folder).
#include <QString>

class QDateTime;

class QCoreApplication;

namespace kestrune::GeneralTools {

// ---- Program-wide values ------------------------------------------------------------------
int DebugMode();  // 0 off, -1 every line, else the highest level written
void SetDebugMode(int mode);
QString DebugPath();  // the debug folder; empty until set
void SetDebugPath(const QString& path);
QString CommandLine();  // " " + the upper-cased command line, as start-up stores it
void SetCommandLine(const QString& commandLine);
QCoreApplication* App();
void SetApp(QCoreApplication* app);

// True when another copy of this program (same executable name, same machine root) is running.
// The first call takes a lock that this process keeps until it ends. When the lock cannot be taken
// for any other reason (InstanceLock), no other copy is known to run: the answer is false and
// InstanceLockFailure() says what is wrong with the lock file whose path InstanceLockPath() gives.
bool AppAlreadyRunning();
QString InstanceLockFailure();  // "" when the lock was taken or another copy holds it
QString InstanceLockPath();

// ---- Fields and parameters ------------------------------------------------------------------
// The text from 1-based position `start` up to, not including, the next `delimiter` at or after
// start, or to the end of the text when none follows. `foundAt` receives the 1-based position of
// that delimiter, or 0.
//  skipLeadingDelimiters: delimiters standing directly at `start` are passed over first, so the
//                         result is the next non-empty field ("  LOG x" gives "LOG").
//  ignoreCase:            the delimiter is matched without regard to case.
QString ExtractField(const QString& text, int start, const QString& delimiter, int* foundAt = nullptr,
                     bool skipLeadingDelimiters = false, bool ignoreCase = false);

// Appends a switch to a command line: line + separator + key + assign + value. With `quote` the
// value is always written in double quotes, and the two characters that could end or confuse it
// are escaped in the program's "{hh}" notation: a double quote as "{22}" and "{" as "{7B}", so a
// reader that takes the quoted value and decodes its escapes (GetParameterValueEx with clean-up)
// gets the value back whole, blanks and quotes included. Without `quote` the value goes as it is.
QString SetParameterValue(const QString& line, const QString& key, const QString& value,
                          const QString& assign = QStringLiteral("="), bool quote = true,
                          const QString& separator = QStringLiteral(" "));

// A value taken from a parameter text, trimmed of blanks and control characters.
QString CleanValue(const QString& value);

// ---- Escapes --------------------------------------------------------------------------------
// "{" + two hexadecimal digits (either case) + "}" becomes the character of that byte in the
// code page; anything else stays as it is. One pass: the result is not decoded again.
QString DecodeEscapes(const QString& text);
// The inverse of DecodeEscapes for a value that travels between double quotes: "{", the double
// quote, the comma, DEL and every control character below 32 are written as "{hh}" (capitals).
QString EscapeText(const QString& text);
// A form of a text safe to show in a log line: control characters below 32 and DEL written as
// "{hh}" (so "{0D}{0A}" for CR LF), everything else unchanged.
QString MakePrintable(const QString& text);

// ---- Scrambling -----------------------------------------------------------------------------
// The stored form of a password, and the password from its stored form: the same call does both
// (the scheme is its own inverse). Each printable ASCII character (32..126) is reflected within
// that range against a key that changes with its position:
//     out = 32 + ((k(i) - (c - 32)) mod 95),   k(i) = (37 + 11 * i + key[i mod 16]) mod 95
// where key is a fixed 16-character text. Reflecting twice gives the character back, printable
// text stays printable (it can sit in a .reg or INI file), and other characters are left as they
// are. This hides a password from a casual look only; the hive files are private (mode 0600).
// `symmetric` is kept for the callers' form and does not change the result.
QString ScrambleText(const QString& text, bool symmetric = true);

// ---- Files ----------------------------------------------------------------------------------
// Appends one entry to a text file (creating the file and not its folder), in the code page, ended
// by CR LF. With `timeStamped` the entry is "hh:nn:ss" + one blank + the text (the file names of
// the daily logs already carry the date). Returns false when the file could not be written.
bool AppendToFile(const QString& path, bool timeStamped, const QString& text);
// The same, time-stamped with `stampedAt` (for a caller that has read the clock already).
bool AppendToFile(const QString& path, const QDateTime& stampedAt, const QString& text);

// ---- Keys -----------------------------------------------------------------------------------
// Filters a typed key (its character code): returns the code to keep, or 0 to drop it.
//  mode 1 (numeric boxes): digits 0-9 and the editing keys.
//  mode 2 (page identifiers): letters, digits, ".", "_", "-" and the editing keys.
//  any other mode keeps every key.
// Editing keys: Backspace (8), Tab (9), Enter (13), Escape (27) and the clipboard and undo
// controls Ctrl+A (1), Ctrl+C (3), Ctrl+V (22), Ctrl+X (24), Ctrl+Z (26).
int FilterKeyAscii(int keyAscii, int mode);

// Character classes: 1 a decimal digit; 2 the characters a URL keeps unchanged (RFC 3986
// unreserved: A-Z a-z 0-9 - _ . ~); 3 a letter (A-Z, a-z); 4 a letter or digit.
bool IsCharacterOfType(const QString& character, int type);

// ---- Numbers and texts ----------------------------------------------------------------------
int MaxLong(int a, int b);
double MaxDouble(double a, double b);
// `value` limited to minimum..maximum (when minimum > maximum, minimum wins).
int Clamp(int value, int minimum, int maximum);
double ClampDouble(double value, double minimum, double maximum);
// The text right-aligned in `width` characters, filled on the left with the first character of
// `fill` (a blank when empty); a longer text is returned whole.
QString PadLeft(const QString& text, int width, const QString& fill = QStringLiteral(" "));
// The text brought to exactly `length` characters: filled on the right with `padChar` (a blank
// when empty), or cut to its first `length` characters.
QString PadText(const QString& text, int length, const QString& padChar = QStringLiteral(" "));
// Upper-case hexadecimal with at least `digits` digits.
QString ToHex(quint32 value, int digits = 2);

// Durations: the seconds (with fractions) that a text gives, 0 when it gives none.
//  format 1: a plain number of seconds ("205", "12.5").
//  format 2 (and any other): colon-separated fields read from the right as seconds, minutes and
//            hours, the seconds with an optional fraction: "00:03:25", "00003:25", "1:02:03.5";
//            leading zeros and blanks do not matter; a text without a colon is seconds.
double ParseDuration(const QString& text, int format = 2);

// Colours in the Windows form 0x00BBGGRR.
void SplitColour(quint32 colour, int& red, int& green, int& blue);
int RedOf(quint32 colour);
int GreenOf(quint32 colour);
int BlueOf(quint32 colour);

// The numeric value of a text as the Windows program's Val() read it: leading blanks skipped, an
// optional sign, digits with an optional "." fraction; 0 when the text starts with no number.
double Val(const QString& text);

}  // namespace kestrune::GeneralTools
