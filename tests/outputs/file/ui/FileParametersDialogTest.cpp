// The update-file dialog: its model's loading, checks and new entry, and the window driven as a
// user drives it (the choosers on the first activation, the Format Creator, OK and Cancel).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "outputs/file/FileOutputFixture.h"
#include "outputs/file/GetFileParametersModel.h"
#include "outputs/file/ui/frmGetFileParameters.h"
#include "outputs/shared/ui/DialogSteps.h"
#include "platform/UserInterface.h"
#include "templates/ui/frmFormatCreator.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Whether a chooser's filter entry ("Name (*.a *.b)") shows the file, as the file chooser matches
// names here: with regard to case.
bool filterLists(const QString& entry, const QString& fileName) {
  // Searches from the end, so brackets earlier in the label do no harm. A missing bracket gives
  // -1, and both cases end in false: no opening one by the first test, no closing one because -1
  // lies before any opening one.
  const qsizetype open = entry.lastIndexOf(QLatin1Char('(')), close = entry.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return false;
  // The length leaves out both brackets, and double blanks make no empty pattern. A pattern must
  // match the whole name: *.ht* takes "now.htm" but not "now.xhtml", where .xht follows the dot,
  // so the entry needs *.xht* as well.
  for (const QString& pattern : entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(fileName).hasMatch()) return true;
  return false;
}

// Loads an untouched entry, then one with odd values into the same model, which shows that load
// replaces what was there before.
TEST(GetFileParametersModelTest, ANewEntryLoadsItsDefaults) {
  GetFileParametersModel m;
  m.load(cFileParameters());
  EXPECT_TRUE(m.addNoCache);
  EXPECT_FALSE(m.useRules);
  EXPECT_FALSE(m.whenAnyTrue) << "the \"no item\" option";
  EXPECT_EQ(m.rulesItem, rulesitem::Current);
  EXPECT_FALSE(m.addRefresh);
  // The box is filled in advance although the refresh is off, so ticking it gives a usable value
  // at once.
  EXPECT_EQ(m.refreshSeconds, QStringLiteral("30"));
  EXPECT_FALSE(m.refreshBoxEnabled());
  EXPECT_FALSE(m.rulesEnabled());
  EXPECT_FALSE(m.itemBoxesEnabled());
  EXPECT_EQ(m.simpleText, cFileParameters::DefaultSimpleTextFormat());
  // An entry without a source name makes the dialog begin with the source chooser.
  EXPECT_TRUE(m.opensSourceChooser());

  // A stored choice outside the list stays on "Current Item".
  cFileParameters odd;
  odd.UpdateRulesUsingItem = 9;
  // The entry has no separate switch for the refresh: stored seconds other than zero tick the box,
  // and the number shown is the stored one.
  odd.RefreshTagSeconds = 45;
  m.load(odd);
  EXPECT_EQ(m.rulesItem, rulesitem::Current);
  EXPECT_TRUE(m.addRefresh);
  EXPECT_EQ(m.refreshSeconds, QStringLiteral("45"));
}

