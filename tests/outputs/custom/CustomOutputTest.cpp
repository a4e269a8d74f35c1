// Custom outputs: reading definition files, the presets they give the base output, and the
// questions asked for their placeholders.
#include <QImage>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include "common/GeneralTools.h"
#include "outputs/custom/CustomOutputFixture.h"
#include "outputs/custom/CustomPlaceholders.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/shared/ui/OutputIcon.h"
#include "support/DebugCapture.h"

using namespace kestrune;

namespace {

using Fixture = test::CustomOutputFixture;
using CustomDefinition = Fixture;

// Checks which definitions give a base output. A refused file still reports the type it held,
// while a missing, empty or non-numeric type reads as 0.
TEST_F(CustomDefinition, OnlyType5And14Load) {
  write("Serial.ini", {"[General]", "Type=5", "Name=Sign"});
  write("Web.ini", {"[General]", "Type=14"});
  write("Seven.ini", {"[General]", "Type=7", "Name=Seven"});
  write("Zero.ini", {"[General]", "Type=0"});
  write("NoType.ini", {"[General]", "Name=No type"});
  write("Empty.ini", {});
  write("Words.ini", {"[General]", "Type=serial"});
  // Each row gives the file, whether it loads and the type reported afterwards. Seven.ini is
  // refused but reports 7; Words.ini holds "serial", which is no number, and so reports 0.
  const struct {
    const char* file;
    bool loads;
    qint32 type;
  } cases[] = {
      {"Serial.ini", true, 5},   {"Web.ini", true, 14},    {"Seven.ini", false, 7},
      {"Zero.ini", false, 0},    {"NoType.ini", false, 0}, {"Empty.ini", false, 0},
      {"Missing.ini", false, 0}, {"Words.ini", false, 0},  {"SERIAL.INI", true, 5},  // found whatever its case
  };
  for (const auto& c : cases) {
    cCustomOutput custom;
    EXPECT_EQ(custom.LoadFromIni(QString::fromUtf8(c.file), false), c.loads) << c.file;
    EXPECT_EQ(custom.ActualOutputType(), c.type) << c.file;
    EXPECT_EQ(bool(custom.BaseOutput()), c.loads) << c.file;
  }
  cCustomOutput seven;
  seven.LoadFromIni(QStringLiteral("Seven.ini"), false);
  EXPECT_EQ(seven.OutputName(), QStringLiteral("Seven"));  // read before the type was refused

  // The add-output dialog tries every definition file.
  QStringList files = cCustomOutput::DefinitionFiles();
  // The order of a directory listing is not relied on. The list holds refused definitions too,
  // since a file's presence in the folder is enough.
  files.sort();
  EXPECT_EQ(files,
            (QStringList{"Empty.ini", "NoType.ini", "Serial.ini", "Seven.ini", "Web.ini", "Words.ini", "Zero.ini"}));
  // The key is the letter c followed by the whole file name, extension included.
  EXPECT_EQ(cCustomOutput::EntryKey(QStringLiteral("Sign.ini")), QStringLiteral("cSign.ini"));
}

// Follows the three general settings from the definition into the custom output and its base
// output, then repeats it with settings that are missing or point to unusable files.
TEST_F(CustomDefinition, NameIconAndTemplateFile) {
  write("sign.txt", {"<KIV_NOW_ITEMTITLE>{0D}{0A}"});
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(joinPath(folder(), "sign.png")));
  // This file exists but holds no image, so its icon must come out null just as when none is
  // named.
  write("broken.png", {"not a picture"});
  write("Sign.ini", {"[General]", "Type=5", "Name=Station Sign", "IconFile=sign.png", "SimpleTextFile=sign.txt"});
  write("Broken.ini", {"[General]", "Type=5", "IconFile=broken.png", "SimpleTextFile=gone.txt"});
  write("Plain.ini", {"[General]", "Type=5"});

