// The Twitter and Facebook outputs, with recording stand-ins for the posting programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/DebugLog.h"
#include "common/RegistryTools.h"
#include "outputs/social/PostingStub.h"
#include "outputs/social/cFacebookOutput.h"
#include "outputs/social/cTwitterOutput.h"
#include "outputs/ui/WebOutputs.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "playout/PlayoutItem.h"
#include "service/OutputDialogs.h"
#include "service/OutputFactory.h"
#include "service/ServiceGlobals.h"
#include "service/cKIVService.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The artist is fixed, and the factory test at the end expects it in the posted text. Only the
// advert case passes another type.
PlayoutItemPtr song(const QString& title, qint32 type = 7) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  item->artistName[0] = QStringLiteral("The Band");
  return item;
}

// Each test gets its own service with "Night Bus" as the current item. The general interface has
// to be set as current before the outputs are used, and the template folder is created here
// because tests write into it.
class SocialOutputs : public ::testing::Test {
 protected:
  SocialOutputs() {
    PlayoutGeneralInterface::setCurrent(&general);
    templates = general.fileLocation(PlayoutGeneralInterface::kTemplateFolder);
    ensureFolder(templates);
    service.ServiceName = QStringLiteral("Kestrune FM");
    service.SetCurrentItem(song(QStringLiteral("Night Bus")));
  }
  // Runs before the members are destroyed, so the current interface never points to a dead
  // `general`.
  ~SocialOutputs() override { PlayoutGeneralInterface::setCurrent(nullptr); }

  // ASSERT_TRUE needs a void function and leaves only this helper: after a failed open the test
  // itself goes on.
  void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  void update(cSocialOutput& output, qint32 mode) { output.UpdateOutput(&service, mode); }

  // Declared first, so it is built before the interface and the service and outlives both.
  ScopedMachineRoot root;
  PlayoutGeneralInterface general;
  QString templates;
  cKIVService service;
};

// Compares the whole argument list of a start, in order, for both outputs. The stub puts the
// working folder in front, so that is checked too.
TEST_F(SocialOutputs, CommandLineOfEachKind) {
  PostingStub chirper(posting::Program::Chirper);
  PostingStub bulletin(posting::Program::Bulletin);
  // Quotes, blanks, a switch and shell syntax inside the message: it stays one argument.
  const QString message = QStringLiteral("Tom's \"Best\"  /Page=666 /Silent $(touch pwned) `id`; & more");

  cTwitterOutput twitter;
  twitter.UserName = QStringLiteral("station");
  twitter.setSimpleTextFormat(message);
  twitter.StartOutput(nullptr);
  update(twitter, updatemode::NewInformation);
  // The script's pwd can give the folder with symbolic links resolved, so the expected path is
  // resolved as well.
  const QString chirperFolder = QFileInfo(posting::programFolder(posting::Program::Chirper)).canonicalFilePath();
  auto calls = chirper.calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], QStringList({chirperFolder, "/Post", "/AppAuthRef=SUXx9XxpZskmolm-station", "/Message=" + message,
                                   "/PostImmediately", "/Silent"}));

  cFacebookOutput facebook;
  facebook.UserName = QStringLiteral("kestrune.fm");
  facebook.setSimpleTextFormat(QStringLiteral("On the wall"));
  facebook.StartOutput(nullptr);
  update(facebook, updatemode::NewInformation);
  const QString bulletinFolder = QFileInfo(posting::programFolder(posting::Program::Bulletin)).canonicalFilePath();
  calls = bulletin.calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], QStringList({bulletinFolder, "/Post", "/AppAuthRef=YZYm8EtiQmbndqiSN-kestrune.fm",
                                   "/Message=On the wall", "/PostImmediately", "/Silent"}));

  // A page goes between the reference and the message; the reference is a setting.
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Kestrune"),
                             posting::authReferenceValueName(posting::AuthReference::OutputFacebook),
                             QStringLiteral("OwnRef-"));
  // The output is not started again after the registry write, so the new reference has to be
  // picked up at the time of posting.
  facebook.PageID = QStringLiteral("1234567");
  facebook.setSimpleTextFormat(message);
  update(facebook, updatemode::NewInformation);
  // The first start's record is still in the folder, hence two. Their order is random, so either
  // one may be the start with the page.
  calls = bulletin.calls(2);
  ASSERT_EQ(calls.size(), 2u);
  const QStringList withPage = {
      bulletinFolder,     "/Post",  "/AppAuthRef=OwnRef-kestrune.fm", "/Page=1234567", "/Message=" + message,
      "/PostImmediately", "/Silent"};
  EXPECT_TRUE(calls[0] == withPage || calls[1] == withPage);
  // Had a shell run the message, `touch pwned` would have left this file in the program's working
  // folder.
  EXPECT_FALSE(QFileInfo::exists(joinPath(chirperFolder, "pwned")));
  EXPECT_FALSE(QFileInfo::exists(joinPath(bulletinFolder, "pwned")));
}