// The seconds are checked while the refresh is ticked; unticked, "0" and an empty box pass and 0
// is stored. The limits 1 and 3600 are accepted themselves, and 3601 is refused. A backslash is
// refused in both modes, with a wording for each. Source and destination are compared with regard
// to case, so /t/a.html and /t/A.html count as two files.
TEST(GetFileParametersModelTest, OkChecksAndWhatIsStored) {
  const QString refreshText =
      QStringLiteral("You can only give a number from 1 to 3600 seconds (1 Hour) for the Auto-Refresh");
  const QString webText = QStringLiteral(
      "You cannot use the \"\\\" character in the destination file name.\nWeb/WAP servers use a \"/\" instead");
  const QString fileText = QStringLiteral(
      "You cannot use the \"\\\" character in the destination file name.\nFiles use the \"/\" character instead");
  const QString noSource = QStringLiteral("You must choose a Source file to use.");
  const QString noDestination = QStringLiteral("You must choose the Destination file to write to.");
  const QString same = QStringLiteral("The Source and Destination filenames cannot be the same in the same directory.");
  struct Case {
    bool refresh;
    const char* seconds;
    bool ftp;
    const char* source;
    const char* destination;
    QString problem;  // empty: accepted
    // Looked at in accepted rows alone; refused rows carry a filler 0.
    qint32 storedSeconds;
  } cases[] = {
      {true, "0", false, "/t/a.html", "/w/a.html", refreshText, 0},
      {true, "abc", false, "/t/a.html", "/w/a.html", refreshText, 0},
      {true, "3601", false, "/t/a.html", "/w/a.html", refreshText, 0},
      {true, "1", false, "/t/a.html", "/w/a.html", {}, 1},
      {true, "3600", false, "/t/a.html", "/w/a.html", {}, 3600},
      {true, "0.5", false, "/t/a.html", "/w/a.html", {}, 0},
      {false, "0", false, "/t/a.html", "/w/a.html", {}, 0},
      {false, "", true, "/t/a.html", "www/a.html", {}, 0},
      {false, "", true, "/t/a.html", "www\\a.html", webText, 0},
      {false, "", false, "/t/a.html", "C:\\w\\a.html", fileText, 0},
      {false, "", false, "", "/w/a.html", noSource, 0},
      {false, "", false, "/t/a.html", "", noDestination, 0},
      {false, "", false, "/t/a.html", "/t/a.html", same, 0},
      {false, "", false, "/t/a.html", "/t/A.html", {}, 0},
  };
  for (const Case& c : cases) {
    GetFileParametersModel m;
    // Fills the fields that the table does not set with their defaults, so a row is judged by its
    // own values.
    m.load(cFileParameters());
    m.addRefresh = c.refresh;
    m.refreshSeconds = QString::fromLatin1(c.seconds);
    m.ftpMode = c.ftp;
    m.source = QString::fromLatin1(c.source);
    m.destination = QString::fromLatin1(c.destination);
    const auto problem = m.problem();
    // No problem becomes an empty text, so a single comparison covers accepted and refused rows.
    EXPECT_EQ(problem.value_or(QString()), c.problem) << c.seconds << " " << c.destination;
    // An entry is built after the checks have passed, the same order as behind the OK button.
    if (!problem) {
      EXPECT_EQ(m.build()->RefreshTagSeconds, c.storedSeconds) << c.seconds;
    }
  }
}

// Whether the rules mean "no item" or "any of these types" is not stored by itself; it is read
// back from the flags. That is why the test builds an entry and loads it into a second model.
TEST(GetFileParametersModelTest, RuleChoicesAreKeptAndNoTickedTypeMeansNoItem) {
  GetFileParametersModel m;
  m.load(cFileParameters());
  m.source = QStringLiteral("/t/a.html");
  m.destination = QStringLiteral("/w/a.html");
  m.useRules = true;
  m.whenAnyTrue = true;
  EXPECT_TRUE(m.itemBoxesEnabled());
  auto none = m.build();
  // The option was chosen but no type ticked, so the flags are 0, the same value that "no item"
  // stores. Reopened, the entry therefore shows "no item".
  EXPECT_EQ(none->UpdateRulesFlags, 0);
  GetFileParametersModel reopened;
  reopened.load(*none);
  EXPECT_FALSE(reopened.whenAnyTrue);

  // Unticking the rules keeps the choices; they are stored with the entry.
  m.setItemTicked(updaterule::Song, true);
  m.setItemTicked(updaterule::News, true);
  m.rulesItem = rulesitem::ComingSoon;
  // Switches the rules off after the choices were made; flags and item must survive this, so that
  // ticking the box again later brings them back.
  m.useRules = false;
  auto kept = m.build();
  EXPECT_FALSE(kept->UseUpdateRules);
  EXPECT_EQ(kept->UpdateRulesFlags, updaterule::Song | updaterule::News);
  EXPECT_EQ(kept->UpdateRulesUsingItem, rulesitem::ComingSoon);
  reopened.load(*kept);
  // Flags other than zero select the "any of these" option again, even though the rules themselves
  // are off.
  EXPECT_TRUE(reopened.whenAnyTrue);
  EXPECT_TRUE(reopened.itemTicked(updaterule::News) && !reopened.itemTicked(updaterule::Advert));
}

// Needs no registration of outputs, since these tests open the window directly through editEntry.
class FileParametersDialog : public FileOutputFixture {
 protected:
  ScopedScriptedUserInterface ui;
  // Queue the steps before calling editEntry: that call is modal and returns after the dialog has
  // closed.
  ModalSteps modal;
};

