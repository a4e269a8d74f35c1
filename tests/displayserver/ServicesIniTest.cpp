/*
 * Runs ServicesIni against a machine root of its own and a scripted user interface, on both of its
 * ways in: without a file, where the answers to the prompts become the settings, and with one,
 * which is read without asking. Scripted answers are matched to prompts by order, so a test that
 * wants both the port and the services calls listenPort() first. The root and the scripted
 * interface are set up before the ServicesIni object that uses them.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "displayserver/ServicesIni.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"
#include "support/TestSupport.h"

namespace kestrune::displayserver {
namespace {

// A default InputAnswer counts as cancelled, which cancelled() relies on, so the flag has to be
// cleared here. An empty text with the flag cleared is an answer of its own, tested separately
// from a cancelled prompt.
InputAnswer typed(const QString& text) {
  InputAnswer a;
  a.cancelled = false;
  a.text = text;
  return a;
}
InputAnswer cancelled() { return InputAnswer{}; }

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper. The file
// is closed, and so flushed, when f goes out of scope, before ServicesIni reads it.
void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

TEST(ServicesIni, FirstRunAsksAndWritesTheFileInTheProgramFolder) {
  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  ui->inputAnswers = {typed(QStringLiteral("4123")), typed(QStringLiteral("Studio")), typed(QStringLiteral("s3cret")),
                      typed(QStringLiteral("Radio Kestrune"))};
  ServicesIni ini;
  EXPECT_EQ(ini.path(), joinPath({root.path(), QStringLiteral("Muxgate"), QStringLiteral("services.ini")}));
  EXPECT_EQ(ini.listenPort(), 4123);
  const auto services = ini.services();
  // These two checks are fatal because the lines below dereference the optional and index its
  // first element.
  ASSERT_TRUE(services.has_value());
  ASSERT_EQ(services->size(), 1u);
  EXPECT_EQ(services->at(0).name, QStringLiteral("Studio"));
  EXPECT_EQ(services->at(0).password, QStringLiteral("s3cret"));
  EXPECT_EQ(services->at(0).defaultText, QStringLiteral("Radio Kestrune"));

  ASSERT_EQ(ui->inputs.size(), 4u);
  EXPECT_EQ(ui->inputs[0].prompt, QStringLiteral("Enter the TCP Port to listen on"));
  EXPECT_EQ(ui->inputs[0].suggested, QStringLiteral("4000"));
  EXPECT_EQ(ui->inputs[1].prompt, QStringLiteral("What is the Login name of this Service?"));
  EXPECT_EQ(ui->inputs[1].suggested, QStringLiteral("Service1"));
  EXPECT_EQ(ui->inputs[2].prompt, QStringLiteral("What is the Password of this Service?"));
  EXPECT_TRUE(ui->inputs[2].suggested.isEmpty());
  // A null passwordChar means plain entry: the password prompt has to carry a character, the name
  // prompt must not.
  EXPECT_FALSE(ui->inputs[2].passwordChar.isNull()) << "the password must not be echoed";
  EXPECT_TRUE(ui->inputs[1].passwordChar.isNull());
  EXPECT_EQ(ui->inputs[3].prompt, QStringLiteral("What text do you want to display when there is no message?"));
  EXPECT_EQ(ui->inputs[3].suggested, QStringLiteral("My Station's Tag Line"));

  const QString file = ini.path();
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("ListenPort"), {}, file), QStringLiteral("4123"));
  // The count was never asked for: four prompts describe one service, and 1 is written for it.
  EXPECT_EQ(ini::getString(QStringLiteral("General"), QStringLiteral("ServiceCount"), {}, file), QStringLiteral("1"));
  EXPECT_EQ(ini::getString(QStringLiteral("Service1"), QStringLiteral("Name"), {}, file), QStringLiteral("Studio"));
  EXPECT_EQ(ini::getString(QStringLiteral("Service1"), QStringLiteral("Password"), {}, file), QStringLiteral("s3cret"));
  EXPECT_EQ(ini::getString(QStringLiteral("Service1"), QStringLiteral("DefaultText"), {}, file),
            QStringLiteral("Radio Kestrune"));
  // It holds a password in clear: only its owner may read it.
  EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

  // The second start asks nothing.
  ServicesIni again;
  // The values now come from the file alone, and the number of prompts staying at 4 shows that no
  // further question was put.
  EXPECT_EQ(again.listenPort(), 4123);
  EXPECT_EQ(again.services()->size(), 1u);
  EXPECT_EQ(ui->inputs.size(), 4u);
}

TEST(ServicesIni, RefusedPortAnswersEndTheStartAndWriteNothing) {
  // A port of 0 doubles as the sign of failure, so a typed "0" is refused like a cancelled prompt.
  // 70000 has to be refused rather than cut to 16 bits, which would give the plausible port 4464.
  const std::vector<std::pair<const char*, InputAnswer>> cases = {
      {"cancelled", cancelled()}, {"empty", typed(QString())},      {"no number", typed("port")},
      {"zero", typed("0")},       {"beyond 65535", typed("70000")},
  };
  for (const auto& [what, answer] : cases) {
    SCOPED_TRACE(what);
    // A new root and interface for each case keep a file or an unused answer from reaching the
    // next one.
    test::ScopedMachineRoot root;
    ScopedScriptedUserInterface ui;
    ui->inputAnswers = {answer};
    ServicesIni ini;
    EXPECT_EQ(ini.listenPort(), 0);
    EXPECT_FALSE(QFile::exists(ini.path()));
  }
  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  ui->inputAnswers = {typed(" 4500 and more")};
  EXPECT_EQ(ServicesIni().listenPort(), 4500) << "the leading number of the answer counts";
}

TEST(ServicesIni, NoServiceNameEndsTheStart) {
  // listenPort() is not called here, so the service name is the first question, and one recorded
  // prompt means that the password and the display text were not asked for.
  for (const InputAnswer& answer : {cancelled(), typed(QString())}) {
    test::ScopedMachineRoot root;
    ScopedScriptedUserInterface ui;
    ui->inputAnswers = {answer};
    ServicesIni ini;
    EXPECT_FALSE(ini.services().has_value());
    EXPECT_EQ(ui->inputs.size(), 1u) << "no further questions";
    EXPECT_FALSE(QFile::exists(ini.path()));
  }
}

TEST(ServicesIni, ReadsSectionsWithDefaultsAndTheBufferLimit) {
  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  // The name differs from the default services.ini only in case, so on a case-sensitive file
  // system opening the default name would miss it.
  const QString path = joinPath(programFolder(QStringLiteral("Muxgate")), QStringLiteral("Services.INI"));
  const QByteArray longText(300, 'x');
  // Each section tests one rule: the first has no DefaultText and gets the built-in one, the
  // second has 300 characters and keeps 255, the third has no Name and still counts as a service,
  // with an empty name.
  writeFile(path,
            "[General]\r\nListenPort=4001\r\nServiceCount=3\r\n"
            "[Service1]\r\nName=One\r\nPassword=p1\r\n"
            "[Service2]\r\nName=Two\r\nPassword=p2\r\nDefaultText=" +
                longText +
                "\r\n"
                "[Service3]\r\nPassword=p3\r\n");
  ServicesIni ini;
  EXPECT_EQ(ini.path(), path) << "the file is found without regard to case";
  EXPECT_EQ(ini.listenPort(), 4001);
  const auto services = ini.services();
  ASSERT_TRUE(services.has_value());
  ASSERT_EQ(services->size(), 3u);
  EXPECT_EQ(services->at(0).defaultText, QStringLiteral("Default Service Text"));
  EXPECT_EQ(services->at(1).defaultText, QString(255, QLatin1Char('x')));
  EXPECT_TRUE(services->at(2).name.isEmpty());
  EXPECT_TRUE(ui->inputs.empty());
}

TEST(ServicesIni, AHugeServiceCountReadsOnlyTheSectionsThatExist) {
  test::ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  // The count in the file must not decide how many entries are built: two billion are announced,
  // two sections exist, two services come back. The plain LF line ends also show that CRLF is not
  // required.
  writeFile(ServicesIni::defaultPath(),
            "[General]\nListenPort=4001\nServiceCount=2000000000\n[Service1]\nName=One\n[Service2]\nName=Two\n");
  const auto services = ServicesIni().services();
  ASSERT_TRUE(services.has_value());
  EXPECT_EQ(services->size(), 2u);
}

}  // namespace
}  // namespace kestrune::displayserver