  cCustomOutput sign;
  ASSERT_TRUE(sign.LoadFromIni(QStringLiteral("Sign.ini"), true));
  EXPECT_EQ(sign.OutputName(), QStringLiteral("Station Sign"));
  EXPECT_EQ(sign.ShortName(), QStringLiteral("Sign"));
  EXPECT_EQ(sign.GetShortTypeDescription(), QStringLiteral("Sign"));
  EXPECT_EQ(sign.IconFilePath(), joinPath(folder(), "sign.png"));
  ASSERT_FALSE(outputIconFromFile(sign.OutputIconFile()).isNull());
  EXPECT_EQ(outputIconFromFile(sign.OutputIconFile()).pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
  // {0D}{0A} stays as written text in the template. The real CR LF after it is the line end added
  // by write(), which the loader keeps.
  EXPECT_EQ(sign.DefaultSimpleText(), QStringLiteral("<KIV_NOW_ITEMTITLE>{0D}{0A}\r\n"));
  EXPECT_EQ(sign.SimpleTextFormat(), sign.DefaultSimpleText());
  // The base output's dialog shows the definition's name and icon.
  EXPECT_EQ(sign.SerialBase()->CaptionOverride, QStringLiteral("Station Sign"));
  EXPECT_FALSE(sign.SerialBase()->IconOverride.isNull());
  // The same word stands in the registry path of a custom output's key.
  EXPECT_EQ(sign.SerialBase()->RegBaseType, QStringLiteral("Custom"));

  for (const char* file : {"Broken.ini", "Plain.ini"}) {
    cCustomOutput other;
    ASSERT_TRUE(other.LoadFromIni(QString::fromUtf8(file), true)) << file;
    EXPECT_TRUE(outputIconFromFile(other.OutputIconFile()).isNull()) << file;
    EXPECT_EQ(other.SimpleTextFormat(), QString()) << file;  // no template file: an empty template
  }
  cCustomOutput plain;
  // Loading without presets leaves the base output as it was created, so it keeps its built-in
  // template; loading the same file with presets empties the template.
  plain.LoadFromIni(QStringLiteral("Plain.ini"), false);
  // A definition without Name or IconFile reads both as "?", which is why the icon path ends in a
  // question mark.
  EXPECT_EQ(plain.OutputName(), QStringLiteral("?"));
  EXPECT_EQ(plain.IconFilePath(), joinPath(folder(), "?"));
  EXPECT_EQ(plain.SimpleTextFormat(), cIPSerialOutput::kDefaultTemplate);  // no presets without defaults
}

// Template and icon names may lead into subfolders but not out of the Outputs folder. A refused
// name costs the definition that one file; the definition itself still loads.
TEST_F(CustomDefinition, FilesItNamesStayInsideTheOutputsFolder) {
  // The file really is written beside the folder, so an empty template in the test means that it
  // was refused, not that it was absent.
  writeText("../secret.txt", "beside the folder");
  QTemporaryDir elsewhere;
  const QString absolute = joinPath(elsewhere.path(), "secret.txt");
  QFile far(absolute);
  ASSERT_TRUE(far.open(QIODevice::WriteOnly));
  far.write("anywhere");
  far.close();
  ASSERT_TRUE(QDir().mkpath(joinPath(folder(), "sub")));
  writeText("sub/sign.txt", "from below");
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(joinPath(folder(), "sub/sign.png")));
  ASSERT_TRUE(red.save(joinPath(elsewhere.path(), "far.png")));
  ASSERT_TRUE(red.save(joinPath(ProgramIdentity::current().programFolder(), "beside.png")));

