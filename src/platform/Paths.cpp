/*
 * Builds the program's paths below one root folder and tries to create the folders as they are
 * asked for. programFolder and specialFolder join a name onto machineRoot(), which reads the
 * environment anew on each call, so a changed variable takes effect at once. A folder that cannot
 * be created raises no error there: the path is returned all the same.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrune {

bool ensureFolder(const QString& path, bool privateMode) {
  if (path.isEmpty()) return false;
  QDir dir(path);
  if (!dir.exists() && !QDir().mkpath(path)) return false;
  if (privateMode)
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return QFileInfo(path).isDir();
}

QString machineRoot() {
  QString root = qEnvironmentVariable("KESTRUNE_ROOT");
  if (root.isEmpty()) {
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
    root = xdg + QStringLiteral("/kestrune");
  }
  root = nativePath(root);
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  // Only a root created here is made owner-only; one that already exists keeps its permissions.
  if (!QFileInfo(root).isDir()) ensureFolder(root, true);
  return root;
}

QString programFolder(const QString& programName) {
  QString p = joinPath(machineRoot(), programName);
  ensureFolder(p);
  return p;
}

QString nativePath(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

QString joinPath(const QString& a, const QString& b) {
  if (a.isEmpty()) return nativePath(b);
  if (b.isEmpty()) return nativePath(a);
  QString left = nativePath(a);
  // With both parts given, an absolute `b` still lands below `a`: "/x/" and "/y" give "/x/y".
  QString right = nativePath(b);
  while (left.endsWith(QLatin1Char('/')) && left.size() > 1) left.chop(1);
  while (right.startsWith(QLatin1Char('/'))) right.remove(0, 1);
  // The trimming above leaves a lone "/" in place, so the general case would turn "/" and "b" into
  // "//b".
  if (left == QLatin1String("/")) return left + right;
  return left + QLatin1Char('/') + right;
}

QString joinPath(std::initializer_list<QString> parts) {
  QString result;
  for (const QString& p : parts) result = result.isEmpty() ? nativePath(p) : joinPath(result, p);
  return result;
}

QStringList splitPath(const QString& path) { return nativePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts); }

QString findFileNoCase(const QString& folder, const QString& name) {
  QDir dir(nativePath(folder));
  if (!dir.exists()) return {};
  const QString direct = dir.filePath(name);
  // An exact match wins over names differing only in case; without one, the first such entry in
  // the listing is taken.
  if (QFileInfo::exists(direct)) return direct;
  const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
  return {};
}

QString specialFolder(int csidl) {
  QString sub;
  switch (csidl) {
    case 0x23:
    case 0x1a:
      sub = QStringLiteral("ProgramData");
      break;
    case 0x2b:
      sub = QStringLiteral("Common Files");
      break;
    default:
      return machineRoot();
  }
  QString p = joinPath(machineRoot(), sub);
  ensureFolder(p);
  return p;
}

QString tempFolder() {
  QString t = QDir::tempPath();
  while (t.size() > 1 && t.endsWith(QLatin1Char('/'))) t.chop(1);
  return t;
}

}  // namespace kestrune