// Runs the first activation in both modes. For files both choosers open and the destination is the
// second answer; for FTP the source chooser alone opens and the destination is the bare name of
// the source, "now.html".
TEST_F(FileParametersDialog, ANewEntryStartsWithTheChoosers) {
  const QString chosen = dir.filePath(QStringLiteral("templates/now.html"));
  struct Case {
    bool ftp;
    int choosers;
    const char* destination;
  } cases[] = {{false, 2, "/srv/www/now.htm"}, {true, 1, "now.html"}};
  for (const Case& c : cases) {
    // Both rounds share this object, so the list is emptied to make index 0 the first chooser of
    // the current round.
    ui->files.clear();
    // Set anew for each round. The FTP round leaves the second answer unused, and it must not
    // become the first answer of another round.
    ui->fileAnswers = {chosen, QStringLiteral("/srv/www/now.htm")};
    auto given = std::make_shared<cFileParameters>();
    modal.steps.push_back([&](QDialog& d) {
      auto& dialog = static_cast<frmGetFileParameters&>(d);
      // The choosers run inside this call, so the boxes are already filled on the next line.
      activate();
      EXPECT_EQ(dialog.txtSourceFile->text(), chosen);
      EXPECT_EQ(dialog.txtDestination->text(), QString::fromLatin1(c.destination));
      // An FTP destination lies on the server, where a local file chooser cannot browse.
      EXPECT_EQ(dialog.cmdBrowseDest->isEnabled(), !c.ftp);
      EXPECT_TRUE(dialog.chkAddNoCache->isChecked());
      EXPECT_FALSE(dialog.txtRefreshSeconds->isEnabled());
      EXPECT_EQ(dialog.txtRefreshSeconds->text(), QStringLiteral("30"));
      EXPECT_TRUE(dialog.optUseWhenNoItem->isChecked());
      // The option shows its default but stays grey while the rules are unticked.
      EXPECT_FALSE(dialog.optUseWhenNoItem->isEnabled());
      EXPECT_EQ(dialog.comboUpdateRulesItem->currentText(), QStringLiteral("Current Item"));
      EXPECT_EQ(dialog.txtSimpleText->toPlainText(), cFileParameters::DefaultSimpleTextFormat());
      QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    const auto result = frmGetFileParameters::editEntry(given, c.ftp, nullptr);
    // Guards the indexed reads below: with fewer choosers than expected the test stops here.
    ASSERT_EQ(int(ui->files.size()), c.choosers);
    EXPECT_EQ(ui->files[0].title, QStringLiteral("Select the Source File you want to use:"));
    EXPECT_EQ(ui->files[0].fileName, QStringLiteral("*.ht*"));
    EXPECT_EQ(ui->files[0].selectedFilter, QStringLiteral("HTML Document (*.ht* *.HT* *.xht* *.XHT*)"));
    // The filter text joins its entries with ";;", and the preselected one has to equal one of
    // them exactly.
    EXPECT_TRUE(ui->files[0].filter.split(QStringLiteral(";;")).contains(ui->files[0].selectedFilter));
    // The chooser opens on the web pages, the shipped XHTML example among them.
    for (const char* name : {"now-playing.xhtml", "now.htm", "NOW.HTML", "page.XHTML"})
      EXPECT_TRUE(filterLists(ui->files[0].selectedFilter, QLatin1String(name))) << name;
    EXPECT_FALSE(filterLists(ui->files[0].selectedFilter, QStringLiteral("now.txt")));
    EXPECT_FALSE(ui->files[0].save);
    if (c.choosers == 2) {
      EXPECT_EQ(ui->files[1].title, QStringLiteral("Select the name of the file that you want to be written:"));
      EXPECT_TRUE(ui->files[1].save);
    }
    ASSERT_TRUE(result);
    EXPECT_NE(result, given) << "OK hands back a new entry";
    EXPECT_EQ(result->DestinationFileName(), QString::fromLatin1(c.destination));
    // The names were entered in the dialog, yet the entry passed in is still empty.
    EXPECT_EQ(given->SourceFileName(), QString());
  }
}

// An empty source is refused when OK is pressed and not when the chooser is cancelled, so the user
// can still type a name.
TEST_F(FileParametersDialog, CancelledChooserThenOkReportsTheMissingSource) {
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmGetFileParameters&>(d);
    activate();
    EXPECT_EQ(ui->files.size(), 1u) << "no destination chooser after a cancelled source chooser";
    dialog.cmdOK_Click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("You must choose a Source file to use."));
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Information);
    EXPECT_TRUE(dialog.isVisible());
    // OK was refused and the window is still open; closing it ends the modal call, which then
    // gives null.
    dialog.close();  // the close box
  });
  EXPECT_EQ(frmGetFileParameters::editEntry(std::make_shared<cFileParameters>(), false, nullptr), nullptr);
}