  // The third row starts in a real subfolder and then climbs out, so looking at the start of the
  // name would not be enough. The fifth puts a backslash before an absolute path. The last two
  // show that both slashes work as separators inside the folder.
  const struct {
    QString templateFile, iconFile;
    bool inside;
  } rows[] = {
      {"../secret.txt", "../beside.png", false},
      {"..\\secret.txt", "..\\beside.png", false},
      {"sub/../../secret.txt", "sub/../../beside.png", false},
      {absolute, joinPath(elsewhere.path(), "far.png"), false},
      {"\\" + absolute, "\\" + joinPath(elsewhere.path(), "far.png"), false},
      {"C:\\secret.txt", "C:\\far.png", false},
      {"sub/sign.txt", "sub/sign.png", true},
      {"sub\\sign.txt", "sub\\sign.png", true},
  };
  int refused = 0;
  // Capturing starts before the loop, so the log gathers the refusals of all rows for the count at
  // the end.
  test::DebugCapture debug;
  for (const auto& row : rows) {
    const QByteArray lines = "[General]\r\nType=5\r\nSimpleTextFile=" + row.templateFile.toUtf8() +
                             "\r\nIconFile=" + row.iconFile.toUtf8() + "\r\n";
    // Each row overwrites the same definition, and a new cCustomOutput reads it.
    writeText("Named.ini", lines);
    cCustomOutput custom;
    ASSERT_TRUE(custom.LoadFromIni(QStringLiteral("Named.ini"), true)) << row.templateFile.toStdString();
    EXPECT_EQ(custom.DefaultSimpleText(), row.inside ? QStringLiteral("from below") : QString())
        << row.templateFile.toStdString();
    EXPECT_EQ(outputIconFromFile(custom.OutputIconFile()).isNull(), !row.inside) << row.iconFile.toStdString();
    if (!row.inside) {
      EXPECT_EQ(custom.IconFilePath(), QString()) << row.iconFile.toStdString();
      // An outside row names two files, template and icon, and each is reported once. The six
      // outside rows give 12 messages.
      refused += 2;
    }
  }
  const QString log = debug.text();
  EXPECT_EQ(log.count(QStringLiteral("the file must lie inside the Outputs folder")), refused) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("SimpleTextFile=../secret.txt is not used"))) << log.toStdString();
}

// Files of more than 1 MiB are refused by size, whether definition or template. The second half
// counts how often a definition is opened during one load with presets.
TEST_F(CustomDefinition, OversizedFilesAreRefusedAndADefinitionIsReadOnce) {
  // The padding alone is 1048576 bytes. Huge.ini adds 30 bytes of lines before it and 2 after,
  // giving the 1048608 in the log; huge.txt adds a single byte, giving 1048577.
  const QByteArray padding(1024 * 1024, ';');
  writeText("Huge.ini", "[General]\r\nType=5\r\nName=Huge\r\n" + padding + "\r\n");
  writeText("huge.txt", padding + "x");
  write("BigTemplate.ini", {"[General]", "Type=5", "SimpleTextFile=huge.txt"});
  test::DebugCapture debug;
  cCustomOutput huge;
  EXPECT_FALSE(huge.LoadFromIni(QStringLiteral("Huge.ini"), false));
  // The name is empty, not the "?" of a definition without Name, because the file is refused
  // before its keys are read.
  EXPECT_EQ(huge.OutputName(), QString());
  cCustomOutput big;
  ASSERT_TRUE(big.LoadFromIni(QStringLiteral("BigTemplate.ini"), true));
  // An oversized template is treated like a missing one: the definition loads and the template is
  // empty.
  EXPECT_EQ(big.SimpleTextFormat(), QString());
  const QString log = debug.text();
  EXPECT_TRUE(log.contains(QStringLiteral("Huge.ini is not used: 1048608 bytes"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("huge.txt is not used: 1048577 bytes"))) << log.toStdString();

  // Every key of a definition loaded with its presets comes from one reading of the file.
  const QString path = write("Full.ini", {"[General]", "Type=14", "Name=Web", "[HTTPOutput]", "ServerName=example",
                                          "URL=/x", "Username=u", "Password=p", "OnlySendNewStrings=1"});
  // Non-blocking, so that the read loop below ends once no events are left instead of waiting for
  // more.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // The watch is added after write() has closed the file, so opening it for writing is not
  // counted.
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN), 0);
  cCustomOutput full;
  ASSERT_TRUE(full.LoadFromIni(QStringLiteral("Full.ini"), true));
  EXPECT_EQ(full.HTTPBase()->ServerName, QStringLiteral("example"));
  int opens = 0;
  // The bytes are read as inotify_event records, so the buffer needs that type's alignment.
  alignas(inotify_event) char buffer[4096];
  // One read can return several records. Each is a fixed header followed by len bytes of name, so
  // the step to the next one is the header size plus len.
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
      if (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) ++opens;
  ::close(watch);
  // A second open would mean that some keys are read from the file again, and a change in between
  // could then mix two versions of it.
  EXPECT_EQ(opens, 1);
}

