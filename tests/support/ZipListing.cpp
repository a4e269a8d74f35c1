/*
 * Runs the unzip program anew for each question and answers from its exit code or its standard
 * output.
 */
#include "support/ZipListing.h"

#include <QProcess>

namespace kestrune::test {

namespace {
QByteArray runUnzip(const QStringList& arguments, int* exitCode = nullptr) {
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), arguments);
  if (!unzip.waitForFinished(60000)) return {};
  if (exitCode) *exitCode = unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : -1;
  return unzip.readAllStandardOutput();
}
}  // namespace

QStringList zipEntries(const QString& archive) {
  // Starts at -1 because runUnzip leaves it untouched when unzip does not finish; 0 would pass for
  // success.
  int code = -1;
  const QByteArray out = runUnzip({QStringLiteral("-Z1"), archive}, &code);
  if (code != 0) return {};
  return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// No exit code is asked for, so a failed run and an empty entry both give empty bytes.
QByteArray zipEntry(const QString& archive, const QString& entry) {
  return runUnzip({QStringLiteral("-p"), archive, entry});
}

bool zipIntact(const QString& archive) {
  int code = -1;
  runUnzip({QStringLiteral("-tqq"), archive}, &code);
  return code == 0;
}

}  // namespace kestrune::test
