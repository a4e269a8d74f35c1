#pragma once
// A fresh machine with a profile, the definitions folder of the program and scripted answers for
// the custom output tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "outputs/custom/cCustomOutput.h"
#include "platform/Paths.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "service/ServiceGlobals.h"
#include "support/TestSupport.h"

namespace kestrune::test {

class CustomOutputFixture : public ::testing::Test {
 protected:
  CustomOutputFixture() {
    setProfileName(QStringLiteral("Profile1"));
    setServicesKey(CurrentServicesKey(QStringLiteral("Profile1")));
  }

  static QString folder() { return joinPath(ProgramIdentity::current().programFolder(), QStringLiteral("Outputs")); }
  // Writes a file of the definitions folder, lines ended by CR LF.
  static QString write(const QString& name, std::initializer_list<const char*> lines) {
    QDir().mkpath(folder());
    QByteArray bytes;
    for (const char* line : lines) bytes += QByteArray(line) + "\r\n";
    const QString path = joinPath(folder(), name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // Writes a file of the definitions folder as it stands (a template file without a line end).
  static QString writeText(const QString& name, const QByteArray& text) {
    QDir().mkpath(folder());
    const QString path = joinPath(folder(), name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
  }
  // Queues typed answers; a null entry stands for Cancel.
  void answer(std::initializer_list<const char*> answers) {
    for (const char* a : answers) {
      InputAnswer reply;
      reply.cancelled = a == nullptr;
      if (a) reply.text = QString::fromUtf8(a);
      ui->inputAnswers.push_back(reply);
    }
  }
  // The prompts of the questions asked so far.
  QStringList prompts() {
    QStringList p;
    for (const InputRequest& r : ui->inputs) p << r.prompt;
    return p;
  }

  ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
};

}  // namespace kestrune::test
