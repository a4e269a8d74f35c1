/*
 * Keeps the state behind the message window and decides what an OK may post. preset fills the
 * fields, the window changes them, and ok() tests them; destinationWord and postedMessage are
 * meant for the time after ok() has returned Problem::None. The static methods need no message and
 * supply texts and file names.
 */
#include "outputs/social/SocialMediaMessageModel.h"

#include <QDir>

#include "common/GeneralTools.h"
#include "common/TextTools.h"
#include "playout/PlayoutGeneralInterface.h"
#include "templates/TemplateRenderer.h"

namespace kestrune {

// The word from destinationWord can be passed back in: "TwitFace" contains both "twit" and "face"
// and so presses both buttons.
void SocialMediaMessageModel::preset(const QString& destinations, const QString& presetMessage) {
  message = presetMessage;
  twitter = destinations.contains(QLatin1String("twit"), Qt::CaseInsensitive);
  facebook = destinations.contains(QLatin1String("face"), Qt::CaseInsensitive);
}

int SocialMediaMessageModel::characterCount() const {
  const qsizetype open = message.indexOf(QLatin1Char('<'));
  if (!PlayoutGeneralInterface::current() || open < 0) return int(message.size());
  int close = 0;
  const QString name = GeneralTools::ExtractField(message, int(open) + 2, QStringLiteral(">"), &close, true, true);
  // An empty name or a "<" that is never closed is counted as ordinary text.
  if (name.isEmpty() || close == 0) return int(message.size());
  // `close` counts from 1, so size minus close is what follows the ">". In "Hi <a.txt>!" open is
  // 3, the size 11 and close 10; a file of 20 characters gives 3 + 20 + 1 = 24.
  return int(open + ReadTemplateFile(name).size() + (message.size() - close));
}

// A failed check leaves bCancelled as it was. The message is trimmed only for the test and stays
// as typed.
SocialMediaMessageModel::Problem SocialMediaMessageModel::ok() {
  if (TextTools::TrimBlanks(message).isEmpty()) return Problem::NoMessage;
  if (!twitter && !facebook) return Problem::NoDestination;
  bCancelled = false;
  return Problem::None;
}

QString SocialMediaMessageModel::problemText(Problem problem) {
  switch (problem) {
    case Problem::NoMessage:
      return QStringLiteral("You must enter a message to post");
    case Problem::NoDestination:
      return QStringLiteral("You must select a destination to post to ");
    case Problem::None:
      break;
  }
  return {};
}

// With neither button pressed this gives "Facebook", so it has a meaning only after ok() has
// succeeded.
QString SocialMediaMessageModel::destinationWord() const {
  if (twitter && facebook) return QStringLiteral("TwitFace");
  return twitter ? QStringLiteral("Twitter") : QStringLiteral("Facebook");
}

QString SocialMediaMessageModel::postedMessage() const { return TextTools::TrimBlanks(message); }

QStringList SocialMediaMessageModel::templateFileNames(const QString& folder) {
  QStringList names;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Unsorted))
    if (IsPlainTemplateFileName(name)) names << name;
  return names;
}

QString SocialMediaMessageModel::noFilesMessage(const QString& folder) {
  return QStringLiteral("There were no files found in '") + folder + QLatin1Char('\'');
}

QString SocialMediaMessageModel::tagHelpText() {
  QString text = QStringLiteral(
      "The following tags can be used here to automatically insert information when the Post is being created\n");
  // The introduction already ends its line, so the first tag follows a line holding just a tab.
  for (const char* line : {"<KIV_SPECIAL_NOW_H> - Inserts the Current Hour using the 12 hour clock",
                           "<KIV_SPECIAL_NOW_HH> - Inserts the Current Hour using the 24 hour clock",
                           "<KIV_SPECIAL_NEXT_H> - Inserts the Next Hour using the 12 hour clock",
                           "<KIV_SPECIAL_NEXT_HH> - Inserts the Next Hour using the 24 hour clock"})
    text += QStringLiteral("\t\n") + QString::fromLatin1(line);
  return text;
}

}  // namespace kestrune
