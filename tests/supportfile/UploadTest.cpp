// Uploading the support file: to a real FTP server and a recording HTTP server on 127.0.0.1,
// and the results that name why an upload did not happen.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "RecordingEvents.h"
#include "common/GeneralTools.h"
#include "common/RegistryTools.h"
#include "outputs/shared/WebTestPeers.h"
#include "platform/Paths.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"
#include "supportfile/SupportFileGenerator.h"
#include "supportfile/SupportSettings.h"

namespace kestrune {
namespace {

using test::readFile;
using test::writeFile;

// QRandomGenerator repeats its sequence for a given seed, so each run gets the same bytes. Random
// bytes hardly compress, which keeps the archive about as large as the size asked for.
QByteArray noise(int size, quint32 seed) {
  QByteArray b(size, '\0');
  QRandomGenerator random(seed);
  for (char& c : b) c = char(random.bounded(256));
  return b;
}

// Writes all three values each time. A call with only an address therefore replaces an earlier
// log-on with empty ones, and no case inherits the user or password of the one before. The
// password goes in through ScrambleText, not as typed.
void setUploadSettings(const QString& address, const QString& user = {}, const QString& password = {}) {
  const QString key = supportsettings::registryKey();
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("UploadAddress"), address);
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("UploadUserName"), user);
  RegistryTools::WriteString(RegistryTools::HKEY_LOCAL_MACHINE, key, QStringLiteral("UploadPassword"),
                             GeneralTools::ScrambleText(password, true));
}

// Order matters among the members: generator_ keeps a pointer to events_, so events_ is declared
// first and destroyed after it. root_ comes before everything else and therefore outlives whatever
// works with the settings written under it.
class Upload : public testing::Test {
 protected:
  void SetUp() override {
    generator_.setEvents(&events_);
    // The address has to be a valid one, because an upload with a bad e-mail address ends before
    // any connection is tried.
    generator_.ContactDetails().name = QStringLiteral("Sam Engineer");
    generator_.ContactDetails().emailAddress = QStringLiteral("sam@example.org");
  }
  // Makes an archive holding `size` bytes of incompressible data.
  void generate(int size = 300000) {
    const QString path = joinPath(root_.path(), QStringLiteral("data.bin"));
    writeFile(path, noise(size, 3));
    generator_.AddFile(path);
    // ASSERT_EQ needs a function that returns void, which is why this helper hands back no result.
    ASSERT_EQ(generator_.Generate(true), SupportFileGenerator::kGenerated);
    // Drops what generating reported, so that the tests can compare the whole list with the events
    // of the upload alone.
    events_.lines.clear();
  }
  // Throws the server's reply away; a test that wants to read it calls Upload itself. The two
  // texts come back as CustomerID and CustomerName in the HTTP test.
  int upload() {
    QString reply;
    return generator_.Upload(generator_.UploadSource(), QStringLiteral("C-17"), QStringLiteral("Radio Test"), reply);
  }
  // False means the server could not be started; the caller then skips and gives whyNot() as the
  // reason. The settings can only be written after the start, since the address needs the port in
  // use.
  bool startFtp() {
    if (!ftp_.start()) return false;
    setUploadSettings(QStringLiteral("ftp://127.0.0.1:%1/%2").arg(ftp_.port()).arg(ftp_.folder()), ftp_.user(),
                      ftp_.password());
    return true;
  }

  test::ScopedMachineRoot root_;
  test::ScopedTempFolder temp_;
  test::RecordingEvents events_;
  SupportFileGenerator generator_;
  test::FtpTestServer ftp_;
};

TEST_F(Upload, FtpUploadArrivesByteIdentical) {
  if (!startFtp()) GTEST_SKIP() << ftp_.whyNot().toStdString();
  generate();
  ASSERT_EQ(upload(), SupportFileGenerator::kUploaded);
  EXPECT_EQ(events_.lines, (QStringList{QStringLiteral("UploadStarted"), QStringLiteral("UploadFinished")}));
  // More than one report shows that progress came during the transfer and not just once.
  EXPECT_GT(events_.uploadProgressCount, 1);
  const QString name = QFileInfo(generator_.GeneratedFile()).fileName();
  // The folder already ends in a slash, so the name is appended as it is.
  const QString arrived = ftp_.localPath(ftp_.folder() + name);
  EXPECT_EQ(test::sha1Hex(readFile(arrived)), test::sha1Hex(readFile(generator_.GeneratedFile())));
  // The temporary upload name is gone: only the file is there.
  EXPECT_EQ(QDir(QFileInfo(arrived).absolutePath()).entryList(QDir::Files), QStringList{name});
}

