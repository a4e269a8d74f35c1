#pragma once
// A display server with its own machine root, scripted prompts and a services.ini on a free port.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "RawDabClient.h"
#include "dablink/Muxgate.h"
#include "displayserver/DisplayServer.h"
#include "displayserver/ServicesIni.h"
#include "platform/UserInterface.h"
#include "support/TestSupport.h"

namespace kestrune::displayserver {

class DisplayServerFixture : public ::testing::Test {
 protected:
  // Three services; "Two" has no DefaultText.
  static QByteArray threeServices(quint16 port) {
    return "[General]\r\nListenPort=" + QByteArray::number(port) +
           "\r\nServiceCount=3\r\n"
           "[Service1]\r\nName=One\r\nPassword=p1\r\nDefaultText=First default\r\n"
           "[Service2]\r\nName=Two\r\nPassword=p2\r\n"
           "[Service3]\r\nName=Three\r\nPassword=p3\r\nDefaultText=Third default\r\n";
  }
  void writeIni(const QByteArray& content) {
    QFile f(ServicesIni::defaultPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Writes the three services and starts the display server on them.
  void startThree() {
    writeIni(threeServices(port));
    ASSERT_TRUE(display->start());
  }
  std::unique_ptr<test::RawDabClient> client() { return std::make_unique<test::RawDabClient>(port); }

  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  quint16 port = test::freePort();
  std::unique_ptr<DisplayServer> display = std::make_unique<DisplayServer>();
};

}  // namespace kestrune::displayserver