// Follows one output through a series of updates and compares the last posted text and the
// recorded starts with a running count.
TEST_F(SocialOutputs, OnlyNewTextsArePostedUnlessForced) {
  PostingStub chirper(posting::Program::Chirper);
  cTwitterOutput twitter;
  twitter.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));

  // Not started yet: status "Off", nothing is posted.
  update(twitter, updatemode::Forced);
  twitter.StartOutput(nullptr);
  update(twitter, updatemode::NewInformation);
  // A post from the forced update before the start would show up here as a second entry, if it had
  // been recorded by then.
  EXPECT_EQ(chirper.messages(1), QStringList({"Night Bus"}));

  // Each step that must not post is followed by one that must: the count shows what happened.
  struct Step {
    QString title;
    qint32 mode;
    bool posts;
  } steps[] = {
      {"Night Bus", updatemode::Periodic, false},
      {"Night Bus", updatemode::NewInformation, false},
      {"Night Bus", updatemode::Forced, true},
      {"night bus", updatemode::NewInformation, true},  // letter case counts
      {"", updatemode::Forced, false},                  // an empty text is never posted
      {"Day Bus", updatemode::Periodic, true},
  };
  // Starts at 1 for the post above. Three of the six steps post, so the loop ends with 4.
  int expected = 1;
  QString last = QStringLiteral("Night Bus");
  for (const Step& s : steps) {
    service.SetCurrentItem(song(s.title));
    update(twitter, s.mode);
    if (s.posts) {
      ++expected;
      last = s.title;
    }
    // Checked straight after the update, without waiting for the program. After the empty text it
    // is still "night bus".
    EXPECT_EQ(twitter.LastPostedText(), last) << s.title.toStdString();
  }
  // QString sorts by character code, so capitals come before small letters and "night bus" is
  // last.
  EXPECT_EQ(chirper.messages(expected), QStringList({"Day Bus", "Night Bus", "Night Bus", "night bus"}));
  EXPECT_EQ(twitter.LastPostedText(), "Day Bus");

  // The default template gives nothing for an advert; a stop forgets the last text.
  cTwitterOutput byDefault;
  // This output shares the stub with `twitter`, so a post of the advert would raise the count
  // checked at the end.
  byDefault.StartOutput(nullptr);
  service.SetCurrentItem(song(QStringLiteral("Car Advert"), 4));
  update(byDefault, updatemode::Forced);
  twitter.StopOutput();
  EXPECT_EQ(twitter.LastPostedText(), "");
  twitter.StartOutput(nullptr);
  service.SetCurrentItem(song(QStringLiteral("Day Bus")));
  // "Day Bus" was also the last text before the stop. A periodic update posts it again only
  // because the stop cleared that text.
  update(twitter, updatemode::Periodic);
  EXPECT_EQ(chirper.messages(expected + 1), QStringList({"Day Bus", "Day Bus", "Night Bus", "Night Bus", "night bus"}));
  // messages() returns as soon as the count is reached, so a surplus start could still be under
  // way. The pause gives it time to be recorded.
  pumpEvents(200);
  EXPECT_EQ(chirper.recorded(), expected + 1);
}

// A "####" in the text separates pieces, and each piece that is neither empty nor equal to the one
// before gets its own start of the program.
TEST_F(SocialOutputs, PiecesArePostedOneAfterTheOther) {
  PostingStub bulletin(posting::Program::Bulletin);
  cFacebookOutput facebook;
  facebook.StartOutput(nullptr);
  struct Case {
    const char* text;
    QStringList posted;  // sorted
    const char* last;
  } cases[] = {
      {"A####B", {"A", "B"}, "B"},
      {"####C####", {"C"}, "C"},  // leading separator dropped, empty last piece not posted
      {"D####D", {"D"}, "D"},     // the second D repeats the first
      {"E########F", {"E", "F"}, "F"},
  };
  // The output keeps its last text from case to case. Each case uses new letters, or its first
  // piece could be dropped as a repeat.
  for (const Case& c : cases) {
    // Empties the records so that each case counts from zero. The folder must be there again
    // before the update, as the script does not create it.
    QDir(joinPath(posting::programFolder(posting::Program::Bulletin), "calls")).removeRecursively();
    ensureFolder(joinPath(posting::programFolder(posting::Program::Bulletin), "calls"));
    facebook.setSimpleTextFormat(QString::fromLatin1(c.text));
    update(facebook, updatemode::NewInformation);
    EXPECT_EQ(bulletin.messages(int(c.posted.size())), c.posted) << c.text;
    EXPECT_EQ(facebook.LastPostedText(), c.last) << c.text;
  }
  pumpEvents(200);
  // The eight signs in the last case enclose an empty piece, which must not be a third start.
  EXPECT_EQ(bulletin.recorded(), 2) << "no start beyond the last case's two";
}

