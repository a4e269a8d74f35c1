#pragma once
// What the about box shows and does, without the window: the logo file, the caption, the version
// line with the build date, the copyright line, the support links, the logo's sound file and the
// system-information tool looked up in the registry.
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/Registry.h"

namespace kestrune {

class AboutBoxModel {
 public:
  // The support contacts shown in the two link labels.
  static const QString kSupportWebsite;
  static const QString kSupportEmail;
  static const QString kUnavailableMessage;  // when the system-information tool cannot start

  // The box's initialisation: "about.bmp" in the program folder, when there is one, is the logo.
  AboutBoxModel();

  QString LogoFilename;  // the logo picture file; empty unless set

  QString caption() const;  // "About " + the product name
  QString productName() const;
  // "Version " + major.minor.revision, with " (Build Date: " + the program file's time + ")" when
  // the program file exists.
  QString versionText() const;
  QString copyrightText() const;

  // The program file whose time is the build date: the running program when it carries the
  // program's name, else the file of that name in the program folder.
  static QString programFile();

  // The sound the logo plays: the program folder's file of the program's name with ".abt"; it
  // plays only when it holds something.
  static QString soundFile();
  static bool hasSound();

  // "mailto:" + address + "?subject=" + the subject, percent-encoded.
  static QUrl mailUrl(const QString& address, const QString& subject);
  // The web link's text as an address (a missing scheme is http).
  static QUrl webUrl(const QString& address);

  // The system-information tool as the registry names it: its program and arguments; an empty
  // program when neither place names one that exists.
  struct Command {
    QString program;
    QStringList arguments;
  };
  static Command systemInformationTool();
  // Starts the tool; false when there is none or it could not start.
  static bool StartSysInfo();

  // Reads one value, only reading: true with a text as it is stored, or a DWORD as the decimal
  // text of its signed value; false with KeyVal empty when the key or the value is missing.
  static bool GetKeyValue(RegRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);
};

}  // namespace kestrune
