/*
 * Turns trace messages and error reports into lines of a daily log file, and error reports also
 * into boxes for the user. A message passes the level test, has its secrets masked and its control
 * characters escaped, and is then appended with time and indentation. Indent depth, the folder
 * look-up and the folder notice are state of the whole process, so one caller's indent action
 * shifts the lines of the others. Lines that outsiders can cause pass through a budget first.
 * Start-up calls InitialiseDebugMode, which routes the platform's problems here and picks the
 * mode; until a mode is set, nothing is logged.
 */
#include "common/DebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <cstdio>
#include <utility>

#include "common/FileSystemTools.h"
#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "common/Secrets.h"
#include "common/SystemInfo.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/CommandLine.h"
#include "platform/FileWriting.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"

namespace kestrune {

namespace {
// Counted in steps, not blanks: depth 2 puts 8 blanks before the message. It carries over from one
// WriteDebugLine call to the next.
int g_depth = 0;
bool g_registryPathRead = false;
// Set as soon as the notice is shown or stored for later, so both ways together give at most one
// notice per run.
bool g_folderMessageShown = false;
bool g_folderNoticeHeld = false;
QString g_heldFolderNotice;  // the notice met while held

const QString kKestruneKey = QStringLiteral("SOFTWARE\\Kestrune");

QString defaultDebugFolder() { return joinPath(machineRoot(), QStringLiteral("DebugFiles")) + QLatin1Char('/'); }

// A path already set in GeneralTools wins. The registry is asked only while that is empty, and a
// usable answer is stored there, so later calls take the short way. The default is returned
// without being stored, so a path set later still takes effect.
QString debugFolder() {
  QString folder = GeneralTools::DebugPath();
  if (folder.isEmpty() && !g_registryPathRead) {
    // Set before the look-up, not after it: the problem reported below can come back here through
    // the reporter, ShowProblemMessage and WriteDebugLine. That inner call must find the look-up
    // done and fall through to the default folder, or it would read and report again.
    g_registryPathRead = true;
    QString fromRegistry = RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, kKestruneKey,
                                                     QStringLiteral("DebugPath"), QString());
    if (!fromRegistry.isEmpty() && !QDir::isAbsolutePath(nativePath(fromRegistry))) {
      // A folder such as "C:\KIVLogs", carried over from Windows, names nothing here; taken as it
      // stands it would make folders below whatever the working folder happens to be.
      reportProblem(QStringLiteral("The debug folder \"DebugPath\" (%1) is not a full path on this computer; the "
                                   "debug files are written to %2 instead.")
                        .arg(fromRegistry, defaultDebugFolder()));
    } else if (!fromRegistry.isEmpty()) {
      // Either slash counts as an ending, since a path in Windows form may close with a backslash.
      if (!fromRegistry.endsWith(QLatin1Char('/')) && !fromRegistry.endsWith(QLatin1Char('\\')))
        fromRegistry += QLatin1Char('/');
      GeneralTools::SetDebugPath(fromRegistry);
      folder = fromRegistry;
    }
  }
  if (folder.isEmpty()) folder = defaultDebugFolder();
  return folder;
}

// Called for every line written, so a folder removed during the run is made again by the next
// line.
bool ensureDebugFolder(const QString& folder) { return FileSystemTools::CreateFolder(folder, 0, true); }

struct ErrorEntry {
  int number;
  const char* text;
};
// The run-time errors whose numbers the program's procedures report.
constexpr ErrorEntry kErrorTexts[] = {
    {3, "Return without GoSub"},
    {5, "Invalid procedure call or argument"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {28, "Out of stack space"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {91, "Object variable or With block variable not set"},
    {94, "Invalid use of Null"},
    {424, "Object required"},
    {429, "ActiveX component can't create object"},
    {438, "Object doesn't support this property or method"},
    {440, "Automation error"},
    {481, "Invalid picture"},
    {482, "Printer error"},
};
}  // namespace

int debugMode() { return GeneralTools::DebugMode(); }
void setDebugMode(int mode) { GeneralTools::SetDebugMode(mode); }
QString debugPath() { return GeneralTools::DebugPath(); }
void setDebugPath(const QString& path) { GeneralTools::SetDebugPath(path); }

namespace {
// Built at first use with the default limits, 50 lines in 10000 ms. Both WriteStrangerDebugLine
// forms draw on this one object.
DebugLineBudget& strangersBudget() {
  static DebugLineBudget budget(QStringLiteral("connections that have not logged on"));
  return budget;
}
}  // namespace

// The path held by GeneralTools is not touched. While it is not empty, debugFolder returns it and
// does not ask the registry, even with the look-up flag cleared.
void resetDebugLogState() {
  g_depth = 0;
  g_registryPathRead = false;
  g_folderMessageShown = false;
  g_folderNoticeHeld = false;
  g_heldFolderNotice.clear();
  strangersBudget().reset();
}

namespace {
// The limit counts UTF-16 units. With a limit of 200 and a surrogate pair at indexes 199 and 200,
// 199 units are kept, so the cut never leaves half a character. A text within the limit comes back
// at its full size.
qsizetype keptChars(const QString& text, qsizetype limit) {
  qsizetype kept = std::min<qsizetype>(text.size(), limit);
  if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate()) --kept;  // no half character
  return kept;
}
QString cutNote(qsizetype more) { return QStringLiteral(" [cut, %1 more characters]").arg(more); }
}  // namespace

QString debugPeerText(const QString& text) {
  const qsizetype kept = keptChars(text, kMaxDebugPeerTextChars);
  return kept == text.size() ? text : text.left(kept) + cutNote(text.size() - kept);
}

// The limit applies to the message before escaping, so the result can be longer: 2000 line feeds
// become 4000 characters. The cut note counts the source characters left out, not the escaped
// ones.
QString debugEntryText(const QString& message) {
  const qsizetype kept = keptChars(message, kMaxDebugMessageChars);
  QString text;
  text.reserve(kept + 40);
  for (qsizetype i = 0; i < kept; ++i) {
    const QChar c = message.at(i);
    const char16_t u = c.unicode();
    if (u == u'\r') {
      text += QLatin1String("\\r");
    } else if (u == u'\n') {
      text += QLatin1String("\\n");
    } else if (u == u'\t') {
      text += QLatin1String("\\t");
    } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      // Two upper-case hex digits, padded with a zero: 0x07 becomes \x07 and 0x9F becomes \x9F.
      text += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else if (u == 0x2028 || u == 0x2029) {
      // The Unicode line and paragraph separators lie outside the control ranges above, but a
      // viewer may break the line at them.
      text += QStringLiteral("\\u%1").arg(int(u), 4, 16);
    } else {
      text += c;
    }
  }
  if (kept < message.size()) text += cutNote(message.size() - kept);
  return text;
}

void GetProcessMemoryUsage(quint32& workingSetBytes, quint32& pageFileBytes) {
  ProcessMemoryCounters counters;
  processMemoryInfo(&counters);
  workingSetBytes = counters.workingSetSize;
  pageFileBytes = counters.pagefileUsage;
}

// In mode 5, levels up to 5 pass, and so does -1, which counts as 5; level 6 is dropped. Mode -1
// has to be tested before the comparison, which would otherwise drop every level from 0 up.
bool debugLevelWritten(int level) {
  const int mode = GeneralTools::DebugMode();
  if (mode == 0) return false;
  if (mode == -1) return true;
  return (level == -1 ? 5 : level) <= mode;
}

void WriteDebugLine(const QString& message, int level, int indentAction) {
  if (!debugLevelWritten(level)) return;
  const int mode = GeneralTools::DebugMode();
  // Outdenting comes before the line and indenting after it, so the opening and closing lines of a
  // block stand at the same depth. The floor of 0 matters because an In whose line the mode
  // dropped was never counted, while its Out may pass.
  if (indentAction == indent::Out) g_depth = std::max(0, g_depth - 1);
  if (indentAction == indent::Reset) g_depth = 0;

  const QString folder = debugFolder();
  if (!ensureDebugFolder(folder)) {
    // Shown once per run: a folder that cannot be made would otherwise raise a box per line.
    if (!g_folderMessageShown) {
      g_folderMessageShown = true;
      const QString notice =
          QStringLiteral("The Debug Files folder could not be created in '") + folder + QStringLiteral("'!");
      // While start-up holds notices, the text is kept for releaseDebugFolderNotice instead of
      // opening a box.
      if (g_folderNoticeHeld)
        g_heldFolderNotice = notice;
      else
        messageBox(notice, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title);
    }
    return;
  }

  const QDateTime now = Clock::now();
  const QString file = joinPath(folder, ProgramIdentity::current().exeName + QLatin1Char('.') +
                                            now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
  // Hundredths to the nearest, kept below 1 so a line never reads ".100".
  const int hundredths = std::min(99, int(std::lround(now.time().msec() / 10.0)));
  QString line =
      now.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(".%1").arg(hundredths, 2, 10, QLatin1Char('0'));
  // Mode -1 writes every line but fails this test, so its lines carry no memory columns.
  if (mode >= 10 && SystemInfo::IsNT()) {
    quint32 workingSet = 0, pageFile = 0;
    GetProcessMemoryUsage(workingSet, pageFile);
    line += QLatin1Char(' ') + GeneralTools::PadLeft(QString::number(workingSet), 10) + QLatin1Char(' ') +
            GeneralTools::PadLeft(QString::number(pageFile), 10);
  }
  // Secrets are masked first, on the whole message; after escaping or cutting, a secret could be
  // altered or split and no longer be recognised.
  line += QString(g_depth * 4, QLatin1Char(' ')) + QLatin1Char(' ') + debugEntryText(secrets::hideSecrets(message)) +
          QStringLiteral("\r\n");
  appendToFile(file, codepage::fromUnicode(line));

  if (indentAction == indent::In) ++g_depth;
}

DebugLineBudget::DebugLineBudget(QString about, int linesPerInterval, qint64 intervalMs)
    : about_(std::move(about)), linesPerInterval_(std::max(1, linesPerInterval)), intervalMs_(intervalMs) {}

void DebugLineBudget::write(const QString& message, int level) {
  write(level, [&] { return message; });
}

// With the default limits and 53 lines in one interval, 50 are written, the 51st is replaced by
// the "More than" notice, and the last two are only counted. The first line after the interval
// reports 3 held back, so that count appears only once another line arrives. The notices
// themselves use none of the budget.
void DebugLineBudget::write(int level, const std::function<QString()>& message) {
  // A line the mode drops uses nothing of the budget.
  if (!debugLevelWritten(level)) return;
  const qint64 now = Clock::monotonicMs();
  // A negative start means no interval has begun. Intervals start with a line, not on a fixed
  // grid, and run on the monotonic clock, so setting the system time does not stretch or shorten
  // them.
  if (intervalStart_ < 0 || now - intervalStart_ >= intervalMs_) {
    if (heldBack_ > 0)
      WriteDebugLine(QStringLiteral("%1 debug lines about %2 were held back").arg(heldBack_).arg(about_), 5);
    intervalStart_ = now;
    written_ = 0;
    heldBack_ = 0;
  }
  if (written_ < linesPerInterval_) {
    ++written_;
    WriteDebugLine(message(), level);
    return;
  }
  // The line that triggers the notice is itself counted as held back.
  if (heldBack_++ == 0)
    WriteDebugLine(QStringLiteral("More than %1 debug lines about %2 in %3 seconds: further ones are held back")
                       .arg(linesPerInterval_)
                       .arg(about_)
                       .arg(intervalMs_ / 1000),
                   5);
}

void DebugLineBudget::reset() {
  intervalStart_ = -1;
  written_ = 0;
  heldBack_ = 0;
}

void WriteStrangerDebugLine(const QString& message, int level) { strangersBudget().write(message, level); }

void WriteStrangerDebugLine(int level, const std::function<QString()>& message) {
  strangersBudget().write(level, message);
}

void holdDebugFolderNotice() { g_folderNoticeHeld = true; }

// The stored notice is taken out before it is shown, so a second release shows nothing.
void releaseDebugFolderNotice(bool startRefused) {
  g_folderNoticeHeld = false;
  const QString notice = std::exchange(g_heldFolderNotice, QString());
  if (notice.isEmpty()) return;
  if (startRefused) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(ProgramIdentity::current().exeName), qUtf8Printable(notice));
    std::fflush(stderr);
    return;
  }
  messageBox(notice, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title);
}

