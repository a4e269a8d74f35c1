/*
 * Builds the paths and switches for the two posting programs, starts them detached, and looks up
 * the authorisation references they are given. A caller fetches a reference, puts it into the
 * argument list and hands that list to the start function. Success there means only that the
 * process was launched.
 */
#include "service/PostingPrograms.h"

#include <QFileInfo>
#include <QProcess>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "platform/Paths.h"

namespace kestrune::posting {

namespace {

// Both pointers refer to string literals, so they stay valid after the struct is returned by
// value.
struct AuthSetting {
  const char* valueName;
  const char* builtIn;
};

AuthSetting authSetting(AuthReference which) {
  switch (which) {
    case AuthReference::ServiceTwitter:
      return {"ServiceTwitterAppAuthRef", "HHZs9Kkvlzz-Yiafxri"};
    case AuthReference::ServiceFacebook:
      return {"ServiceFacebookAppAuthRef", "BKZu0BqfgraDZ-Imaxfas"};
    case AuthReference::OutputTwitter:
      return {"OutputTwitterAppAuthRef", "SUXx9XxpZskmolm-"};
    case AuthReference::OutputFacebook:
      return {"OutputFacebookAppAuthRef", "YZYm8EtiQmbndqiSN-"};
  }
  // Reached only by a value outside the enumeration; it keeps both pointers non-null for the
  // string conversions.
  return {"", ""};
}

}  // namespace

QString programFolder(Program program) {
  const QString name = program == Program::Chirper ? QStringLiteral("Chirper") : QStringLiteral("Facebook Bulletin");
  return joinPath({specialFolder(csidl::ProgramFilesCommon), QStringLiteral("Kestrune Shared"), name});
}

QString programPath(Program program) {
  return joinPath(programFolder(program),
                  program == Program::Chirper ? QStringLiteral("KestruneChirper") : QStringLiteral("KestruneBulletin"));
}

QStringList commandArguments(const QString& authReference, const QString& page, const QString& message) {
  QStringList arguments = {QStringLiteral("/Post"), QStringLiteral("/AppAuthRef=") + authReference};
  // Without a page the list has five entries; with page "News" it has six, "/Page=News" being the
  // third.
  if (!page.isEmpty()) arguments << QStringLiteral("/Page=") + page;
  arguments << QStringLiteral("/Message=") + message << QStringLiteral("/PostImmediately") << QStringLiteral("/Silent");
  return arguments;
}

bool startProgram(Program program, const QStringList& arguments) {
  const QString path = programPath(program);
  WriteDebugLine(QStringLiteral("Starting posting program '") + path + QLatin1Char('\''), 10);
  // A detached process outlives this local object, so leaving the function does not end the
  // program.
  QProcess process;
  process.setProgram(path);
  process.setArguments(arguments);
  process.setWorkingDirectory(programFolder(program));
  // Not waited for: the program posts on its own.
  if (process.startDetached()) return true;
  // The file is looked for only after a failed start, to choose the explanation; it does not
  // decide whether to try.
  const QString why = QFileInfo::exists(path) ? process.errorString() : QStringLiteral("the program is missing");
  WriteDebugLine(QStringLiteral("Could not start posting program '") + path + QStringLiteral("': ") + why, 5);
  // Only the path and the reason go into the report, as the arguments contain the reference.
  ReportError(QStringLiteral("starting the posting program '") + path + QLatin1Char('\''), 1, true, why);
  return false;
}

QString authReferenceValueName(AuthReference which) { return QString::fromLatin1(authSetting(which).valueName); }

QString authReference(AuthReference which) {
  // One table entry supplies both the value name and its fallback, so the two cannot be mixed up
  // between references.
  const AuthSetting s = authSetting(which);
  return RegistryTools::ReadString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune"),
                                   QString::fromLatin1(s.valueName), QString::fromLatin1(s.builtIn));
}

}  // namespace kestrune::posting