// The footer shows that a file in the template folder is inserted and its own tags are filled in,
// while a tag that arrives inside a title brings in no file content.
TEST_F(SocialOutputs, TemplateFilesOnlyFromTheTemplateFolder) {
  PostingStub chirper(posting::Program::Chirper);
  writeFile(joinPath(root.path(), "secret"), "TOP SECRET");
  writeFile(joinPath(templates, "Footer"), "on <KIV_SPECIAL_SERVICENAME>");
  cTwitterOutput twitter;
  twitter.setSimpleTextFormat(QStringLiteral("Now: <KIV_NOW_ITEMTITLE> <Footer>"));
  twitter.StartOutput(nullptr);

  // A title from the controller that names a file elsewhere posts nothing of it.
  const QString titles[] = {"<../../secret>", "<" + joinPath(root.path(), "secret") + ">", "<C:secret>"};
  for (const QString& title : titles) {
    service.SetCurrentItem(song(title));
    // All three titles give the same text, so only a forced update posts each of them.
    update(twitter, updatemode::Forced);
  }
  const QStringList posted = chirper.messages(3);
  // The title contributes nothing, which leaves the blanks on both sides of it: two after "Now:".
  EXPECT_EQ(posted, QStringList({"Now:  on Kestrune FM", "Now:  on Kestrune FM", "Now:  on Kestrune FM"}));
}

// No stub is made here, so the start of the program fails. The output must still count the text as
// posted and keep its status.
TEST_F(SocialOutputs, MissingProgramWritesItsDebugLineAndGoesOn) {
  const QString logFolder = joinPath(root.path(), "dbg");
  setDebugPath(logFolder);
  setDebugMode(-1);
  cTwitterOutput twitter;
  twitter.UserName = QStringLiteral("station");
  twitter.setSimpleTextFormat(QStringLiteral("Nobody listens"));
  twitter.StartOutput(nullptr);
  update(twitter, updatemode::NewInformation);
  // Debug mode and path are global, so they are reset before the checks and do not carry over into
  // other tests.
  setDebugMode(0);
  setDebugPath(QString());

  qint32 colour = 0;
  EXPECT_EQ(twitter.GetStatusString(colour), "OK");
  EXPECT_EQ(twitter.LastPostedText(), "Nobody listens");
  QString log;
  // Reads every file in the folder, so the test does not depend on the log's file name.
  for (const QString& name : QDir(logFolder).entryList(QDir::Files)) {
    QFile f(joinPath(logFolder, name));
    if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
  }
  EXPECT_TRUE(log.contains("Could not start posting program '" + posting::programPath(posting::Program::Chirper)))
      << log.toStdString();
  EXPECT_FALSE(log.contains("SUXx9XxpZskmolm")) << "the reference stays out of the log";
}