TEST_F(CustomDefinition, HttpPresetsFillAllTwelveSettings) {
  // The password stands in the definition in its scrambled form and in quotes, and is expected
  // back as plain "on air". The temporary behind constData() lives until write() returns, so the
  // pointer stays valid for the call.
  write("Full.ini",
        {"[General]", "Type=14", "[HTTPOutput]", "AppendCharsFormat={0D}{0A}", "RequestType=post", "ServerType=https",
         "ServerName=np.example.com", "ServerPort=8443", "URL=/np?x=", "UseAuthentication=1", "Username=kfm",
         QByteArray("Password=\"" + GeneralTools::ScrambleText("on air").toLatin1() + "\"").constData(),
         "OnlySendNewStrings=1", "SendEmptyStrings=2", "SendDataAsURLForPost=1"});
  // Holds just a request type that is not known, so the checks on it show what a missing key is
  // set to.
  write("Bare.ini", {"[General]", "Type=14", "[HTTPOutput]", "RequestType=PUT"});
  cCustomOutput full;
  ASSERT_TRUE(full.LoadFromIni(QStringLiteral("Full.ini"), true));
  const cHTTPOutput& h = *full.HTTPBase();
  EXPECT_EQ(h.AppendCharsFormat, QStringLiteral("{0D}{0A}"));  // escapes kept as written
  // The lower-case "post" is recognised as request type 1, and "https" as server type 1.
  EXPECT_EQ(h.HTTPRequestType, 1);
  EXPECT_EQ(h.ServerType, 1);
  EXPECT_EQ(h.ServerName, QStringLiteral("np.example.com"));
  EXPECT_EQ(h.ServerPort, 8443);
  EXPECT_EQ(h.URL, QStringLiteral("/np?x="));
  EXPECT_TRUE(h.UseAuthentication);
  EXPECT_EQ(h.UserName, QStringLiteral("kfm"));
  EXPECT_EQ(h.Password, QStringLiteral("on air"));
  EXPECT_TRUE(h.OnlySendNewStrings);
  // The file holds 2 here, so a number other than 1 also switches the setting on.
  EXPECT_TRUE(h.SendEmptyStrings);
  EXPECT_TRUE(h.SendDataAsURLForPost);
  EXPECT_EQ(h.CaptionOverride, QStringLiteral("?"));
  EXPECT_EQ(h.RegBaseType, QStringLiteral("Custom"));

  cCustomOutput bare;
  ASSERT_TRUE(bare.LoadFromIni(QStringLiteral("Bare.ini"), true));
  const cHTTPOutput& b = *bare.HTTPBase();
  // An untouched output supplies the expected request type, so the test does not repeat the
  // default as a number.
  const cHTTPOutput fresh;
  EXPECT_EQ(b.HTTPRequestType, fresh.HTTPRequestType);  // an unknown request type changes nothing
  EXPECT_EQ(b.ServerType, 0);
  EXPECT_EQ(b.ServerName, QString());
  // The definition gives no port, and the preset is then 80.
  EXPECT_EQ(b.ServerPort, 80);
  EXPECT_EQ(b.URL, QString());
  EXPECT_FALSE(b.UseAuthentication);
  EXPECT_EQ(b.Password, QString());
  EXPECT_FALSE(b.OnlySendNewStrings);
  EXPECT_EQ(b.SimpleTextFormat(), QString());
}

