// The integrators' page on definition files (docs/custom-outputs.md): its example files load and
// ask what the page says, and its password script gives the program's stored form.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "common/GeneralTools.h"
#include "outputs/custom/CustomOutputFixture.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"

using namespace kestrune;

namespace {

// The page is read from the source tree, so the tests follow the document as it stands there.
// EXPECT is used because ASSERT cannot leave a function that returns a value; an unreadable page
// gives empty text, and the tests then stop at their checks for the blocks they need.
QString page() {
  QFile f(QStringLiteral(KESTRUNE_SOURCE_DIR "/docs/custom-outputs.md"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

// The page's fenced blocks by their info text ("ini StudioSign.ini", "python").
std::map<QString, QString> blocks(const QString& text) {
  std::map<QString, QString> found;
  // The lazy (.*?) with the dot matching line ends takes a body up to the nearest closing fence.
  // The opening fence needs text on its own line, so a bare closing fence cannot start a match.
  static const QRegularExpression fence(QStringLiteral("```([^\\n]+)\\n(.*?)```"),
                                        QRegularExpression::DotMatchesEverythingOption);
  // Of two blocks with the same info text, the later one replaces the earlier.
  for (const QRegularExpressionMatch& m : fence.globalMatch(text)) found[m.captured(1).trimmed()] = m.captured(2);
  return found;
}

using CustomOutputDocument = test::CustomOutputFixture;

TEST_F(CustomOutputDocument, ExampleDefinitionsLoadAndAskAsDescribed) {
  const std::map<QString, QString> b = blocks(page());
  for (const auto& [info, body] : b) {
    const QStringList words = info.split(QLatin1Char(' '));
    // An info text of two words names a file to write; one such as "python" is not a file of the
    // definitions folder.
    if (words.size() != 2) continue;
    // A template file is one line without its end.
    const QByteArray bytes = words[0] == QLatin1String("text") ? body.trimmed().toUtf8() : body.toUtf8();
    writeText(words[1], bytes);
  }
  ASSERT_TRUE(b.count("ini NowPlayingCloud.ini") && b.count("ini StudioSign.ini"));

  cCustomOutput cloud;
  ASSERT_TRUE(cloud.LoadFromIni(QStringLiteral("NowPlayingCloud.ini"), true));
  EXPECT_EQ(cloud.OutputName(), QStringLiteral("NowPlaying Cloud"));
  // The answers are taken in this order. The station is asked for twice because an answer is
  // shared within one setting, and both the template and the URL name it.
  answer({"https://np.example.com/", "KFM1", "KFM1", "kfm", "pw"});
  EXPECT_TRUE(cloud.AskForVariables());
  EXPECT_EQ(prompts(),
            (QStringList{"What is the address for the Website?\n\ne.g. www.example.com", "What is the Station Id?",
                         "What is the Station Id?", "What is the Account Name?", "What is the Account Password?"}));
  const cHTTPOutput& h = *cloud.HTTPBase();
  EXPECT_EQ(h.ServerName, QStringLiteral("np.example.com"));
  EXPECT_EQ(h.ServerType, 1);
  EXPECT_EQ(h.ServerPort, 443);
  EXPECT_EQ(h.URL, QStringLiteral("/api/v1/KFM1/track"));
  EXPECT_EQ(h.SimpleTextFormat(),
            QStringLiteral("?artist=<KIV_NOW_ARTISTNAMES>&title=<KIV_NOW_ITEMTITLE>&station=KFM1"));
  EXPECT_TRUE(h.OnlySendNewStrings);

  // The asked questions pile up in ui, so they are cleared for the count and index below to mean
  // the sign's questions.
  ui->inputs.clear();
  cCustomOutput sign;
  ASSERT_TRUE(sign.LoadFromIni(QStringLiteral("StudioSign.ini"), true));
  answer({"10.0.0.50:4001"});
  EXPECT_TRUE(sign.AskForVariables());
  ASSERT_EQ(ui->inputs.size(), 1u);
  EXPECT_EQ(ui->inputs[0].suggested, QStringLiteral("10.0.0.50:4001"));
  EXPECT_EQ(sign.SerialBase()->SerialAddress, QStringLiteral("10.0.0.50:4001"));
  EXPECT_EQ(sign.SerialBase()->SerialMode, 1);
  EXPECT_EQ(sign.SimpleTextFormat(), QStringLiteral("<KIV_NOW_ITEMTITLE> - <KIV_NOW_ARTISTNAMES>"));
}

TEST(CustomOutputDocumentPassword, TheScriptGivesTheStoredForm) {
  const QString text = page();
  const std::map<QString, QString> b = blocks(text);
  ASSERT_TRUE(b.count("python"));
  QTemporaryDir dir;
  QFile script(dir.filePath("stored_form.py"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(b.at("python").toUtf8());
  // Closing flushes the buffered text; without it the interpreter could read an incomplete script.
  script.close();
  // Takes the sample password and its printed form out of the page's own sentence, so the page's
  // claim itself is checked.
  const QRegularExpressionMatch example =
      QRegularExpression(QStringLiteral("stored_form\\.py '([^']+)'` prints `([^`]+)`")).match(text);
  ASSERT_TRUE(example.hasMatch());
  EXPECT_EQ(GeneralTools::ScrambleText(example.captured(1)), example.captured(2));
  // The page must also show the same stored form in a Password line, which ties its definition
  // example to its script example.
  EXPECT_TRUE(text.contains(QStringLiteral("Password=\"") + example.captured(2) + QLatin1Char('"')));

  // Besides the page's example, these try spaces at both ends, a tilde, a quote and a letter
  // outside ASCII. The arguments go to the process as a list, with no shell to split or unquote
  // them.
  for (const QString& password :
       {example.captured(1), QStringLiteral(" ~quote\" end "), QStringLiteral("caf\u00e9 5")}) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), password});
    ASSERT_TRUE(python.waitForFinished(10000));
    QString printed = QString::fromUtf8(python.readAllStandardOutput());
    printed.chop(1);  // print's line end
    EXPECT_EQ(printed, GeneralTools::ScrambleText(password)) << password.toStdString();
  }
}

}  // namespace