TEST_F(Upload, ResultsWhenTheFileCannotGo) {
  generate();
  struct Case {
    const char* what;
    QString address;
    QString email;
    int result;
    QStringList events;
  };
  const QString started = QStringLiteral("UploadStarted");
  // Stays in scope for the whole loop, because the addresses in the table are built from its port.
  test::ClosedPort closed;
  const std::vector<Case> cases{
      {"no destination", QString(), QStringLiteral("sam@example.org"), SupportFileGenerator::kNoDestination, {}},
      {"unknown scheme",
       QStringLiteral("gopher://127.0.0.1/x"),
       QStringLiteral("sam@example.org"),
       SupportFileGenerator::kNoDestination,
       {}},
      {"no server name",
       QStringLiteral("ftp:///incoming/"),
       QStringLiteral("sam@example.org"),
       SupportFileGenerator::kNoDestination,
       {}},
      {"invalid e-mail",
       QStringLiteral("ftp://127.0.0.1:%1/").arg(closed.port()),
       QStringLiteral("sam@"),
       SupportFileGenerator::kInvalidEmailAddress,
       {}},
      {"nothing listens",
       QStringLiteral("ftp://127.0.0.1:%1/").arg(closed.port()),
       QStringLiteral("sam@example.org"),
       SupportFileGenerator::kNoConnection,
       {started}},
  };
  // The e-mail case also points at the closed port: were the address checked later than the
  // connection, it would end in kNoConnection instead. One archive serves all the cases, and both
  // address and e-mail are set afresh each time because the generator keeps them.
  for (const Case& c : cases) {
    setUploadSettings(c.address);
    generator_.ContactDetails().emailAddress = c.email;
    events_.lines.clear();
    EXPECT_EQ(upload(), c.result) << c.what;
    // An upload turned down by its settings reports nothing, not even a start. One that fails to
    // connect reports the start and then a failure, of which only the prefix is compared because
    // the wording after it is not fixed here.
    if (c.events.isEmpty()) {
      EXPECT_EQ(events_.lines, QStringList()) << c.what;
    } else {
      // Stops here on a wrong count, since the next checks index both entries.
      ASSERT_EQ(events_.lines.size(), 2) << c.what;
      EXPECT_EQ(events_.lines[0], started) << c.what;
      EXPECT_TRUE(events_.lines[1].startsWith(QStringLiteral("UploadFailed "))) << c.what;
    }
  }
}

TEST_F(Upload, RefusedLogOnAndCancelLeaveNothingOnTheServer) {
  if (!startFtp()) GTEST_SKIP() << ftp_.whyNot().toStdString();
  generate();
  setUploadSettings(QStringLiteral("ftp://127.0.0.1:%1/").arg(ftp_.port()), ftp_.user(), QStringLiteral("wrong"));
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadFailed);
  ASSERT_EQ(events_.lines.size(), 2);
  // 530 is the FTP reply for a log-on that was not accepted, so the failure event has to pass on
  // the server's own answer.
  EXPECT_TRUE(events_.lines[1].contains(QStringLiteral("530"))) << events_.lines[1].toStdString();

  // The same server, now with the right password.
  setUploadSettings(QStringLiteral("ftp://127.0.0.1:%1/%2").arg(ftp_.port()).arg(ftp_.folder()), ftp_.user(),
                    ftp_.password());
  events_.lines.clear();
  // Answers yes the first time it is asked, so the upload is cancelled at its first check.
  events_.cancelUpload = [] { return true; };
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadCancelled);
  // A cancelled upload reports neither UploadFinished nor UploadFailed; the result code alone
  // tells the caller.
  EXPECT_EQ(events_.lines, QStringList{QStringLiteral("UploadStarted")});
  EXPECT_EQ(QDir(ftp_.localPath(ftp_.folder())).entryList(QDir::Files), QStringList());
}

