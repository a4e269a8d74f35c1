#pragma once
// What the social media message window does, apart from showing it: the destinations preset from
// the last post, the character count, the files "Insert File" offers, the tag help and the checks
// of OK.
#include <QString>
#include <QStringList>

namespace kestrune {

class SocialMediaMessageModel {
 public:
  static constexpr int kMaxMessageLength = 250;

  QString message;
  bool twitter = false;    // the Twitter button is pressed
  bool facebook = false;   // the Facebook button is pressed
  bool bCancelled = true;  // until an OK whose checks pass

  // Presses Twitter when the destinations contain "twit", Facebook when they contain "face" (both
  // without regard to case), and takes the message.
  void preset(const QString& destinations, const QString& presetMessage);

  // The length of the message with its first "<name>" counted as the stored content of that
  // template file (only while there is a playout general interface; a name that is no plain file
  // name, or whose file is missing, counts as nothing). Later names count with their own
  // characters.
  int characterCount() const;

  enum class Problem { None, NoMessage, NoDestination };
  // OK: a message of blanks only, then no destination. On success bCancelled is false.
  Problem ok();
  static QString problemText(Problem problem);
  void cancel() { bCancelled = true; }

  // After OK: "TwitFace" (both), "Twitter" or "Facebook", and the message without the blanks at
  // either end.
  QString destinationWord() const;
  QString postedMessage() const;

  // The ordinary files of the template folder that a post can name, in the order the file system
  // gives them (hidden files and folders left out, and names a post could not use).
  static QStringList templateFileNames(const QString& folder);
  static QString noFilesMessage(const QString& folder);
  static QString tagHelpText();
};

}  // namespace kestrune
