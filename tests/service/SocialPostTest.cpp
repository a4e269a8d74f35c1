// Manual social posts, recorded by stub posting programs placed where the real ones are looked for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FakeOutput.h"
#include "common/DebugLog.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UserInterface.h"
#include "service/PostingPrograms.h"
#include "support/Patience.h"
#include "support/TestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Each test installs the stubs it needs, posts through `service`, and then reads back what a stub
// wrote beside itself. Members are built in declaration order, so the machine root stands before
// the service is made and before the two folder paths are worked out, and it is the last to go.
struct Social : ::testing::Test {
  ScopedMachineRoot root;
  ScopedScriptedUserInterface ui;
  TestService service;
  QString chirperFolder = joinPath({specialFolder(43), "Kestrune Shared", "Chirper"});
  QString bulletinFolder = joinPath({specialFolder(43), "Kestrune Shared", "Facebook Bulletin"});

  // The number shows up in expected results below, such as "Song 3" and "/AppAuthRef=TwRef-3".
  Social() { service.setServiceNumber(3); }
  ~Social() override {
    // Both hooks are static members of the class, so they outlive this test's service. Without the
    // reset, the next test would post through lambdas left by this one.
    cKIVService::setRenderFormatText({});
    cKIVService::setExpandTemplateFiles({});
  }