// Saves with one object and reads with another, so the values can only have come through the
// registry. The two numbers become the service and output parts of the key: (2, 3) gives Service2
// and Output3.
TEST_F(SocialOutputs, SettingsUnderTheOutputsKey) {
  const QString profileBefore = ProfileName();
  setProfileName(QStringLiteral("Morning"));
  const QString key = CurrentServicesKey("Morning") + "\\Service2\\Facebook\\Output3";

  cFacebookOutput fresh;
  EXPECT_TRUE(fresh.ReadSettings(2, 3)) << "a missing key gives the defaults";
  EXPECT_EQ(fresh.SimpleTextFormat(), cFacebookOutput::kDefaultTemplate);
  EXPECT_EQ(fresh.UserName, "");
  EXPECT_EQ(fresh.PageID, "");

  cFacebookOutput facebook;
  facebook.setSimpleTextFormat(QStringLiteral("<KIV_NOW_ITEMTITLE>"));
  facebook.UserName = QStringLiteral("kestrune.fm");
  facebook.PageID = QStringLiteral("1234567");
  facebook.SaveSettings(2, 3);
  using namespace RegistryTools;
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, "SimpleTextFormat"), "<KIV_NOW_ITEMTITLE>");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, "Username"), "kestrune.fm");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, "PageID"), "1234567");
  // The same object that held the defaults is read again, so stored values must replace them.
  EXPECT_TRUE(fresh.ReadSettings(2, 3));
  EXPECT_EQ(fresh.SimpleTextFormat(), "<KIV_NOW_ITEMTITLE>");
  EXPECT_EQ(fresh.UserName, "kestrune.fm");
  EXPECT_EQ(fresh.PageID, "1234567");

  cTwitterOutput twitter;
  twitter.UserName = QStringLiteral("station");
  twitter.SaveSettings(2, 1);
  const QString twitterKey = CurrentServicesKey("Morning") + "\\Service2\\Twitter\\Output1";
  // No template was set on this output, and the default text is still written out.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, twitterKey, "SimpleTextFormat"), cTwitterOutput::kDefaultTemplate);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, twitterKey, "Username"), "station");
  // Asks for the value's presence: Twitter has no page, so there must be no entry at all, not even
  // an empty one.
  EXPECT_FALSE(Registry::instance().value(RegRoot::LocalMachine, twitterKey, "PageID").has_value());
  // The profile name is global. The checks above are all EXPECT, so this line is reached even when
  // one fails.
  setProfileName(profileBefore);
}

// Pins the type numbers and registry names, which are compared as literals so that a changed
// constant is noticed.
TEST_F(SocialOutputs, DescriptionsAndStatus) {
  cTwitterOutput twitter;
  cFacebookOutput facebook;
  twitter.UserName = facebook.UserName = QStringLiteral("station");
  EXPECT_EQ(twitter.outputType(), 16);
  EXPECT_EQ(facebook.outputType(), 17);
  EXPECT_EQ(twitter.RegBaseType, "Twitter");
  EXPECT_EQ(facebook.RegBaseType, "Facebook");
  EXPECT_EQ(twitter.GetShortTypeDescription(), "Twitter");
  EXPECT_EQ(facebook.GetShortTypeDescription(), "Facebook");
  EXPECT_EQ(twitter.GetInformationString(), "@station");
  EXPECT_EQ(facebook.GetInformationString(), "station");

  // GetStatusString also sets the colour through its argument, so each colour check belongs to the
  // call just before it.
  qint32 colour = 0;
  EXPECT_EQ(twitter.Status(), 0);
  EXPECT_EQ(twitter.GetStatusString(colour), "Off");
  EXPECT_EQ(colour, statuscolour::Yellow);
  // Preparing counts as a start for the status, without forgetting the last text.
  EXPECT_FALSE(facebook.PrepareOutput(&service, 0));
  // PrepareOutput returned false, yet the status has left "Off".
  EXPECT_EQ(facebook.GetStatusString(colour), "OK");
  EXPECT_EQ(colour, statuscolour::White);
  EXPECT_TRUE(twitter.StartOutput(nullptr));
  EXPECT_EQ(twitter.Status(), 4);
}

// Covers the way from the factory through the service to the program, with no direct call to the
// output.
TEST_F(SocialOutputs, ServiceUpdatesOutputsMadeByTheFactory) {
  registerWebOutputs();
  EXPECT_TRUE(outputdialogs::hasOutputDialog(outputtype::Twitter));
  EXPECT_TRUE(outputdialogs::hasOutputDialog(outputtype::Facebook));
  // The factory takes a name in small letters as well as a type number. The casts prove which
  // class was made.
  ASSERT_TRUE(std::dynamic_pointer_cast<cFacebookOutput>(outputfactory::createOutput(QStringLiteral("facebook"))));
  iKIVOutputPtr output = outputfactory::createOutput(outputtype::Twitter);
  ASSERT_TRUE(std::dynamic_pointer_cast<cTwitterOutput>(output));

  PostingStub chirper(posting::Program::Chirper);
  // The test does not call StartOutput itself. An output that is still "Off" posts nothing, so the
  // post below shows that the service got it past that state.
  service.AddTwitterOutput(output);
  service.UpdateOutputs(updatemode::NewInformation);
  // The default template, filled with the fixture's title and the artist from song().
  EXPECT_EQ(chirper.messages(1), QStringList({"#nowplaying Night Bus by The Band"}));
}

}  // namespace
