/*
 * Gives storage tests two views of one registry: setText() and setDword() write through the live
 * registry object, while hive() and hiveBytes() read the file on disk afresh at each call. A test
 * plants values, loads or stores a cKIVService, and then compares the file, the signals gathered
 * through watch() and the texts of the message boxes. The profile, the import flag, the save hook
 * and the debug settings live outside the fixture object, so the constructor sets what the tests
 * rely on and the destructor switches off what a test may have turned on.
 */
#pragma once
// The fixture of the registry storage tests: a fresh machine root, scripted message boxes, the
// fake output classes registered for every kind and the services key of "Profile1".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "RegFileReader.h"
#include "StoredFakeOutput.h"
#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "service/ServiceOutputs.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"

namespace kestrune::test {

struct StorageTest : ::testing::Test {
  ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  ScopedStoredFakeClasses classes;
  QStringList events;  // ServiceOpened / ServiceClosed as they come

  StorageTest() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
    setImportingPreviousVersion(false);
  }
  ~StorageTest() override {
    // Hooks usually refer to local variables of the test body, which are gone by now.
    StoredFakeOutput::onSave() = nullptr;
    setImportingPreviousVersion(false);
    setDebugMode(0);
    setDebugPath(QString());
  }

  static QString serviceKey(int n = 1) {
    return CurrentServicesKey(QStringLiteral("Profile1")) + QStringLiteral("\\Service%1").arg(n);
  }
  static RegFile hive() { return RegFile::read(Registry::hivePath(RegRoot::LocalMachine)); }
  // A file that cannot be opened gives an empty array, the same as an empty file.
  static QByteArray hiveBytes() {
    QFile f(Registry::hivePath(RegRoot::LocalMachine));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void setText(const QString& key, const QString& name, const QString& value) {
    ASSERT_TRUE(Registry::instance().setString(RegRoot::LocalMachine, key, name, value));
  }
  static void setDword(const QString& key, const QString& name, quint32 value) {
    ASSERT_TRUE(Registry::instance().setDword(RegRoot::LocalMachine, key, name, value));
  }
  // The lambdas hold `this` and have no context object, so the connections last as long as `s`.
  // The service must therefore not outlive the fixture, which holds for a local of the test body.
  void watch(cKIVService& s) {
    QObject::connect(&s, &cKIVService::ServiceOpened, [this] { events << QStringLiteral("Opened"); });
    QObject::connect(&s, &cKIVService::ServiceClosed, [this] { events << QStringLiteral("Closed"); });
  }
  // The labels of a kind's outputs, in list order.
  static QStringList labels(const cKIVService& s, int type) {
    QStringList out;
    for (int n = 1; n <= s.OutputCount(type); ++n) {
      iKIVOutputPtr o = serviceOutput(s, type, n);
      out << (o ? o->GetShortTypeDescription() : QStringLiteral("<none>"));
    }
    return out;
  }
  QStringList messages() const {
    QStringList out;
    for (const auto& m : ui_messages()) out << m.text;
    return out;
  }
  const std::vector<ScriptedUserInterface::Message>& ui_messages() const {
    return const_cast<ScopedScriptedUserInterface&>(ui)->messages;
  }
  // Today's debug log, after the test turned the log on with turnOnDebugLog().
  QString debugFolder() const { return root.path() + QStringLiteral("/dbg"); }
  void turnOnDebugLog() {
    setDebugPath(debugFolder() + QLatin1Char('/'));
    setDebugMode(10);
  }
  // Joins every .log file in the folder. With no folder or no files the result is empty.
  QString debugLog() const {
    QString all;
    for (const QFileInfo& fi : QDir(debugFolder()).entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
      QFile f(fi.filePath());
      if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
  }
};

}  // namespace kestrune::test
