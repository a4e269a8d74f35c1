/*
 * Works out the log file of the day and appends text to it. The date is taken from the clock at
 * each append, so the first text after midnight starts a new file without a separate step.
 */
#include "outputs/broadcast/DailyLog.h"

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace kestrune::dailylog {

// ".." is replaced until none is left, after the separators have become "_": "a/../b" turns into
// "a_.._b" and then "a___b".
QString SafeFolderName(const QString& name) {
  QString safe = name;
  for (QChar& c : safe) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char('_');
  }
  while (safe.contains(QStringLiteral(".."))) safe.replace(QStringLiteral(".."), QStringLiteral("_"));
  return safe;
}

QString LogFolder(const QString& loggingPath, const QString& folderName) {
  if (loggingPath.isEmpty()) return {};
  return joinPath(loggingPath, SafeFolderName(folderName));
}

QString LogFileOfToday(const QString& folder) {
  return joinPath(folder, Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
}

bool AppendToToday(const QString& folder, const QString& text) {
  // The folder is made when a text finds it missing, rather than looked for before every text.
  const QString file = LogFileOfToday(folder);
  if (GeneralTools::AppendToFile(file, true, text)) return true;
  // If the folder is there, the append failed for some other reason and is not tried again.
  if (FileSystemTools::FolderExists(folder) || !FileSystemTools::CreateFolder(folder, 0)) return false;
  return GeneralTools::AppendToFile(file, true, text);
}

}  // namespace kestrune::dailylog
