#pragma once
// The daily logs of the broadcast outputs: below the service's log folder, one folder per
// destination and one file per day ("yyyy-mm-dd.log") holding what was sent.
#include <QString>

namespace kestrune::dailylog {

// `name` made safe as one folder name: path separators ("\" and "/"), control characters and
// DEL become "_", and so does every "..", so a setting that becomes a folder name can never
// reach outside the log folder. Blanks and everything else stay as they are.
QString SafeFolderName(const QString& name);

// The destination's folder below `loggingPath` (the safe form of `folderName`); "" when
// `loggingPath` is empty, which means no log is kept.
QString LogFolder(const QString& loggingPath, const QString& folderName);

// Today's file (the program's clock) in `folder`.
QString LogFileOfToday(const QString& folder);

// Adds `text` as a time-stamped entry to today's file in `folder`, making the folder first when
// it is missing; false when the file could not be written.
bool AppendToToday(const QString& folder, const QString& text);

}  // namespace kestrune::dailylog