// Stop pressed while a slow server takes in the rest of the file and holds its confirmation:
// the upload ends there, as cancelled, and leaves nothing on the server.
TEST_F(Upload, StopWhileTheServerConfirmsEndsTheUpload) {
  QTemporaryDir gateDir;
  test::FtpServerOptions options;
  options.readLimit = 256 * 1024;
  // Nothing creates this file in the fresh folder, so the held reply is never released and only
  // the cancel can end the upload.
  options.holdRepliesUntil = gateDir.filePath(QStringLiteral("never"));
  if (!ftp_.start(options)) GTEST_SKIP() << ftp_.whyNot().toStdString();
  setUploadSettings(QStringLiteral("ftp://127.0.0.1:%1/%2").arg(ftp_.port()).arg(ftp_.folder()), ftp_.user(),
                    ftp_.password());
  // 600000 bytes are more than twice the readLimit of 262144.
  generate(600000);
  QElapsedTimer sinceStop;
  // Says no until the server's log shows that it is holding its 226, the FTP reply for a completed
  // transfer. The first yes starts the clock, and a running clock keeps the answer at yes for
  // later calls.
  events_.cancelUpload = [&] {
    if (sinceStop.isValid()) return true;
    if (ftp_.log().filter(QRegularExpression(QStringLiteral("^HOLD 226"))).isEmpty()) return false;
    sinceStop.start();
    return true;
  };
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadCancelled);
  // An unstarted timer would mean that the cancel did not come from the held confirmation, and its
  // elapsed time would have no meaning.
  ASSERT_TRUE(sinceStop.isValid());
  // At once, not when the server or a time limit gives up.
  EXPECT_LT(sinceStop.elapsed(), 3000);
  EXPECT_EQ(events_.lines, QStringList{QStringLiteral("UploadStarted")});
  EXPECT_EQ(QDir(ftp_.localPath(ftp_.folder())).entryList(QDir::Files), QStringList());
}

TEST_F(Upload, LargeFileAsksFirst) {
  // With nothing listening, an upload that went on despite the cancelled warning would end in
  // kNoConnection and not in kUploadCancelled.
  test::ClosedPort closed;
  setUploadSettings(QStringLiteral("ftp://127.0.0.1:%1/").arg(closed.port()));
  // The data hardly shrinks, so 4096 bytes above the limit keep the archive on the large side of
  // it.
  generate(int(SupportFileGenerator::kLargeFileSize) + 4096);
  events_.cancelWarning = true;
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadCancelled);
  // The warning stands alone: the question is put before UploadStarted is reported.
  EXPECT_EQ(events_.lines, QStringList{QStringLiteral("Warning 80040001")});
}

TEST_F(Upload, HttpPostCarriesTheFileAndTheInstallation) {
  test::RecordingServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  setUploadSettings(QStringLiteral("http://127.0.0.1:%1/support/upload").arg(server.port()));
  generator_.SupportReference = QStringLiteral("[KZN42]");
  generate();
  ASSERT_EQ(upload(), SupportFileGenerator::kUploaded);
  EXPECT_EQ(events_.lines, (QStringList{QStringLiteral("UploadStarted"), QStringLiteral("UploadFinished")}));
  // One request carries the whole upload; first() below also relies on it being there.
  ASSERT_EQ(server.requests().size(), 1);
  const test::RecordedRequest request = server.requests().first();
  EXPECT_EQ(request.method, QStringLiteral("POST"));
  EXPECT_EQ(request.target, QStringLiteral("/support/upload"));
  const QString type = request.header(QStringLiteral("Content-Type"));
  ASSERT_TRUE(type.startsWith(QStringLiteral("multipart/form-data; boundary="))) << type.toStdString();
  // In the body each boundary has two dashes in front of the value from the header: "boundary=abc"
  // is searched for as "--abc". Taking everything after the first "=" keeps any further "=" in the
  // value.
  const QByteArray boundary = "--" + type.section(QLatin1Char('='), 1).toLatin1();
  // Each part: headers, blank line, content, CR LF before the next boundary.
  QMap<QByteArray, QByteArray> parts;
  qsizetype at = request.body.indexOf(boundary);
  // Here "at" stands on a boundary. With "--abc" at 0, start is 5 and the part's headers begin at
  // 7, after the CR LF. If the CR LF before the next boundary is at 60, the part has 60 - 5 - 2 =
  // 53 bytes and "at" moves to 62, the boundary itself.
  while (at >= 0) {
    const qsizetype start = at + boundary.size();
    // Two dashes after the boundary mark the end of the body.
    if (request.body.mid(start, 2) == "--") break;
    const qsizetype next = request.body.indexOf("\r\n" + boundary, start);
    // A missing next boundary gives -1 and stops the test here, before a wrong length is cut out.
    ASSERT_GT(next, start);
    const QByteArray part = request.body.mid(start + 2, next - start - 2);
    // The first blank line ends the headers. Later ones belong to the content, which matters for
    // the archive's arbitrary bytes.
    const qsizetype blank = part.indexOf("\r\n\r\n");
    const QByteArray head = part.left(blank);
    // Skips the six characters of name=" and cuts at the closing quote. The first match counts, so
    // name has to come before filename in the header, as filename=" contains the same text.
    QByteArray name = head.mid(head.indexOf("name=\"") + 6);
    name.truncate(name.indexOf('"'));
    parts[name] = part.mid(blank + 4);
    at = next + 2;
  }
  EXPECT_EQ(parts.value("CustomerID"), QByteArray("C-17"));
  EXPECT_EQ(parts.value("CustomerName"), QByteArray("Radio Test"));
  EXPECT_EQ(parts.value("SupportReference"), QByteArray("[KZN42]"));
  EXPECT_EQ(parts.value("ContactEmail"), QByteArray("sam@example.org"));
  EXPECT_EQ(parts.value("SupportFile"), readFile(generator_.GeneratedFile()));
}