// With no Mode the link is mode 1; Serial and UDP both give 0. The settings a definition has no
// keys for must stay as in a new output.
TEST_F(CustomDefinition, SerialPresetsSetOnlyTemplateAddressAndMode) {
  write("Tcp.ini", {"[General]", "Type=5", "[SerialOutput]", "Address=10.0.0.5:23"});
  write("Com.ini", {"[General]", "Type=5", "[SerialOutput]", "Address=4", "Mode=Serial"});
  write("Udp.ini", {"[General]", "Type=5", "[SerialOutput]", "Address=10.0.0.5:23", "Mode=UDP"});
  const struct {
    const char* file;
    const char* address;
    qint32 mode;
  } cases[] = {{"Tcp.ini", "10.0.0.5:23", 1}, {"Com.ini", "4", 0}, {"Udp.ini", "10.0.0.5:23", 0}};
  // Serves as the yardstick for the settings that the presets must not touch.
  const cIPSerialOutput fresh;
  for (const auto& c : cases) {
    cCustomOutput custom;
    ASSERT_TRUE(custom.LoadFromIni(QString::fromUtf8(c.file), true));
    const cIPSerialOutput& s = *custom.SerialBase();
    EXPECT_EQ(s.SerialAddress, QString::fromUtf8(c.address)) << c.file;
    EXPECT_EQ(s.SerialMode, c.mode) << c.file;
    EXPECT_EQ(s.Settings, fresh.Settings) << c.file;
    EXPECT_EQ(s.TravelActivateFormat, fresh.TravelActivateFormat) << c.file;
  }
}

// A custom output that has loaded no definition must accept every call and report failure or
// nothing. Null services can be passed because there is no base output to hand them to.
TEST_F(CustomDefinition, WithoutABaseOutputTheContractDoesNothing) {
  cCustomOutput none;
  EXPECT_EQ(none.outputType(), 3);
  EXPECT_FALSE(none.StartOutput(nullptr));
  EXPECT_FALSE(none.StopOutput());
  EXPECT_FALSE(none.PrepareOutput(nullptr, 1));
  EXPECT_FALSE(none.UpdateOutput(nullptr, 1));
  EXPECT_FALSE(none.FinishOutput(nullptr, 1));
  EXPECT_EQ(none.Status(), 0);
  // A recognisable start value, so that the check below shows the colour is left alone when there
  // is no status to report.
  qint32 colour = 1234;
  EXPECT_EQ(none.GetStatusString(colour), QString());
  EXPECT_EQ(colour, 1234);
  EXPECT_EQ(none.GetInformationString(), QString());
  none.setSimpleTextFormat(QStringLiteral("x"));
  EXPECT_EQ(none.SimpleTextFormat(), QString());
  EXPECT_FALSE(none.AskForVariables());
  EXPECT_TRUE(ui->inputs.empty());
}

TEST(CustomPlaceholders, ProperCaseQuestions) {
  using customplaceholders::NamedQuestion;
  // Each word gets one capital and the rest is lowered, so "ID" turns into "Id".
  EXPECT_EQ(NamedQuestion("STATION ID"), QStringLiteral("What is the Station Id?"));
  // A tab separates words as a space does and, like the double space below, is kept in the
  // question.
  EXPECT_EQ(NamedQuestion("user\tNAME"), QStringLiteral("What is the User\tName?"));
  EXPECT_EQ(NamedQuestion("a  b"), QStringLiteral("What is the A  B?"));
}

// ---- Questions ----

using CustomQuestions = Fixture;

