/*
 * Packs registry keys, chosen files, the reason and a Support.ini summary into a zip in a
 * temporary folder, and can copy that zip to a place the user picks. Callers fill in the
 * properties and lists first, then call Generate(), then SaveLocally() while the archive exists.
 * The path in generated_ links these steps: it is set only after a complete archive and cleared by
 * Finish(), which also runs before each new archive and on destruction. Results go to events_,
 * where one is set.
 */
#include "supportfile/SupportFileGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/FileSystemTools.h"
#include "common/SystemInfo.h"
#include "platform/Clock.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/ZipWriter.h"
#include "supportfile/RegistryExport.h"
#include "supportfile/SupportFileEvents.h"
#include "supportfile/SupportSettings.h"

namespace kestrune {

namespace {

// A value of Support.ini stays on its line.
QString oneLine(QString text) {
  // The pair is replaced first, so that a Windows line end becomes one blank and not two.
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// The name a file takes inside the archive's folder: its own, or with " (n)" before the
// extension when another file of that name came first.
QString uniqueEntryName(const QString& path, QSet<QString>& taken) {
  // Names are compared in lower case, because the archive may be unpacked where case does not
  // count. After "log.txt", a "LOG.TXT" from another folder becomes "LOG (2).TXT" and a third one
  // gets (3), since each round builds the name again from the path.
  QString name = FileSystemTools::FileNameOf(path);
  if (name.isEmpty()) name = QStringLiteral("file");
  for (int n = 2; taken.contains(name.toLower()); ++n) {
    const QString extension = FileSystemTools::ExtensionOf(path);
    name = QStringLiteral("%1 (%2)").arg(FileSystemTools::BaseNameOf(path)).arg(n) +
           (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
  }
  taken.insert(name.toLower());
  return name;
}

}  // namespace

SupportFileGenerator::SupportFileGenerator() { contact_.load(); }

SupportFileGenerator::~SupportFileGenerator() { Finish(); }

void SupportFileGenerator::AddRegistryKey(RegRoot hive, const QString& keyPath) {
  registryKeys_.push_back({hive, keyPath});
}

void SupportFileGenerator::AddFile(const QString& fileName) {
  // The same file may be added twice; it is then packed twice under different names.
  if (!fileName.isEmpty()) files_ << fileName;
}

QString SupportFileGenerator::UploadSource() const { return supportsettings::uploadAddress(); }

QString SupportFileGenerator::archiveName() const {
  QString name = ProgramIdentity::current().productName + QStringLiteral(" Support File");
  // A reference typed as "[KZN12/3]" goes into the name as "[KZN123]"; one with nothing usable
  // left is omitted with its blank.
  QString reference = SupportReference.trimmed();
  // The reference is typed by the user: only what a file name can hold goes into the name.
  reference.removeIf([](QChar c) { return !(c.isLetterOrNumber() || c == u'[' || c == u']' || c == u'-'); });
  if (!reference.isEmpty()) name += QLatin1Char(' ') + reference;
  // The time is written with hyphens because Windows file names cannot hold colons.
  return name + Clock::now().toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".zip");
}

QByteArray SupportFileGenerator::lines(const QString& text) const {
  QString t = text;
  // All line ends are first brought to a single form and LineSeparator goes in last; otherwise a
  // separator with a carriage return in it would be converted again.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  t.replace(QLatin1Char('\n'), LineSeparator);
  return t.toUtf8();
}

// Here entries and sources must run in parallel: File2 names the place in the archive and Source2
// the file it came from. Numbers start at 1, and missing files are counted separately.
QByteArray SupportFileGenerator::supportIni(const QStringList& entries, const QStringList& sources,
                                            const QStringList& missing) const {
  QStringList out;
  auto add = [&out](const QString& key, const QString& value) { out << key + QLatin1Char('=') + oneLine(value); };
  const ProgramIdentity& program = ProgramIdentity::current();
  out << QLatin1Char('[') + CfgFileSection + QLatin1Char(']');
  add(QStringLiteral("Title"), Title);
  add(QStringLiteral("SupportReference"), SupportReference);
  add(QStringLiteral("Program"), program.productName + QLatin1Char(' ') + program.versionText());
  add(QStringLiteral("Created"), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  add(QStringLiteral("Computer"), SystemInfo::ComputerName());
  add(QStringLiteral("System"), SystemInfo::OSVersionInfo().CSDVersion);
  add(QStringLiteral("ContactName"), contact_.name);
  add(QStringLiteral("ContactCompany"), contact_.company);
  add(QStringLiteral("ContactEmail"), contact_.emailAddress);
  add(QStringLiteral("ContactTelephone"), contact_.telephone);
  for (size_t i = 0; i < registryKeys_.size(); ++i)
    add(QStringLiteral("Registry%1").arg(i + 1),
        supportfile::hiveName(registryKeys_[i].hive) + QLatin1Char('\\') + registryKeys_[i].path);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    add(QStringLiteral("File%1").arg(i + 1), entries[i]);
    add(QStringLiteral("Source%1").arg(i + 1), sources[i]);
  }
  for (qsizetype i = 0; i < missing.size(); ++i) add(QStringLiteral("Missing%1").arg(i + 1), missing[i]);
  return lines(out.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Collects everything into the zip, then writes it with close(), which reports through progress.
// Failure raises CreateFailed, while a stop is told only by the return value.
int SupportFileGenerator::Generate(bool requireContactDetails) {
  // Tested before Finish(), so this refusal keeps an earlier archive and raises no event.
  if (requireContactDetails && !contact_.isComplete()) return kContactDetailsMissing;
  Finish();
  if (events_) events_->CreateStarted();
  auto failed = [this](const QString& why) {
    Finish();
    if (events_) events_->CreateFailed(0, why);
    return kGenerateFailed;
  };
  // Turns a fraction into a percentage, so 0.25 is reported as 25, and returns false when the
  // handler asks to stop.
  auto progress = [this](double done) {
    processPendingEvents();  // the window stays alive and its Stop button usable
    bool cancel = false;
    if (events_) events_->CreateProgress(float(done * 100.0), cancel);
    return !cancel;
  };

  folder_ = std::make_unique<QTemporaryDir>(joinPath(tempFolder(), QStringLiteral("kestrune-support-XXXXXX")));
  if (!folder_->isValid()) return failed(QStringLiteral("a temporary folder could not be made"));
  // Automatic removal would delete the folder with everything in it; Finish() removes it only when
  // empty.
  folder_->setAutoRemove(false);
  const QString archive = joinPath(folder_->path(), archiveName());

  QStringList entries, sources, missing;
  ZipWriter zip(archive);
  if (!zip.isOpen()) return failed(zip.errorString());
  bool ok = true;
  for (size_t i = 0; ok && i < registryKeys_.size(); ++i) {
    const RegistryKey& key = registryKeys_[i];
    QString name = supportfile::hiveName(key.hive) + QLatin1Char('-') + key.path;
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    ok = zip.addData(QStringLiteral("Registry/%1.reg").arg(name), supportfile::exportRegistryKey(key.hive, key.path));
  }
  QSet<QString> taken;
  for (const QString& file : files_) {
    if (!ok) break;
    const QString path = nativePath(file);
    // A file that cannot be read does not end the run: it is listed in Support.ini as missing and
    // the rest is still packed.
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
      missing << file;
      continue;
    }
    const QString entry = QStringLiteral("Files/") + uniqueEntryName(path, taken);
    ok = zip.addFile(entry, path);
    entries << entry;
    sources << file;
  }
  ok = ok && zip.addData(QStringLiteral("Reason.txt"), lines(Reason));
  // Comes last because it lists what the loop above packed or missed.
  ok = ok && zip.addData(QStringLiteral("Support.ini"), supportIni(entries, sources, missing));
  if (!ok) return failed(zip.errorString());

  // Gives the user a chance to stop before the long part begins.
  if (!progress(0)) {
    Finish();
    return kGenerateStopped;
  }
  if (!zip.close(progress)) {
    if (zip.stopped()) {
      Finish();
      return kGenerateStopped;
    }
    return failed(zip.errorString());
  }
  // Set only now, so SaveLocally() never offers an unfinished archive.
  generated_ = archive;
  if (events_) events_->CreateFinished(archive);
  return kGenerated;
}

void SupportFileGenerator::SaveLocally() {
  if (generated_.isEmpty()) return;
  FileRequest request;
  request.title = QStringLiteral("Save Support File");
  request.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  request.fileName = FileSystemTools::FileNameOf(generated_);
  request.filter = QStringLiteral("Support Files (*.zip);;All Files (*)");
  request.defaultSuffix = QStringLiteral("zip");
  request.save = true;
  request.owner = owner_;
  const QString chosen = UserInterface::current().chooseFile(request);
  // No name means that the user gave up, which is neither a save nor a failure, so no event
  // follows.
  if (chosen.isEmpty()) return;

  QFile source(generated_);
  // QSaveFile writes beside the target and replaces it only on commit(), so an existing file
  // survives a failed copy.
  QSaveFile target(chosen);
  QString why;
  if (!source.open(QIODevice::ReadOnly)) {
    why = source.errorString();
  } else if (!target.open(QIODevice::WriteOnly)) {
    why = target.errorString();
  } else {
    // Copies in blocks of 1 MiB, so a large archive is not held in memory whole; the first error
    // ends the loop.
    while (!source.atEnd() && why.isEmpty()) {
      const QByteArray block = source.read(1 << 20);
      if (block.isEmpty() && source.error() != QFileDevice::NoError)
        why = source.errorString();
      else if (target.write(block) != block.size())
        why = target.errorString();
    }
    if (why.isEmpty() && !target.commit()) why = target.errorString();
  }
  if (!why.isEmpty()) {
    if (events_) events_->SaveFailed(chosen, why);
    return;
  }
  if (events_) events_->Saved(chosen);
}

// May be called repeatedly, as empty members are skipped. The archive goes first, because rmdir()
// removes only an empty folder. The path given to CreateFinished is no longer valid afterwards.
void SupportFileGenerator::Finish() {
  if (!generated_.isEmpty()) QFile::remove(generated_);
  generated_.clear();
  if (folder_) {
    // Only the archive was made in the folder; a folder that holds something else stays.
    QDir().rmdir(folder_->path());
    folder_.reset();
  }
}

}  // namespace kestrune
