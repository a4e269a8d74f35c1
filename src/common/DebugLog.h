#pragma once
// The debug log and the error reports: every part of the programs traces through WriteDebugLine.
//
// A line is written only when the debug mode lets it through: mode 0 writes nothing, mode -1
// every line, any other mode the lines whose level is not above it (level -1 counts as 5).
// One file per program and day: <debug folder>/<executable name>.<yyyymmdd>.log, opened for
// appending and closed again for every line (so a crash loses nothing and the file can be moved
// away at any time). The folder is GeneralTools::DebugPath(), else the text value "DebugPath"
// under HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune" (read once per run), else "DebugFiles" below the
// machine root; a missing folder is created with mode 0700.
// A line: "hh:nn:ss" + ".cc" (hundredths), then in mode 10 or more the working-set and the
// private (page-file) bytes of the process, each right-aligned in 10 characters after a blank,
// then 4 blanks per indent step, one blank and the message, ended by CR LF (code page bytes).
// An entry is always one line: the message's control characters are written as escapes (\r, \n,
// \t, else \xNN), so a peer's answer with line breaks can never pass for lines of the program's
// own, and a message over kMaxDebugMessageChars is cut there (much of it comes from peers).
#include <QString>
#include <functional>

namespace kestrune {

// Indent actions of a debug line.
namespace indent {
constexpr int None = 0, In = 1, Out = 2, Reset = 3;
}

constexpr int kMaxDebugMessageChars = 2000;
// Lines that a connection anyone may open can cause (WriteStrangerDebugLine): at most this many
// per interval, however many such connections there are.
constexpr int kStrangerDebugLinesPerInterval = 50;
constexpr qint64 kStrangerDebugIntervalMs = 10000;

// Whether the debug mode lets a line of this level through: a caller whose text costs work to
// build (a peer's bytes made printable, passwords masked) asks first.
bool debugLevelWritten(int level);

// Appends one line to today's log file when the debug mode lets the level through.
// Indent action 1 indents the following lines one step, 2 outdents one step before this line
// (never below 0), 3 resets the depth to 0 before this line; a line that the mode drops changes
// no indentation.
void WriteDebugLine(const QString& message, int level = 5, int indentAction = indent::None);

// Debug lines that a peer can cause as often as it likes (each line it sends, each connection it
// opens): written as WriteDebugLine does, but no more than `linesPerInterval` of them per
// `intervalMs`, so a peer cannot fill the disk through the log. The first line held back in an
// interval says so once; the first one let through afterwards says how many were held back.
// `about` names the lines in those two notices ("connections that have not logged on").
// One budget for each source a peer drives; lines the debug mode drops use none of it.
class DebugLineBudget {
 public:
  explicit DebugLineBudget(QString about, int linesPerInterval = kStrangerDebugLinesPerInterval,
                           qint64 intervalMs = kStrangerDebugIntervalMs);
  void write(const QString& message, int level = 5);
  // The same with the message built only when the line is written (not dropped by the mode, not
  // held back).
  void write(int level, const std::function<QString()>& message);
  void reset();

 private:
  QString about_;
  int linesPerInterval_;
  qint64 intervalMs_;
  qint64 intervalStart_ = -1;
  int written_ = 0;
  int heldBack_ = 0;
};

// A line about a connection that anyone on the network may open and that the program did not
// choose (a client that is not the controller, a DAB link client that has not logged on): written
// through one program-wide DebugLineBudget, so all such connections together stay within it.
void WriteStrangerDebugLine(const QString& message, int level = 5);
void WriteStrangerDebugLine(int level, const std::function<QString()>& message);

// The message as a debug entry writes it: control characters escaped, cut after
// kMaxDebugMessageChars characters with a note of how many more there were.
QString debugEntryText(const QString& message);
// What a peer supplied, for the middle of a debug line: cut after kMaxDebugPeerTextChars
// characters with a note of how many more there were, so the program's own words after it stay.
constexpr int kMaxDebugPeerTextChars = 200;
QString debugPeerText(const QString& text);

// While start-up decides whether the program may run at all, the notice that the debug folder
// cannot be made is held instead of shown, so that a refused start ends at once rather than wait
// on a box. Releasing it shows the notice held meanwhile, or, when the start was refused, writes it
// to stderr beside the reason of the refusal.
void holdDebugFolderNotice();
void releaseDebugFolderNotice(bool startRefused);

// Sets the debug mode, unless it is already other than 0: "/DEBUG" on the program's command line
// ("=MAX" 10, "=NORMAL" or "=MEDIUM" 5, "=NONE" or "=OFF" 0, anything else or no value 10),
// else the DWORD "DebugMode" under HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune" (default 0).
void InitialiseDebugMode();

// Logs and (unless silent) shows "There was a problem " + context, followed, when error number
// is not 0, by " and the error's description was reported as : ", LF LF and the description in
// double quotes. The description is the program's own text for the error number, else
// `errorDescription` + " (" + number + ")". Returns the message text.
QString ReportError(const QString& context, int errorNumber = 0, bool silent = false,
                    const QString& errorDescription = {});
QString ShowProblemMessage(const QString& context, const QString& description, bool silent);

// Runs `write` (a settings write); when it fails, shows one problem message for the one failure:
// "There was a problem " + context, with the settings layer's own words on what failed as the
// description (they are not shown apart). Returns what `write` returned.
bool WriteOrReportProblem(const QString& context, const std::function<bool()>& write);

// Routes the problems the platform layer finds by itself (a damaged or unwritable settings file)
// into the error report: logged and shown as "There was a problem with the program's settings
// and the error's description was reported as : " + the platform's text. InitialiseDebugMode
// installs it.
void InstallProblemReporter();

// The standard text of a run-time error number ("" for a number the program has no text for).
QString ErrorText(int errorNumber);

// The process's working-set bytes and private (page-file) bytes, each saturated at 4294967295;
// both 0 when the counters cannot be read.
void GetProcessMemoryUsage(quint32& workingSetBytes, quint32& pageFileBytes);

// The program-wide debug mode and folder (GeneralTools::DebugMode / DebugPath).
int debugMode();
void setDebugMode(int mode);
QString debugPath();
void setDebugPath(const QString& path);

// Tests: forget the indentation depth, the registry look-up of "DebugPath", the folder message
// (shown or held) and the strangers' budget.
void resetDebugLogState();

}  // namespace kestrune
