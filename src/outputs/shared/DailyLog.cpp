#include "outputs/shared/DailyLog.h"

#include <QDateTime>

#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace kestrune::dailylog {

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

namespace {
QString logFileOf(const QString& folder, const QDate& day) {
  return joinPath(folder, day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
}
}  // namespace

QString LogFileOfToday(const QString& folder) { return logFileOf(folder, Clock::now().date()); }

bool AppendToToday(const QString& folder, const QString& text) {
  // One reading of the clock names the file and stamps the entry, so an entry sent at midnight
  // never carries the next day's time in the day before's file.
  const QDateTime now = Clock::now();
  const QString file = logFileOf(folder, now.date());
  // The folder is made when a text finds it missing, rather than looked for before every text.
  if (GeneralTools::AppendToFile(file, now, text)) return true;
  if (FileSystemTools::FolderExists(folder) || !FileSystemTools::CreateFolder(folder, 0)) return false;
  return GeneralTools::AppendToFile(file, now, text);
}

}  // namespace kestrune::dailylog