// Editing: the boxes show the entry, the rules boxes follow their ticks, the Format Creator
// edits the simple text, and the entry given is never changed.
TEST_F(FileParametersDialog, EditingBuildsANewEntryAndLeavesTheGivenOne) {
  // Has both names, so no chooser opens. The rule values differ from the defaults to show that
  // they are loaded from the entry.
  auto given = entry(QStringLiteral("/t/now.html"), QStringLiteral("/w/now.html"));
  given->UseUpdateRules = true;
  given->UpdateRulesFlags = updaterule::Advert;
  given->UpdateRulesUsingItem = rulesitem::FirstNext;
  given->SimpleTextFormat = QStringLiteral("old <KIV_NOW_ITEMTITLE>");
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmGetFileParameters&>(d);
    activate();
    EXPECT_TRUE(ui->files.empty()) << "no chooser for an entry with names";
    // Follows from the stored Advert flag: flags other than zero choose this option.
    EXPECT_TRUE(dialog.optUseWhenTrue->isChecked());
    EXPECT_TRUE(dialog.chkItemIsAdvert->isChecked() && dialog.chkItemIsAdvert->isEnabled());
    EXPECT_EQ(dialog.comboUpdateRulesItem->currentIndex(), 1);
    dialog.chkItemIsSong->click();
    // Switches to "no item" and back. The type boxes turn grey in between but keep their ticks,
    // which is why the result below holds both Advert and Song.
    dialog.optUseWhenNoItem->click();
    EXPECT_FALSE(dialog.chkItemIsSong->isEnabled());
    dialog.optUseWhenTrue->click();
    // The seconds are not typed: the box already shows 30, and that is the number stored.
    dialog.chkAddRefreshTag->click();
    EXPECT_TRUE(dialog.txtRefreshSeconds->isEnabled());
    // Opens the Format Creator modally, so the second step runs inside this click and the changed
    // text is there when it returns.
    dialog.cmdUseFormatCreator->click();
    EXPECT_EQ(dialog.txtSimpleText->toPlainText(), QStringLiteral("new <KIV_NOW_ITEMTITLE>"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
  });
  modal.steps.push_back([&](QDialog& d) {
    auto& creator = static_cast<frmFormatCreator&>(d);
    // The creator starts from the text in the box, not from the default format.
    EXPECT_EQ(creator.FormatText(), QStringLiteral("old <KIV_NOW_ITEMTITLE>"));
    creator.txtFormatString->setPlainText(QStringLiteral("new <KIV_NOW_ITEMTITLE>"));
    creator.cmdOK_Click();
  });
  const auto result = frmGetFileParameters::editEntry(given, false, nullptr);
  // The order proves the nesting: the creator opened after the entry dialog, and nothing else was
  // opened.
  EXPECT_EQ(modal.shown, QStringList({QStringLiteral("frmGetFileParameters"), QStringLiteral("frmFormatCreator")}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->UpdateRulesFlags, updaterule::Advert | updaterule::Song);
  EXPECT_EQ(result->UpdateRulesUsingItem, rulesitem::FirstNext);
  EXPECT_EQ(result->RefreshTagSeconds, 30);
  EXPECT_EQ(result->SimpleTextFormat, QStringLiteral("new <KIV_NOW_ITEMTITLE>"));
  // Song was added to the new entry alone; the given one still has Advert.
  EXPECT_EQ(given->UpdateRulesFlags, updaterule::Advert);
  EXPECT_EQ(given->SimpleTextFormat, QStringLiteral("old <KIV_NOW_ITEMTITLE>"));

  // Cancel after changes hands back nothing.
  modal.steps.push_back([&](QDialog& d) {
    auto& dialog = static_cast<frmGetFileParameters&>(d);
    activate();
    dialog.txtDestination->setText(QStringLiteral("/w/other.html"));
    // A key press on the window itself: in a Qt dialog Escape rejects, so this takes the path of
    // Cancel without its button.
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(frmGetFileParameters::editEntry(given, false, nullptr), nullptr);
  EXPECT_EQ(given->DestinationFileName(), QStringLiteral("/w/now.html"));
}

// Covers the three cases of a chooser's answer in turn: an empty destination, a filled one, and no
// answer.
TEST(GetFileParametersModelTest, AChosenSourceFillsAnEmptyDestination) {
  GetFileParametersModel m;
  // The backslash is turned into a slash before the name is taken, so the destination becomes
  // "now.html" and not "pages\now.html".
  m.sourceChosen(QStringLiteral("/t/pages\\now.html"));
  EXPECT_EQ(m.source, QStringLiteral("/t/pages/now.html"));
  EXPECT_EQ(m.destination, QStringLiteral("now.html"));
  m.destination = QStringLiteral("/w/kept.html");
  // The source changes, but a destination that has a name is left as it is.
  m.sourceChosen(QStringLiteral("/t/next.html"));
  EXPECT_EQ(m.destination, QStringLiteral("/w/kept.html"));
  // An empty answer leaves the source chosen before in place.
  m.sourceChosen(QString());  // cancelled
  EXPECT_EQ(m.source, QStringLiteral("/t/next.html"));
  // The destination chooser opens in the folder of the current destination, /w for /w/kept.html,
  // not in that of the source.
  EXPECT_EQ(m.destinationRequest().folder, QStringLiteral("/w"));
}

}  // namespace
