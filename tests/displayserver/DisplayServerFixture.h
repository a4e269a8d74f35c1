#pragma once
// A display server with its own machine root and scripted prompts. It listens on a port the system
// chooses (whatever port services.ini names), which `port` then holds.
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
    writeIni(threeServices(kIniPort));
    startOnAnyPort();
  }
  void startOnAnyPort() {
    display->setListenPortForTests(0);
    ASSERT_TRUE(display->start());
    port = display->server().boundPort();
    ASSERT_NE(port, 0);
  }
  std::unique_ptr<test::RawDabClient> client() { return std::make_unique<test::RawDabClient>(port); }

  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  static constexpr quint16 kIniPort = 4000;  // what services.ini says; the server binds port 0
  quint16 port = 0;
  std::unique_ptr<DisplayServer> display = std::make_unique<DisplayServer>();
};

}  // namespace kestrune::displayserver