  // A stub program that writes its working folder and then each argument on a line of its own.
  void installStub(const QString& folder, const QString& name) {
    // A failed ASSERT returns from this helper only. The test goes on and fails later, where the
    // recorded call is missing.
    ASSERT_TRUE(ensureFolder(folder));
    QFile f(joinPath(folder, name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The record is written as call.tmp and then renamed, so a reader that sees call.txt finds it
    // complete. The path comes from $0, not from the working folder, so the record lands beside
    // the stub even if the program was started elsewhere. An argument that holds a line break
    // takes up several lines.
    f.write(
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/call\"\n"
        "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out.txt\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void installBoth() {
    installStub(chirperFolder, "KestruneChirper");
    installStub(bulletinFolder, "KestruneBulletin");
  }
  // The recorded call of the stub in `folder`: working folder first, then the arguments.
  QStringList recorded(const QString& folder, int timeoutMs = test::kPatienceMs) {
    const QString path = joinPath(folder, "call.txt");
    // The result of the wait is not needed: after a timeout the open below fails and the empty
    // list makes the caller's comparison fail.
    waitUntil([&] { return QFileInfo::exists(path); }, timeoutMs);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The line break after the last argument leaves one empty piece at the end of the split, which
    // is not an argument.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // Looks once and does not wait. A false answer says something only after the test has given a
  // started program time to write its record.
  bool ran(const QString& folder) { return QFileInfo::exists(joinPath(folder, "call.txt")); }
};

}  // namespace

TEST_F(Social, FacebookPostArgumentsWithAndWithoutPage) {
  installBoth();
  EXPECT_TRUE(service.SocialPost("Facebook", "Now on air"));
  // Entry 0 is the working folder, so without a page the reference is entry 2 and the message
  // entry 3. Other tests pick out single entries by these positions.
  EXPECT_EQ(recorded(bulletinFolder), QStringList({bulletinFolder, "/Post", "/AppAuthRef=BKZu0BqfgraDZ-Imaxfas3",
                                                   "/Message=Now on air", "/PostImmediately", "/Silent"}));
  // With the old record gone, the next recorded() has to wait for the second call instead of
  // reading the first one again.
  QFile::remove(joinPath(bulletinFolder, "call.txt"));

  // A page adds one argument between the reference and the message, which moves the message from
  // entry 3 to entry 4. The second post also writes the destination in lower case, so both
  // spellings must be accepted.
  service.FacebookPageID = "kestrune fm";
  EXPECT_TRUE(service.SocialPost("facebook", "Second"));
  EXPECT_EQ(recorded(bulletinFolder),
            QStringList({bulletinFolder, "/Post", "/AppAuthRef=BKZu0BqfgraDZ-Imaxfas3", "/Page=kestrune fm",
                         "/Message=Second", "/PostImmediately", "/Silent"}));
  EXPECT_FALSE(ran(chirperFolder));
}

TEST_F(Social, TwitFaceStartsBothAndMessagesReachThemWhole) {
  installBoth();
  // Quotes, the semicolon, $( ), backticks, & and | all mean something to a shell, and the run of
  // blanks with a tab would be split or shortened. The text arrives unchanged as one argument only
  // if no shell takes it apart. If one did run the touch, "pwned" would appear in the program's
  // working folder, which is why both folders are searched.
  const QString message = QStringLiteral("Tom's \"Best\" of; $(touch pwned) `id` & more  \t| end");
  EXPECT_TRUE(service.SocialPost("TwitFace", message));
  EXPECT_EQ(recorded(chirperFolder), QStringList({chirperFolder, "/Post", "/AppAuthRef=HHZs9Kkvlzz-Yiafxri3",
                                                  "/Message=" + message, "/PostImmediately", "/Silent"}));
  // value(3) gives an empty string when the list is too short, so a call that never came fails the
  // comparison instead of reading past the end.
  EXPECT_EQ(recorded(bulletinFolder).value(3), "/Message=" + message);
  EXPECT_FALSE(QFileInfo::exists(joinPath(chirperFolder, "pwned")));
  EXPECT_FALSE(QFileInfo::exists(joinPath(bulletinFolder, "pwned")));
  EXPECT_EQ(service.LastSocialReference, "TwitFace");
  EXPECT_EQ(service.LastSocialPost, message);
}

TEST_F(Social, RefusedPostsChangeNothingAndStartNothing) {
  installBoth();
  // Known values, so that a refused post that still wrote to either member would show.
  service.LastSocialReference = "before";
  service.LastSocialPost = "old";
  EXPECT_FALSE(service.SocialPost("", "message"));
  EXPECT_FALSE(service.SocialPost("twitter", "    "));
  EXPECT_EQ(service.LastSocialReference, "before");
  EXPECT_EQ(service.LastSocialPost, "old");

  // Only blanks count as empty: tabs and line breaks are a message, posted as they are.
  for (const QString& text : {QStringLiteral("\t"), QStringLiteral(" \r\n "), QStringLiteral("\n\t\n")}) {
    EXPECT_TRUE(service.SocialPost("facebook", text));
    EXPECT_EQ(service.LastSocialPost, text);
    // recorded() splits at line breaks, so entry 3 holds the message only up to its first '\n'.
    // For " \r\n " that is " \r", and for "\n\t\n" it is nothing. "\t" has no line break: indexOf
    // gives -1, and left(-1) returns the whole text.
    EXPECT_EQ(recorded(bulletinFolder).value(3), "/Message=" + text.left(text.indexOf('\n')))
        << "the program's first argument line";
    // Needed for the next pass, and also for the end of the test, where a bulletin record must
    // mean that the last post started something.
    QFile::remove(joinPath(bulletinFolder, "call.txt"));
  }
  service.LastSocialReference = "before";
  service.LastSocialPost = "old";

  // Neither destination: accepted, remembered, nothing started.
  EXPECT_TRUE(service.SocialPost("mastodon", " keep blanks "));
  EXPECT_EQ(service.LastSocialReference, "mastodon");
  EXPECT_EQ(service.LastSocialPost, " keep blanks ");
  // ran() does not wait, so a program started by mistake gets time here to leave its record.
  pumpEvents(300);
  EXPECT_FALSE(ran(chirperFolder));
  EXPECT_FALSE(ran(bulletinFolder));
}

TEST_F(Social, MessageIsRenderedThenTemplateFilesExpanded) {
  installBoth();
  // The title takes its number from the service handed to the hook, so "Song 3" shows that the
  // posting service itself was passed in.
  cKIVService::setRenderFormatText([](const QString& text, cKIVService& s) {
    return QString(text).replace("<KIV_NOW_TITLE>", "Song " + QString::number(s.ServiceNumber()));
  });
  cKIVService::setExpandTemplateFiles([](const QString& text, cKIVService&) { return text + " [expanded]"; });
  EXPECT_TRUE(service.SocialPost("twitter", "Playing <KIV_NOW_TITLE>"));
  // What is remembered is the finished text that was sent, not the template given to SocialPost.
  EXPECT_EQ(service.LastSocialPost, "Playing Song 3 [expanded]");
  EXPECT_EQ(recorded(chirperFolder).value(3), "/Message=Playing Song 3 [expanded]");

  // A template that renders to blanks is refused.
  cKIVService::setRenderFormatText([](const QString&, cKIVService&) { return QStringLiteral("   "); });
  // This hook has to go as well: it would add " [expanded]" to the three blanks, and the text
  // would no longer count as empty.
  cKIVService::setExpandTemplateFiles({});
  EXPECT_FALSE(service.SocialPost("twitter", "<KIV_NOW_TITLE>"));
  EXPECT_EQ(service.LastSocialPost, "Playing Song 3 [expanded]");
}

TEST_F(Social, AuthorisationReferencesComeFromSettingsAndStayOutOfTheLog) {
  installBoth();
  const QString key = QStringLiteral("SOFTWARE\\Kestrune");
  // The stored text is only the front part of the reference. The service number follows it, so
  // "TwRef-" becomes "TwRef-3" for service 3.
  Registry::instance().setString(RegRoot::LocalMachine, key,
                                 posting::authReferenceValueName(posting::AuthReference::ServiceTwitter), "TwRef-");
  Registry::instance().setString(RegRoot::LocalMachine, key,
                                 posting::authReferenceValueName(posting::AuthReference::ServiceFacebook), "FbRef-");
  // The closing slash matters below, where file names are appended to this string directly.
  const QString folder = root.path() + "/dbg/";
  setDebugPath(folder);
  setDebugMode(-1);
  EXPECT_TRUE(service.SocialPost("TwitFace", "hello"));
  EXPECT_EQ(recorded(chirperFolder).value(2), "/AppAuthRef=TwRef-3");
  EXPECT_EQ(recorded(bulletinFolder).value(2), "/AppAuthRef=FbRef-3");
  // Also a program that cannot be started reports without its arguments.
  QFile::remove(joinPath(chirperFolder, "KestruneChirper"));
  // A start that fails still counts as an accepted post. The chirper's record from the first post
  // is still in its folder, so only the log can tell about this one.
  EXPECT_TRUE(service.SocialPost("twitter", "again"));
  // The debug settings are global, so they are put back before the checks, where an ASSERT could
  // leave the test early.
  setDebugMode(0);
  setDebugPath(QString());

  QString log;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    QFile f(folder + name);
    if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
  }
  const int chirper = log.indexOf("Starting posting program");
  ASSERT_GE(chirper, 0) << log.toStdString();
  EXPECT_LT(log.indexOf("KestruneChirper", chirper), log.indexOf("KestruneBulletin", chirper)) << "Twitter first";
  EXPECT_TRUE(log.contains("KestruneChirper")) << "the missing program is named";
  // Only the beginnings are searched for, so a reference is found whatever follows it, such as the
  // service number.
  for (const char* secret : {"TwRef", "FbRef", "HHZs9Kkvlzz", "BKZu0Bqfg"})
    EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}

// No stub is installed here, so both starts fail, yet the post is accepted and remembered.
TEST_F(Social, MissingPostingProgramIsReportedSilently) {
  const QString folder = root.path() + "/dbg/";
  setDebugPath(folder);
  setDebugMode(5);
  EXPECT_TRUE(service.SocialPost("TwitFace", "nobody listens"));
  setDebugMode(0);
  setDebugPath(QString());
  EXPECT_EQ(service.LastSocialReference, "TwitFace");
  EXPECT_EQ(service.LastSocialPost, "nobody listens");
  EXPECT_TRUE(ui->messages.empty()) << "no box for a program the station may not have";

  QString log;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    QFile f(folder + name);
    if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
  }
  // For each program: its own debug line, then the (silent) problem report naming it.
  for (const char* program : {"KestruneChirper", "KestruneBulletin"}) {
    // The position is kept because the search for the problem report starts from it: a report
    // standing above this line does not count.
    const qsizetype line =
        log.indexOf(QStringLiteral("Could not start posting program '%1")
                        .arg(joinPath(program == QLatin1String("KestruneChirper") ? chirperFolder : bulletinFolder,
                                      QLatin1String(program))));
    EXPECT_GE(line, 0) << program << "\n" << log.toStdString();
    EXPECT_GE(log.indexOf(QStringLiteral("There was a problem starting the posting program '"), line), 0) << program;
  }
}
