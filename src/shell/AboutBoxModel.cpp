/*
 * Gathers what an about box displays and starts, mostly from ProgramIdentity and files in the
 * program folder. The constructor looks for the logo once and stores it; the other answers are
 * worked out again on each call, so a changed file shows at the next one. The program file
 * supplies the date in the version line, and the length of the sound file decides whether there is
 * a sound. For system information, GetKeyValue reads the registry, systemInformationTool turns the
 * text into a command and StartSysInfo launches it.
 */
#include "shell/AboutBoxModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "common/DateTimeTools.h"
#include "common/FileSystemTools.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"

namespace kestrune {

namespace {
// The value read below this key holds a whole command, while the one below the location key holds
// only a folder, in which kToolFile is then looked up.
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kToolLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kToolFile = QStringLiteral("MSINFO32.EXE");
}  // namespace

const QString AboutBoxModel::kSupportWebsite = QStringLiteral("www.kestrune.com/support");
const QString AboutBoxModel::kSupportEmail = QStringLiteral("support@kestrune.com");
const QString AboutBoxModel::kUnavailableMessage = QStringLiteral("System Information Is Unavailable At This Time");

AboutBoxModel::AboutBoxModel() {
  const QString logo = findFileNoCase(ProgramIdentity::current().programFolder(), QStringLiteral("about.bmp"));
  if (!logo.isEmpty() && FileSystemTools::FileExists(logo)) LogoFilename = logo;
}

QString AboutBoxModel::caption() const { return QStringLiteral("About ") + productName(); }

QString AboutBoxModel::productName() const { return ProgramIdentity::current().productName; }

QString AboutBoxModel::versionText() const {
  QString text = QStringLiteral("Version ") + ProgramIdentity::current().versionText();
  // The date is the file's modification time, so anything that rewrites or touches the program
  // file changes it. With no program file the text ends after the version number.
  const QString file = programFile();
  if (!file.isEmpty()) {
    text += QStringLiteral(" (Build Date: ") +
            DateTimeTools::Format(QFileInfo(file).lastModified(), QStringLiteral("General Date")) + QLatin1Char(')');
  }
  return text;
}

// The version information's text may carry the word itself ("Copyright (C) 2024 Kestrune"); it
// is not written twice.
QString AboutBoxModel::copyrightText() const {
  const QString legal = ProgramIdentity::current().legalCopyright;
  if (legal.startsWith(QStringLiteral("Copyright"), Qt::CaseInsensitive)) return legal;
  return QStringLiteral("Copyright ") + legal;
}

QString AboutBoxModel::programFile() {
  const ProgramIdentity& id = ProgramIdentity::current();
  const QString running = QCoreApplication::applicationFilePath();
  // Only the last suffix is dropped before comparing: with the name "Kiv", a running "kiv.exe"
  // matches, but "kiv.test.exe" gives "kiv.test" and falls through to the program folder.
  if (!running.isEmpty() && QFileInfo(running).completeBaseName().compare(id.exeName, Qt::CaseInsensitive) == 0 &&
      QFileInfo(running).isFile())
    return running;
  const QString beside = findFileNoCase(id.programFolder(), id.exeName);
  return !beside.isEmpty() && FileSystemTools::FileExists(beside) ? beside : QString();
}

QString AboutBoxModel::soundFile() {
  const ProgramIdentity& id = ProgramIdentity::current();
  const QString folder = id.programFolder();
  const QString found = findFileNoCase(folder, id.exeName + QStringLiteral(".abt"));
  // A path comes back even when no such file exists, so a result here doesn't prove there is a
  // sound; hasSound answers that.
  return found.isEmpty() ? joinPath(folder, id.exeName + QStringLiteral(".abt")) : found;
}

bool AboutBoxModel::hasSound() { return FileSystemTools::FileLength(soundFile()) > 0; }

QUrl AboutBoxModel::mailUrl(const QString& address, const QString& subject) {
  // The "@" stays readable, while the subject is encoded in full: "A & B" becomes "A%20%26%20B",
  // so its "&" cannot begin another mail field.
  return QUrl::fromEncoded(QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, "@") +
                           QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(subject));
}

QUrl AboutBoxModel::webUrl(const QString& address) { return QUrl::fromUserInput(address); }

AboutBoxModel::Command AboutBoxModel::systemInformationTool() {
  QString value;
  Command command;
  // The location key is consulted only when this value is missing, not when its text yields no
  // program.
  if (GetKeyValue(RegRoot::LocalMachine, kToolKey, QStringLiteral("PATH"), value)) {
    // The tool's full path, perhaps followed by its arguments: a path that names a file is taken
    // whole, blanks and all; anything else is split as a command line (no shell runs it).
    if (QFileInfo(value).isFile()) {
      command.program = value;
    } else {
      // Quotes hold blanks together: "C:/My Tools/info.exe" in quotes followed by /all gives that
      // path as the program and /all as the one argument.
      QStringList parts = QProcess::splitCommand(value);
      if (!parts.isEmpty()) {
        command.program = parts.takeFirst();
        command.arguments = parts;
      }
    }
  } else if (GetKeyValue(RegRoot::LocalMachine, kToolLocationKey, QStringLiteral("MSINFO"), value)) {
    const QString tool = findFileNoCase(value, kToolFile);
    if (!tool.isEmpty() && FileSystemTools::FileExists(tool)) command.program = tool;
  }
  return command;
}

bool AboutBoxModel::StartSysInfo() {
  const Command command = systemInformationTool();
  if (command.program.isEmpty()) return false;
  // The tool runs detached and outlives this program; true says only that it started.
  return QProcess::startDetached(command.program, command.arguments);
}

bool AboutBoxModel::GetKeyValue(RegRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal) {
  KeyVal.clear();
  const std::optional<RegValue> value = Registry::instance().value(KeyRoot, KeyName, SubKeyRef);
  if (!value) return false;
  if (value->type == RegValue::Type::Dword) {
    // The cast makes large values negative: 0xFFFFFFFF reads as "-1".
    KeyVal = QString::number(static_cast<qint32>(value->dword));
  } else {
    KeyVal = value->text;
    // A stored text may include its terminating null, which would spoil path comparisons and file
    // lookups; one is removed.
    if (KeyVal.endsWith(QChar(0))) KeyVal.chop(1);
  }
  return true;
}

}  // namespace kestrune