// The form of the answer decides the mode, even against the definition's Mode=TCP: a number from 1
// up is a COM port and gives mode 0, host:port gives mode 1. Otherwise a message asks for the port
// and AskForVariables returns false.
TEST_F(CustomQuestions, SerialAddressAnswersDecideTheLink) {
  write("Tcp.ini", {"[General]", "Type=5", "Name=Sign", "[SerialOutput]", "Address=<ASK>", "Mode=TCP"});
  // In the address, the text after the underscore is the suggested answer, not the name of a
  // question: <ASK_7> shows the usual prompt with 7 filled in.
  write("Com.ini", {"[General]", "Type=5", "Name=Sign", "[SerialOutput]", "Address=<ASK_7>", "Mode=TCP"});
  const struct {
    const char* file;
    const char* answer;
    bool complete;
    const char* address;
    qint32 mode;
    bool portMessage;
  } cases[] = {
      {"Tcp.ini", "10.0.0.5:23", true, "10.0.0.5:23", 1, false},
      {"Tcp.ini", "3", true, "3", 0, false},  // a COM port number, whatever the definition's mode
      {"Tcp.ini", "12", true, "12", 0, false},
      {"Tcp.ini", "10.0.0.5", false, "10.0.0.5", 1, true},
      {"Tcp.ini", "0", false, "0", 1, true},
      {"Tcp.ini", "sign:4001", true, "sign:4001", 1, false},
      {"Com.ini", "5", true, "5", 0, false},
  };
  for (const auto& c : cases) {
    // The interface is shared by all rows, so questions and messages of the row before must go
    // first.
    ui->inputs.clear();
    ui->messages.clear();
    answer({c.answer});
    cCustomOutput custom;
    ASSERT_TRUE(custom.LoadFromIni(QString::fromUtf8(c.file), true));
    EXPECT_EQ(custom.AskForVariables(), c.complete) << c.answer;
    EXPECT_EQ(custom.SerialBase()->SerialAddress, QString::fromUtf8(c.address)) << c.answer;
    EXPECT_EQ(custom.SerialBase()->SerialMode, c.mode) << c.answer;
    // The question is not repeated after the port message; there is one question in each case.
    ASSERT_EQ(ui->inputs.size(), 1u);
    EXPECT_EQ(ui->inputs[0].prompt,
              QStringLiteral("What is the address and Port to connect to?\n\ne.g. 12.34.56.78:8000"));
    EXPECT_EQ(ui->inputs[0].title, QStringLiteral("Add Sign Output"));
    EXPECT_FALSE(ui->inputs[0].modal);
    EXPECT_EQ(ui->inputs[0].suggested, QString::fromUtf8(c.file) == QStringLiteral("Com.ini") ? "7" : "");
    ASSERT_EQ(ui->messages.size(), c.portMessage ? 1u : 0u) << c.answer;
    if (c.portMessage) {
      EXPECT_EQ(ui->messages[0].text,
                QStringLiteral("You must add a 'Port' to the end of your Address - for example '") +
                    QString::fromUtf8(c.answer) + QStringLiteral(":8000'"));
      EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
    }
  }
}

