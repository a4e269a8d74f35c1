#pragma once
// The maker's posting programs, which do the posting to Twitter and Facebook themselves. The
// service's manual posts and the Twitter and Facebook outputs start them the same way: as a
// separate process, never through a shell, one argument per switch, in the program's own folder,
// without waiting and without learning whether the post went through.
//
//   <machine root>/Common Files/Kestrune Shared/Chirper/KestruneChirper
//   <machine root>/Common Files/Kestrune Shared/Facebook Bulletin/KestruneBulletin
//
//   /Post  /AppAuthRef=<reference>  [/Page=<page>]  /Message=<text>  /PostImmediately  /Silent
#include <QString>
#include <QStringList>

namespace kestrune::posting {

enum class Program {
  Chirper,   // Twitter
  Bulletin,  // Facebook
};

// The program's folder below the common program files folder, and the program file in it.
QString programFolder(Program program);
QString programPath(Program program);

// The switches in their order. The page switch is left out when `page` is empty; every value goes
// whole into its own argument, whatever it holds (blanks, quotes, "/Page=").
QStringList commandArguments(const QString& authReference, const QString& page, const QString& message);

// Starts the program with the arguments and returns at once. A program that is missing or cannot
// be started writes a debug line and a silent error report (naming the program, never the
// arguments, which hold the authorisation reference) and gives false.
bool startProgram(Program program, const QStringList& arguments);

// The authorisation references the posting programs are given (the service's number or the
// account's user name is appended by the caller). Each one is a text value under
// HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune"; when it is missing the built-in reference is used.
// They are secrets of the posting programs: never logged.
enum class AuthReference {
  ServiceTwitter,   // the service's manual post to Twitter
  ServiceFacebook,  // the service's manual post to Facebook
  OutputTwitter,    // the Twitter output
  OutputFacebook,   // the Facebook output
};
QString authReferenceValueName(AuthReference which);  // "ServiceTwitterAppAuthRef", ...
QString authReference(AuthReference which);

}  // namespace kestrune::posting
