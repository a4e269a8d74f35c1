#pragma once
// Shared pieces of the File/FTP output tests: a service with items, template files in a private
// folder, and one output with its update files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "common/DebugLog.h"
#include "outputs/file/cFileOutput.h"
#include "playout/PlayoutItem.h"
#include "service/OutputKinds.h"
#include "service/cKIVService.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestrune::test {

inline PlayoutItemPtr makeItem(qint32 type, const QString& title, const QString& picture = {}) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  if (!picture.isEmpty()) {
    auto cart = PlayoutCart::create();
    cart->pictureFileNames = {picture};
    item->cart = cart;
  }
  return item;
}

// The status text of an output.
inline QString statusText(const iKIVOutput& o) {
  qint32 colour = 0;
  return o.GetStatusString(colour);
}

class FileOutputFixture : public ::testing::Test {
 protected:
  FileOutputFixture() { service.NumberUpdatesOnServer = 25; }
  ~FileOutputFixture() override {
    setDebugMode(0);
    setDebugPath({});
  }

  // A template file below the private folder.
  QString source(const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("templates/") + name);
    writeFile(path, text);
    return path;
  }
  QString folder(const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
  }
  cFileParametersPtr entry(const QString& sourcePath, const QString& destination) {
    auto e = std::make_shared<cFileParameters>();
    e->setSourceFileName(sourcePath);
    e->setDestinationFileName(destination);
    return e;
  }
  // One whole update of the output, as the service runs it.
  bool update(cFileOutput& o, qint32 mode = updatemode::NewInformation) {
    o.PrepareOutput(&service, mode);
    const bool result = o.UpdateOutput(&service, mode);
    o.FinishOutput(&service, mode);
    return result;
  }
  void play(qint32 type, const QString& title, const QString& picture = {}) {
    service.SetCurrentItem(makeItem(type, title, picture));
  }
  // Every line written to the debug log since logging() was called.
  void logging() {
    setDebugPath(dir.filePath(QStringLiteral("debug")));
    setDebugMode(-1);
  }
  QString debugLog() const {
    QString all;
    const QDir d(dir.filePath(QStringLiteral("debug")));
    for (const QString& f : d.entryList(QDir::Files)) all += QString::fromLatin1(readFile(d.filePath(f)));
    return all;
  }

  ScopedMachineRoot root;
  QTemporaryDir dir;
  cKIVService service;
};

}  // namespace kestrune::test