TEST_F(CustomQuestions, SerialFixedAddressAsksOnlyForTheTemplate) {
  // The two spellings of "Sign Id" count as one name and share one answer. A bare <ASK> has no
  // name to ask about and stays in the template.
  write("np.txt", {"<ASK_Sign Id>=<KIV_NOW_ITEMTITLE> <ask_sign id> <ASK>"});
  write("Fixed.ini", {"[General]", "Type=5", "SimpleTextFile=np.txt", "[SerialOutput]", "Address=2", "Mode=Serial"});
  write("Cancel.ini", {"[General]", "Type=5", "[SerialOutput]", "Address=<ASK>"});
  cCustomOutput fixed;
  ASSERT_TRUE(fixed.LoadFromIni(QStringLiteral("Fixed.ini"), true));
  answer({"S1"});
  EXPECT_TRUE(fixed.AskForVariables());
  EXPECT_EQ(prompts(), QStringList{QStringLiteral("What is the Sign Id?")});
  // An address without a placeholder is not asked for, and its preset mode stays.
  EXPECT_EQ(fixed.SerialBase()->SerialAddress, QStringLiteral("2"));
  EXPECT_EQ(fixed.SerialBase()->SerialMode, 0);
  EXPECT_EQ(fixed.SimpleTextFormat(), QStringLiteral("S1=<KIV_NOW_ITEMTITLE> S1 <ASK>\r\n"));

  ui->inputs.clear();
  cCustomOutput cancelled;  // the address question cancelled: the base output's dialog follows
  ASSERT_TRUE(cancelled.LoadFromIni(QStringLiteral("Cancel.ini"), true));
  answer({nullptr});
  EXPECT_FALSE(cancelled.AskForVariables());
  // Cancelling leaves the placeholder in the address, unlike an answer without a port, which
  // replaces it.
  EXPECT_EQ(cancelled.SerialBase()->SerialAddress, QStringLiteral("<ASK>"));
}

// Fixes the order of the questions: server, template, URL, user name, password. Within one setting
// they follow the order of the text.
TEST_F(CustomQuestions, HttpServerAndNamedPlaceholdersInOrder) {
  write("np.txt", {"?id=<ASK_STATION ID>&t=<KIV_NOW_ITEMTITLE>&again=<Ask_Station Id>&keep=<ASK>"});
  write("Web.ini", {"[General]", "Type=14", "Name=Now Playing", "SimpleTextFile=np.txt", "[HTTPOutput]",
                    "ServerName=<ASK>", "URL=/<ASK_STATION ID>/<ASK_PATH>", "Username=<ASK_USER>",
                    "Password=<ASK_PASSWORD>", "AppendCharsFormat=<ASK_", "UseAuthentication=1"});
  cCustomOutput web;
  ASSERT_TRUE(web.LoadFromIni(QStringLiteral("Web.ini"), true));
  // The first answer is the server, KFM1 goes to the template, KFM2 and np to the two names in the
  // URL, then come the user name and the password. The last two differ, so a swap would show.
  answer({"HTTP://np.example.com/admin/x", "KFM1", "KFM2", "np", "amy", "s3cret"});
  EXPECT_TRUE(web.AskForVariables());
  const cHTTPOutput& h = *web.HTTPBase();
  EXPECT_EQ(prompts(), (QStringList{"What is the address for the Website?\n\ne.g. www.example.com",
                                    "What is the Station Id?", "What is the Station Id?", "What is the Path?",
                                    "What is the User?", "What is the Password?"}));
  for (const InputRequest& r : ui->inputs) EXPECT_EQ(r.title, QStringLiteral("Add Now Playing Output"));
  // Question 5 is the one for the Password setting and hides its input; question 4, for the user
  // name, does not.
  EXPECT_EQ(ui->inputs[5].passwordChar, QLatin1Char('*'));
  EXPECT_TRUE(ui->inputs[4].passwordChar.isNull());
  // The scheme is removed whatever its case, and so is everything from the first slash after the
  // host.
  EXPECT_EQ(h.ServerName, QStringLiteral("np.example.com"));
  // One answer per name within a setting; the same name in another setting is asked again.
  EXPECT_EQ(h.SimpleTextFormat(), QStringLiteral("?id=KFM1&t=<KIV_NOW_ITEMTITLE>&again=KFM1&keep=<ASK>\r\n"));
  EXPECT_EQ(h.URL, QStringLiteral("/KFM2/np"));
  EXPECT_EQ(h.AppendCharsFormat, QStringLiteral("<ASK_"));  // no closing ">": not a question
  EXPECT_EQ(h.UserName, QStringLiteral("amy"));
  EXPECT_EQ(h.Password, QStringLiteral("s3cret"));
}

