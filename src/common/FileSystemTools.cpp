#include "common/FileSystemTools.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace kestrune::FileSystemTools {

namespace {
qsizetype lastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
}  // namespace

QString ReadTextFile(const QString& path) {
  if (path.isEmpty()) return {};
  QFile f(nativePath(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return codepage::decodeFile(f.readAll());
}

bool WriteTextFile(const QString& path, const QString& text) {
  if (path.isEmpty()) return false;
  QFile f(nativePath(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = codepage::fromUnicode(text);
  return f.write(bytes) == bytes.size() && f.flush();
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(nativePath(path)).isFile();
}

bool FolderExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(nativePath(path)).isDir();
}

qint64 FileLength(const QString& path) {
  if (path.isEmpty()) return -1;
  QFileInfo fi(nativePath(path));
  if (!fi.isFile()) return -1;
  return fi.size();
}

bool CreateFolder(const QString& path, int, bool privateMode) {
  if (path.isEmpty()) return false;
  QString p = nativePath(path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  if (QFileInfo(p).isDir()) return true;
  // Each missing level is made here, so that every folder this call creates gets the mode.
  const bool absolute = p.startsWith(QLatin1Char('/'));
  const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QString();
  for (const QString& part : parts) {
    current = current.isEmpty() ? part : (current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part);
    if (QFileInfo(current).isDir()) continue;
    const QByteArray native = QFile::encodeName(current);
    if (::mkdir(native.constData(), privateMode ? 0700 : 0777) != 0 && !QFileInfo(current).isDir()) return false;
  }
  return QFileInfo(p).isDir();
}

int CopyFile(const QString& source, const QString& destination) {
  const QString src = nativePath(source), dst = nativePath(destination);
  if (!QFileInfo(src).isFile()) return 53;
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) return 75;
  QSaveFile out(dst);
  if (!out.open(QIODevice::WriteOnly)) return 75;
  char buffer[65536];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) return 75;
    if (n == 0) break;
    if (out.write(buffer, n) != n) return 75;
  }
  return out.commit() ? 0 : 75;
}

QString FileNameOf(const QString& path) { return path.mid(lastSeparator(path) + 1); }

QString BaseNameOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QString ExtensionOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString PathWithoutExtension(const QString& path) {
  const qsizetype sep = lastSeparator(path);
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > sep ? path.left(dot) : path;
}

QString FolderOf(const QString& path, int) {
  const qsizetype sep = lastSeparator(path);
  if (sep < 0) return {};
  if (sep == 0) return path.left(1);  // "/name": the root folder
  return path.left(sep);
}

QString ParentFolderOf(const QString& path) {
  QString folder = FolderOf(path);
  if (folder.isEmpty() || folder == QLatin1String("/")) return {};
  return FolderOf(folder);
}

QString SpecialFolder(int csidl) { return specialFolder(csidl); }

}  // namespace kestrune::FileSystemTools
