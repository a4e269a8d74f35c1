#pragma once
// Every debug line written while the object lives, in a folder of its own (header only: the
// tests that use it link the debug log's library themselves).
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "common/DebugLog.h"

namespace kestrune::test {

class DebugCapture {
 public:
  DebugCapture() {
    setDebugMode(-1);
    setDebugPath(dir_.path());
    resetDebugLogState();
  }
  ~DebugCapture() {
    setDebugMode(0);
    setDebugPath({});
    resetDebugLogState();
  }
  QString text() const {
    QString all;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
      QFile f(dir_.filePath(name));
      if (f.open(QIODevice::ReadOnly)) all += QString::fromLatin1(f.readAll());
    }
    return all;
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace kestrune::test
