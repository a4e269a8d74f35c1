/*
 * Loads language files from the program folder, picks the current language and turns code pages
 * into charset numbers. The loaded tables and the current choice are kept at namespace level, so
 * they outlive a test unless they are reset. A test writes its files first, then calls
 * InitialiseLocalisation and reads the results. CurrentLanguageIndex counts from 1, with 0 for no
 * table, so it is one more than the position in Languages.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/CodePage.h"
#include "platform/ProgramIdentity.h"
#include "support/ProblemCapture.h"
#include "support/TestSupport.h"
#include "widgets/Localisation.h"

using namespace kestrune;
namespace L = kestrune::LocalisationFN;

namespace {

// The reset on both sides keeps tables from leaking between tests. As a member, root is built
// before SetUp and destroyed after TearDown, so both resets run while it is in force.
class LocalisationTest : public ::testing::Test {
 protected:
  void SetUp() override { L::ResetLocalisation(); }
  void TearDown() override { L::ResetLocalisation(); }
  // The parent folder is made first because QFile::open does not create it. The file is closed on
  // return, so a load that follows sees the whole content. A failed ASSERT here leaves this helper
  // but not the test that called it.
  void write(const QString& relative, const QByteArray& content) {
    const QString path = ProgramIdentity::current().programFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  test::ScopedMachineRoot root;
};

// Pages 874 and 65001 give 0 just as 1252 does, so a charset of 0 does not tell which page it came
// from.
TEST_F(LocalisationTest, CodePageToCharsetTable) {
  const struct {
    const char* page;
    int charset;
  } cases[] = {{"932", 128},  {"936", 134},  {"949", 129},  {"950", 136},  {"1250", 238}, {"1251", 204}, {"1252", 0},
               {"1253", 161}, {"1254", 162}, {"1255", 177}, {"1256", 178}, {"1257", 186}, {"874", 0},    {"65001", 0}};
  for (const auto& c : cases) EXPECT_EQ(L::CodePageToCharset(QString::fromLatin1(c.page)), c.charset) << c.page;
  EXPECT_EQ(L::TrimAtNull(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")), QStringLiteral("abc"));
  EXPECT_EQ(L::TrimAtNull(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST_F(LocalisationTest, LanguagesFolderFilesWithTheirIds) {
  // The ID comes from the number in the file name and the name from the header line. This file
  // ends its lines with CR LF and the next with LF alone; both are read.
  write(QStringLiteral("Languages/lang-44-English.txt"), "#\tEnglish\r\n1\tHello\r\n3\tBye\r\n0\tskipped\r\n");
  write(QStringLiteral("Languages/lang-1-American.txt"), "#\tAmerican\n2\tHowdy\n");
  write(QStringLiteral("Languages/lang-7-Empty.txt"), "\r\n1\tx\r\n");  // empty header: no language
  write(QStringLiteral("lang-9-Ignored.txt"), "#\tIgnored\n");          // the folder wins
  L::InitialiseLocalisation(true);
  ASSERT_EQ(L::Languages.size(), 2u);
  // Directory order: lang-1 before lang-44.
  EXPECT_EQ(L::Languages[0].Name, QStringLiteral("American"));
  EXPECT_EQ(L::Languages[0].ID, 1);
  EXPECT_EQ(L::Languages[1].Name, QStringLiteral("English"));
  EXPECT_EQ(L::Languages[1].ID, 44);
  EXPECT_EQ(L::Languages[1].Strings.value(1), QStringLiteral("Hello"));
  EXPECT_EQ(L::Languages[1].Strings.value(3), QStringLiteral("Bye"));
  EXPECT_EQ(L::Languages[0].Strings.value(2), QStringLiteral("Howdy"));
  // Language 44 is chosen when it is there. It is Languages[1], hence index 2.
  EXPECT_EQ(L::CurrentLanguageID, 44);
  EXPECT_EQ(L::CurrentLanguageIndex, 2);
  // A second load reads nothing.
  write(QStringLiteral("Languages/lang-2-Other.txt"), "#\tOther\n");
  // Tables already loaded are kept, so a new file is not noticed until ResetLocalisation has been
  // called.
  L::LoadLanguageFiles();
  EXPECT_EQ(L::Languages.size(), 2u);
  L::SetLanguage(5);  // unknown: falls back to 44's table, keeps the ID asked for
  EXPECT_EQ(L::CurrentLanguageID, 5);
  EXPECT_EQ(L::CurrentLanguageIndex, 2);
}

TEST_F(LocalisationTest, MultiColumnFilesAndTheSingleLanguageFile) {
  // Each column after the first becomes a language of its own. All three take ID 3 from the file
  // name, and FindLanguageIndex gives the first of them.
  write(QStringLiteral("lang-3-Multi.txt"), "#\tA\tB\tC\n1\ta1\tb1\tc1\n");
  L::InitialiseLocalisation(true);
  ASSERT_EQ(L::Languages.size(), 3u);
  for (const auto& t : L::Languages) EXPECT_EQ(t.ID, 3);
  EXPECT_EQ(L::FindLanguageIndex(3), 1);
  EXPECT_EQ(L::Languages[2].Strings.value(1), QStringLiteral("c1"));
  EXPECT_EQ(L::CurrentLanguageID, 1);  // neither 44 nor 1 is there
  EXPECT_EQ(L::CurrentLanguageIndex, 0);

  // Without the reset the next load would read nothing, and the old file is removed so that
  // language.txt is the one left to find.
  L::ResetLocalisation();
  QFile::remove(ProgramIdentity::current().programFolder() + QStringLiteral("/lang-3-Multi.txt"));
  // This file name carries no number, so the IDs are taken from the brackets in the header:
  // "English (44)" gives 44.
  write(QStringLiteral("language.txt"), "#\tEnglish (44)\tFrançais (33)\n1\tYes\tOui\n");
  L::InitialiseLocalisation(true);
  ASSERT_EQ(L::Languages.size(), 2u);
  EXPECT_EQ(L::Languages[0].ID, 44);
  EXPECT_EQ(L::Languages[1].ID, 33);
  EXPECT_EQ(L::CurrentLanguageIndex, 1);
}

TEST_F(LocalisationTest, StringNumbersOutsideTheTableAreSkippedWithAReport) {
  write(QStringLiteral("Languages/lang-44-English.txt"),
        "#\tEnglish\n"
        "2147483647\thuge\n"
        "-3\tnegative\n"
        "99999999999999999999\twider than 64 bits\n"
        "65536\tone too many\n"
        "65535\tlast\n"
        "5\tfive\n");
  // The capture must exist before the load, since the report is made during it.
  test::ProblemCapture problems;
  L::InitialiseLocalisation(true);
  ASSERT_EQ(L::Languages.size(), 1u);
  // Strings are stored at their own number, so the highest accepted one, 65535, makes a table of
  // 65536 places.
  EXPECT_EQ(L::Languages[0].Strings.size(), 65536);
  EXPECT_EQ(L::Languages[0].Strings.value(5), QStringLiteral("five"));
  EXPECT_EQ(L::Languages[0].Strings.value(65535), QStringLiteral("last"));
  EXPECT_EQ(L::CurrentLanguageIndex, 1);
  ASSERT_EQ(problems.problems.size(), 1);
  EXPECT_TRUE(problems.problems[0].contains(QStringLiteral("lang-44-English.txt")));
  EXPECT_TRUE(problems.problems[0].contains(QStringLiteral("line 2, 3, 4, 5"))) << problems.problems[0].toStdString();
}

TEST_F(LocalisationTest, NoLanguageFiles) {
  L::InitialiseLocalisation(true);
  EXPECT_TRUE(L::Languages.empty());
  EXPECT_EQ(L::CurrentLanguageID, 1);
  EXPECT_EQ(L::CurrentLanguageIndex, 0);
  EXPECT_EQ(L::SystemCodePage, QStringLiteral("1252"));
  EXPECT_EQ(L::SystemCharset, 0);
}

TEST_F(LocalisationTest, ControlsGetTheSystemCharset) {
  // The page is set before initialising because the system charset is worked out there: 1251 gives
  // 204.
  codepage::setCurrent(1251);
  L::InitialiseLocalisation(false);
  EXPECT_EQ(L::SystemCharset, 204);
  QDialog form;
  form.setObjectName(QStringLiteral("frmService"));
  auto* edit = new QLineEdit(&form);
  auto* label = new QLabel(&form);
  auto* button = new QPushButton(&form);
  auto* other = new QProgressBar(&form);
  EXPECT_TRUE(L::SetControlsToSysCharSet(&form));
  EXPECT_EQ(edit->property("charset").toInt(), 204);
  EXPECT_EQ(label->property("charset").toInt(), 204);
  EXPECT_EQ(button->property("charset").toInt(), 204);
  // A missing property would also read as 0 through toInt, so isValid is what shows that the
  // progress bar was left alone.
  EXPECT_FALSE(other->property("charset").isValid());
  EXPECT_FALSE(L::SetControlsToSysCharSet(nullptr));
  EXPECT_FALSE(L::SetItemsControlsToSysCharSet(nullptr));
}

}  // namespace