// Cancelling ends the questions at once. Settings finished before keep their answers, and the
// setting being asked about stays as it was. The result depends on whether the server was
// answered, not on whether all questions were.
TEST_F(CustomQuestions, HttpCancelKeepsWhatWasFilledBefore) {
  write("np.txt", {"<ASK_A>-<ASK_B>"});
  write("Web.ini",
        {"[General]", "Type=14", "SimpleTextFile=np.txt", "[HTTPOutput]", "ServerName=<ASK>", "URL=/<ASK_C>"});
  const struct {
    std::initializer_list<const char*> answers;
    bool result;
    const char* server;
    const char* simpleText;
  } cases[] = {
      {{"www.example.com", "a", nullptr}, true, "www.example.com", "<ASK_A>-<ASK_B>\r\n"},  // template left whole
      {{"www.example.com", "a", ""}, true, "www.example.com", "<ASK_A>-<ASK_B>\r\n"},       // an empty answer too
      {{nullptr}, false, "<ASK>", "<ASK_A>-<ASK_B>\r\n"},
      {{"http:///path"}, false, "<ASK>", "<ASK_A>-<ASK_B>\r\n"},  // nothing left of the address
      {{"HTTPS://www.example.com/np", nullptr}, true, "www.example.com", "<ASK_A>-<ASK_B>\r\n"},
  };
  for (const auto& c : cases) {
    ui->inputs.clear();
    answer(c.answers);
    cCustomOutput web;
    ASSERT_TRUE(web.LoadFromIni(QStringLiteral("Web.ini"), true));
    EXPECT_EQ(web.AskForVariables(), c.result);
    EXPECT_EQ(web.HTTPBase()->ServerName, QString::fromUtf8(c.server));
    EXPECT_EQ(web.SimpleTextFormat(), QString::fromUtf8(c.simpleText));
    EXPECT_EQ(web.HTTPBase()->URL, QStringLiteral("/<ASK_C>"));  // never reached
    // Each queued answer belongs to one question, so equal counts show that nothing more was asked
    // after the cancel.
    EXPECT_EQ(ui->inputs.size(), c.answers.size());
  }
}

TEST_F(CustomQuestions, HttpWithoutPlaceholdersAsksNothing) {
  // A placeholder in the middle of the server name is not a question; the name stays as it is for
  // the user to edit.
  write("Web.ini", {"[General]", "Type=14", "[HTTPOutput]", "ServerName=np.<ASK_HOST>.example.com", "URL=/np"});
  cCustomOutput web;
  ASSERT_TRUE(web.LoadFromIni(QStringLiteral("Web.ini"), true));
  EXPECT_FALSE(web.AskForVariables());  // the HTTP dialog opens with the presets
  EXPECT_TRUE(ui->inputs.empty());
  EXPECT_EQ(web.HTTPBase()->ServerName, QStringLiteral("np.<ASK_HOST>.example.com"));
}

// The search goes on behind the inserted answer. If it began again at the start, the typed <ASK_A>
// would be taken for another question.
TEST_F(CustomQuestions, AnAnswerHoldingAPlaceholderIsNotAskedAgain) {
  write("np.txt", {"<ASK_A> <ASK_B>"});
  write("Web.ini", {"[General]", "Type=14", "SimpleTextFile=np.txt"});
  cCustomOutput web;
  ASSERT_TRUE(web.LoadFromIni(QStringLiteral("Web.ini"), true));
  answer({"<ASK_A>", "b"});
  // The definition has no server placeholder, and answering the template's questions is enough for
  // a true result.
  EXPECT_TRUE(web.AskForVariables());
  EXPECT_EQ(prompts(), (QStringList{"What is the A?", "What is the B?"}));
  EXPECT_EQ(web.SimpleTextFormat(), QStringLiteral("<ASK_A> b\r\n"));
}

}  // namespace
