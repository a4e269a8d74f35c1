#pragma once
// Reading zip archives in tests with Debian's unzip, a reader independent of the writer.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrune::test {

// The entry names of the archive ("unzip -Z1"), empty when it cannot be read.
QStringList zipEntries(const QString& archive);
// One entry's content ("unzip -p").
QByteArray zipEntry(const QString& archive, const QString& entry);
// True when "unzip -t" finds every entry intact.
bool zipIntact(const QString& archive);

}  // namespace kestrune::test