// The bar moves while the bytes go out, not only once the answer is in, and a Stop on the way
// ends the upload there.
TEST_F(Upload, HttpUploadMovesTheBarAndStopsWhenCancelled) {
  test::RecordingServer server;
  if (!server.start()) GTEST_SKIP() << server.whyNot().toStdString();
  setUploadSettings(QStringLiteral("http://127.0.0.1:%1/support/upload").arg(server.port()));
  // 4 MiB give the transfer enough length for reports between nothing and full.
  generate(4 * 1024 * 1024);
  ASSERT_EQ(upload(), SupportFileGenerator::kUploaded);
  // Copied, because the second upload clears the recorded list.
  const QList<float> bar = events_.uploadPercentages;
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_EQ(bar.last(), 100.0f);
  // Equal neighbours are allowed; only a step back fails.
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](float p) { return p > 0 && p < 100; }))
      << "the bar went from nothing to full";

  events_.lines.clear();
  events_.uploadPercentages.clear();
  // Waits for the first percentage above zero, so the cancel falls into the transfer and not
  // before it. The recorded list therefore has an entry when last() is read below.
  events_.cancelUpload = [this] {
    return !events_.uploadPercentages.isEmpty() && events_.uploadPercentages.last() > 0;
  };
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadCancelled);
  EXPECT_LT(events_.uploadPercentages.last(), 100.0f);
  EXPECT_FALSE(events_.lines.contains(QStringLiteral("UploadFinished")));
}

TEST_F(Upload, HttpServerThatRefusesOrIsMissing) {
  test::RecordingServer server;
  test::PeerOptions refusing;
  refusing.status = 500;
  if (!server.start(refusing)) GTEST_SKIP() << server.whyNot().toStdString();
  generate();
  setUploadSettings(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
  EXPECT_EQ(upload(), SupportFileGenerator::kUploadFailed);
  // value() gives an empty string when there is no second event, so a missing one fails the
  // comparison without an index out of range.
  EXPECT_EQ(events_.lines.value(1), QStringLiteral("UploadFailed the server answered with status 500"));
  events_.lines.clear();
  test::ClosedPort closed;
  setUploadSettings(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port()));
  // No server at all is told apart from one that answers with an error, which gave kUploadFailed
  // above.
  EXPECT_EQ(upload(), SupportFileGenerator::kNoConnection);
  EXPECT_EQ(events_.lines.size(), 2);
}

// A server that asks for the log-on and then quotes the request back: the reply the window gets
// holds neither the password nor the authorisation it went in.
TEST_F(Upload, HttpReplyQuotingTheRequestShowsNoCredentials) {
  test::RecordingServer server;
  test::PeerOptions quoting;
  quoting.status = 401;
  quoting.body = QStringLiteral("You sent: ");
  quoting.echoHeaders = true;
  if (!server.start(quoting)) GTEST_SKIP() << server.whyNot().toStdString();
  generate(1000);
  const QString password = QStringLiteral("UploadPw42");
  setUploadSettings(QStringLiteral("http://127.0.0.1:%1/in").arg(server.port()), QStringLiteral("uploader"), password);
  QString reply;
  EXPECT_EQ(generator_.Upload(generator_.UploadSource(), QStringLiteral("C-17"), QStringLiteral("Radio"), reply),
            SupportFileGenerator::kUploadFailed);
  // Checked first: the masked header proves that the request was quoted back. Without it the
  // checks below would also pass on an empty reply.
  ASSERT_TRUE(reply.contains(QStringLiteral("Authorization: ********"))) << reply.toStdString();
  // Basic authorisation sends user and password joined by a colon in Base64, so this form gives
  // the password away as much as the plain one.
  const QString basic = QString::fromLatin1(QByteArray("uploader:UploadPw42").toBase64());
  for (const QString& secret : {password, basic}) {
    EXPECT_FALSE(reply.contains(secret)) << reply.toStdString();
    EXPECT_FALSE(events_.lines.join(QLatin1Char('\n')).contains(secret));
  }
}

}  // namespace
}  // namespace kestrune