void InstallProblemReporter() {
  // Showing a problem also logs it, and logging may look up the debug folder and report a problem
  // of its own; the flag ends that circle.
  setProblemReporter([](const QString& text) {
    static bool reporting = false;  // a report that itself meets a problem is not reported again
    if (reporting) return;
    reporting = true;
    ShowProblemMessage(QStringLiteral("with the program's settings"), text, false);
    reporting = false;
  });
}

// The reporter is installed before the early return, so it is in place even when the mode was
// already set.
void InitialiseDebugMode() {
  GeneralTools::SetApp(QCoreApplication::instance());
  InstallProblemReporter();
  if (GeneralTools::DebugMode() != 0) return;
  const QString commandLine = programCommandLine();
  if (commandLine.contains(QStringLiteral("/DEBUG"), Qt::CaseInsensitive)) {
    const QString value = GetParameterValue(commandLine.trimmed().toUpper(), QStringLiteral("/DEBUG"),
                                            QStringLiteral("="), false, QStringLiteral(" "))
                              .toUpper();
    int mode = 10;
    if (value == QLatin1String("MAX"))
      mode = 10;
    else if (value == QLatin1String("NORMAL") || value == QLatin1String("MEDIUM"))
      mode = 5;
    else if (value == QLatin1String("NONE") || value == QLatin1String("OFF"))
      mode = 0;
    // Returning here makes the command line final: /DEBUG=OFF sets 0 and the registry is not
    // consulted.
    GeneralTools::SetDebugMode(mode);
    return;
  }
  GeneralTools::SetDebugMode(
      RegistryTools::ReadLong(RegistryTools::HKEY_LOCAL_MACHINE, kKestruneKey, QStringLiteral("DebugMode"), 0));
}

