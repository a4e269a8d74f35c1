// The add-output dialog: its entries and their keys, the custom definitions of the program
// folder's "Outputs" folder, and how OK, Cancel, the close box, clicks and double clicks end it.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ConsoleTestSupport.h"
#include "FakeCustomOutput.h"
#include "console/AddOutputTypeList.h"
#include "console/ui/frmAddOutputType.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "widgets/ModalDialog.h"

namespace kestrune::test {
namespace {

// Runs the dialog against a scratch program folder and a scripted custom class, for which only the
// names in custom_.loadable load. Some tests read the entries directly; others go through
// choose(), where a script plays the user while the dialog is modal and the returned string is
// checked. An entry's key is one letter and a value: o for built-in kinds, s for the two stream
// kinds, c for definitions. The answer leaves out the letter, so "o15" gives "15" and "s2
// SHOUTCAST" gives "2 SHOUTCAST"; "0" means nothing was chosen.
class AddOutputType : public ::testing::Test {
 protected:
  void writeDefinition(const QString& folderName, const QString& fileName) {
    QDir(ProgramIdentity::current().programFolder()).mkpath(folderName);
    QFile f(QDir(ProgramIdentity::current().programFolder()).filePath(folderName + QLatin1Char('/') + fileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Definition]\n");
  }
  static QStringList keys(const frmAddOutputType& d) {
    QStringList out;
    for (int i = 0; i < d.lvwOutputType->count(); ++i) out << d.lvwOutputType->item(i)->data(Qt::UserRole).toString();
    return out;
  }
  // Runs the dialog as the add command does, with `script` driving it.
  static QString choose(std::function<void(frmAddOutputType&)> script) {
    // Must be set up before chooseOutputType, which returns only after the dialog has ended. The
    // cast passes over dialogs of other classes.
    ScopedModalScript modal([&](QDialog& d) {
      if (auto* add = qobject_cast<frmAddOutputType*>(&d)) script(*add);
    });
    return frmAddOutputType::chooseOutputType(nullptr);
  }
  // The rectangle is in viewport coordinates, so the mouse events must go to the list's viewport()
  // and not to the list.
  static QPoint centreOf(frmAddOutputType& d, int row) {
    return d.lvwOutputType->visualItemRect(d.lvwOutputType->item(row)).center();
  }

  ScopedMachineRoot root_;
  QStringList journal_;
  CustomScript custom_;
  // Declared last because it is given pointers to journal_ and custom_, which must be made before
  // it and outlive it.
  ScopedFakeCustomClass customClass_{&journal_, &custom_};
};

TEST_F(AddOutputType, NineBuiltInKindsThenTheDefinitionsThatLoad) {
  // Found whatever the case of the folder and of the extension; only what loads is offered.
  writeDefinition(QStringLiteral("outputs"), QStringLiteral("Sign.INI"));
  writeDefinition(QStringLiteral("outputs"), QStringLiteral("Broken.ini"));
  writeDefinition(QStringLiteral("outputs"), QStringLiteral("readme.txt"));
  // Only this name loads; Broken.ini is tried and left out, and readme.txt has the wrong
  // extension. That leaves one entry, row 9, after the nine built-in ones.
  custom_.loadable = {QStringLiteral("Sign.INI")};
  frmAddOutputType d;
  d.Form_Load();
  EXPECT_EQ(keys(d),
            (QStringList{"o15", "s2 SHOUTCAST", "s2 ICECAST2", "o16", "o17", "o1", "o14", "o5", "o9", "cSign.INI"}));
  EXPECT_EQ(d.lvwOutputType->item(9)->text(), QStringLiteral("Custom Sign.INI"));
  EXPECT_TRUE(custom_.loads.contains(QStringLiteral("Broken.ini"))) << "tried without defaults";
  EXPECT_TRUE(custom_.loads.filter(QStringLiteral(":defaults")).isEmpty());
  EXPECT_EQ(d.lvwOutputType->item(0)->text(), QStringLiteral("File/FTP"));
  EXPECT_EQ(d.lvwOutputType->item(8)->text(), QStringLiteral("Olvane KIV Relay"));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Output"));
  EXPECT_TRUE(d.lvwOutputType->item(0)->isSelected()) << "the first entry is selected at load";
  EXPECT_TRUE(d.imgListIcons.contains(QStringLiteral("question"))) << "a definition without a picture";
  // The buttons sit below the list, whose last row has room to spare.
  EXPECT_GT(d.cmdOK->y(), d.lvwOutputType->geometry().bottom());
  EXPECT_EQ(d.cmdOK->y(), d.cmdCancel->y());
}

TEST_F(AddOutputType, ADefinitionWithAPictureShowsItUnderItsFileName) {
  writeDefinition(QStringLiteral("Outputs"), QStringLiteral("Sign.ini"));
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const QString icon = QDir(ProgramIdentity::current().programFolder()).filePath(QStringLiteral("Outputs/sign.png"));
  ASSERT_TRUE(picture.save(icon));
  custom_.loadable = {QStringLiteral("Sign.ini")};
  custom_.iconFile = icon;
  const std::vector<AddOutputEntry> entries = addOutputEntries(&frmAddOutputType::canShowPicture);
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries.back().iconKey, QStringLiteral("Sign.ini"));
  // The path now names no file, so the picture cannot be shown and the entry falls back to the
  // question icon while staying in the list.
  custom_.iconFile = icon + QStringLiteral(".missing");
  EXPECT_EQ(addOutputEntries(&frmAddOutputType::canShowPicture).back().iconKey, QStringLiteral("question"));
}

TEST_F(AddOutputType, HowEachWayOfEndingItAnswers) {
  struct Case {
    const char* what;
    std::function<void(frmAddOutputType&)> script;
    QString result;
  };
  const Case cases[] = {
      {"OK straight away", [](frmAddOutputType& d) { d.cmdOK->click(); }, QStringLiteral("15")},
      {"the SHOUTcast entry",
       [](frmAddOutputType& d) {
         QTest::mouseClick(d.lvwOutputType->viewport(), Qt::LeftButton, {}, centreOf(d, 1));
         d.cmdOK->click();
       },
       QStringLiteral("2 SHOUTCAST")},
      {"a right-click on the Icecast entry",
       [](frmAddOutputType& d) {
         // A press alone, with no release, already selects the row, and the right button does so
         // as well as the left.
         QTest::mousePress(d.lvwOutputType->viewport(), Qt::RightButton, {}, centreOf(d, 2));
         d.cmdOK->click();
       },
       QStringLiteral("2 ICECAST2")},
      {"a double click on the relay entry",
       [](frmAddOutputType& d) { doubleClick(d.lvwOutputType->viewport(), centreOf(d, 8)); }, QStringLiteral("9")},
      {"Cancel", [](frmAddOutputType& d) { d.cmdCancel->click(); }, QStringLiteral("0")},
      {"Esc", [](frmAddOutputType& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QStringLiteral("0")},
      {"the close box", [](frmAddOutputType& d) { d.close(); }, QStringLiteral("0")},
      {"empty space, then Cancel",
       [](frmAddOutputType& d) {
         // Two pixels above the bottom edge lies below the last row, so the click lands on no
         // entry.
         QTest::mouseClick(d.lvwOutputType->viewport(), Qt::LeftButton, {},
                           QPoint(2, d.lvwOutputType->viewport()->height() - 2));
         d.cmdCancel->click();
       },
       QStringLiteral("0")},
  };
  for (const Case& c : cases) {
    bool stillOpen = false;
    const QString result = choose([&](frmAddOutputType& d) {
      c.script(d);
      // Read inside the modal run, straight after the script, so the dialog must be hidden by the
      // user's action itself and not only by later clean-up.
      stillOpen = d.isVisible();
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_FALSE(stillOpen) << c.what;
  }
}

TEST_F(AddOutputType, OkWithNothingSelectedAsksAndStaysOpen) {
  // Takes the message box's place and records what was asked, so the script can go on after OK
  // without anyone answering.
  ScopedScriptedUserInterface ui;
  bool openAfterOk = false;
  const QString result = choose([&](frmAddOutputType& d) {
    QTest::mouseClick(d.lvwOutputType->viewport(), Qt::LeftButton, {},
                      QPoint(2, d.lvwOutputType->viewport()->height() - 2));
    d.cmdOK->click();
    openAfterOk = d.isVisible();
    // The user chooses after all.
    QTest::mouseClick(d.lvwOutputType->viewport(), Qt::LeftButton, {}, centreOf(d, 5));
    d.cmdOK->click();
  });
  EXPECT_TRUE(openAfterOk);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("You must select an Output Type to add"));
  EXPECT_EQ(ui->messages[0].style, mb::OkOnly | mb::Exclamation);
  // Row 5 has the key "o1", which answers as "1".
  EXPECT_EQ(result, QStringLiteral("1"));
}

}  // namespace
}  // namespace kestrune::test