QString ErrorText(int errorNumber) {
  for (const ErrorEntry& e : kErrorTexts)
    if (e.number == errorNumber) return QString::fromLatin1(e.text);
  return {};
}

// The log entry and the box share one text, but in the log its two line feeds appear as \n escapes
// on a single line. The text is returned even when the mode drops the entry.
QString ShowProblemMessage(const QString& context, const QString& description, bool silent) {
  const QString c = context.trimmed();
  const QString d = description.trimmed();
  QString msg = QStringLiteral("There was a problem ") + c;
  if (!d.isEmpty())
    msg += QStringLiteral(" and the error's description was reported as : \n\n\"") + d + QLatin1Char('"');
  WriteDebugLine(msg, 5, indent::None);
  // The box shows the normal pointer (the user interface sees to it).
  if (!silent)
    UserInterface::current().problemMessageBox(msg, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title,
                                               nullptr);
  return msg;
}

bool WriteOrReportProblem(const QString& context, const std::function<bool()>& write) {
  QStringList why;
  bool written;
  {
    // Problems met during the write are collected here. The block ends before the message is
    // shown, so the holding covers the write alone.
    HeldProblems held;
    written = write();
    if (!written) why = held.take();
  }
  if (!written) ShowProblemMessage(context, why.join(QLatin1Char(' ')), false);
  return written;
}

// Number 53 gives "File not found", whatever description was passed. Number 1234 with "No answer"
// gives "No answer (1234)", and without a description the general text with the number. Number 0
// leaves the description out, even if one was passed.
QString ReportError(const QString& context, int errorNumber, bool silent, const QString& errorDescription) {
  QString description;
  if (errorNumber != 0) {
    description = ErrorText(errorNumber).trimmed();
    if (description.isEmpty() && !errorDescription.trimmed().isEmpty())
      description = errorDescription.trimmed() + QStringLiteral(" (") + QString::number(errorNumber) + QLatin1Char(')');
    if (description.isEmpty())
      description = QStringLiteral("Application-defined or object-defined error (") + QString::number(errorNumber) +
                    QLatin1Char(')');
  }
  return ShowProblemMessage(context, description, silent);
}

}  // namespace kestrune
