// The service settings dialog: what it shows for a service, what OK writes (checked in the hive
// file), the checks of OK in their order and on their pages, the log folder offered for creation,
// the text-file source and its preview, the enabling rules and key filters, and the round trip
// through the service window that reopens the service on its new port.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "ConsoleTestSupport.h"
#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/RegistryTools.h"
#include "console/ServiceSettingsModel.h"
#include "console/ui/frmServiceSettings.h"
#include "platform/Paths.h"
#include "platform/ProblemReport.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "service/OutputKinds.h"
#include "service/ServiceGlobals.h"
#include "support/Patience.h"
#include "templates/GenericItemSource.h"
#include "widgets/uListSettings.h"

namespace kestrune::test {
namespace {

using Model = ServiceSettingsModel;
constexpr RegRoot HKLM = RegistryTools::HKEY_LOCAL_MACHINE;

// ASSERT_TRUE needs a void function and leaves this helper only, so a caller goes on after a
// failed open, with the failure already recorded against its test. An existing file is replaced,
// not appended to.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The lines of one key's section in the hive file, without the heading.
QStringList hiveSection(const QString& key) {
  // The file is read directly rather than through RegistryTools, so that a test sees the order of
  // the values and their written types, which a read by name would hide.
  QFile f(joinPath({machineRoot(), QStringLiteral("registry"), QStringLiteral("HKEY_LOCAL_MACHINE.reg")}));
  // A hive that cannot be opened gives this one line, which equals no expected section, so the
  // failed comparison itself tells the cause. A key without a section gives an empty list instead.
  if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("(no hive file)")};
  const QString heading = QStringLiteral("[HKEY_LOCAL_MACHINE\\") + key + QLatin1Char(']');
  QStringList lines;
  bool inside = false;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
    if (line.startsWith(QLatin1Char('['))) {
      // The next heading ends the section. A subkey such as HTTP has a heading of its own, so its
      // values do not show up in the section of its parent.
      if (inside) break;
      inside = line.compare(heading, Qt::CaseInsensitive) == 0;
    } else if (inside && !line.isEmpty()) {
      lines << line;
    }
  }
  return lines;
}

// Backslashes are doubled before quotes are escaped. In the other order the backslash put before a
// quote would itself be doubled: a"b has to become a\"b, not a\\"b.
QString quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}
QString text(const char* name, const QString& value) {
  return quoted(QLatin1String(name)) + QLatin1Char('=') + quoted(value);
}
// The number is written as eight hexadecimal digits padded with zeros, so a timeout of 45 is
// expected as dword:0000002d.
QString dword(const char* name, quint32 value) {
  return quoted(QLatin1String(name)) + QStringLiteral("=dword:") +
         QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Fixture for the tests that use the dialog on its own, without a service window. The tests read
// host_.changed as the dialog's answer and the registry as its effect.
class ServiceSettings : public ConsoleTest {
 protected:
  // The test's own root folder serves as the log folder because it exists. With a folder that does
  // not exist, OK would first ask whether to create it, and tests about other values would be
  // stopped by that question.
  ServiceSettings() { logFolder_ = root_.path(); }

  // A dialog showing service `number`, with a log folder that exists.
  std::unique_ptr<frmServiceSettings> dialogFor(qint16 number) {
    // The path is typed in after the service has been shown, so it is the fixture's folder that OK
    // finds in the box, whatever the service has stored. A test about the path itself has to set
    // the box again.
    auto d = std::make_unique<frmServiceSettings>();
    d->DisplayServiceNumber(number);
    d->txtLoggingPath->setText(logFolder_);
    return d;
  }
  static QString key(int number) { return ServiceRegistryKey(number); }
  // The fallback of -999 is a number none of these tests stores, so a value that was deleted can
  // be told from one stored as 0.
  static qint32 stored(int number, const QString& name, qint32 missing = -999) {
    return RegistryTools::ReadLong(HKLM, key(number), name, missing);
  }

  QString logFolder_;
};

// Nothing is seeded, so what the controls hold comes from the model's defaults. Boxes that depend
// on a tick or a choice must also start disabled, since no click has happened yet to set their
// state.
TEST_F(ServiceSettings, AServiceWithoutValuesShowsTheDefaults) {
  auto d = dialogFor(2);
  d->txtLoggingPath->setText(Model::defaultLoggingPath());  // undo the fixture's folder
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Service Settings"));
  EXPECT_EQ(d->tbsOptions->currentIndex(), Model::kGeneralPage);
  EXPECT_EQ(d->txtServiceName->text(), QStringLiteral("Service 2"));
  EXPECT_EQ(d->txtNoPictureFilename->text(), QStringLiteral("nopicture.jpg"));
  EXPECT_TRUE(Model::defaultLoggingPath().endsWith(QStringLiteral("/KIVMessages")));
  EXPECT_FALSE(d->chkTravelFlagActivate->isChecked());
  EXPECT_FALSE(d->txtTravelFlagActivate->isEnabled());
  EXPECT_FALSE(d->txtTravelFlagDeactivateTimeout->isEnabled());
  EXPECT_EQ(d->txtTravelFlagDeactivateTimeout->text(), QStringLiteral("60"));
  EXPECT_TRUE(d->ctlSourceOptions->ItemValue(QStringLiteral("StripTaggedStrings")));
  EXPECT_EQ(d->txtUpdateDisplay->text(), QStringLiteral("10"));
  EXPECT_FALSE(d->chkUpdateOnTimingChange->isChecked());
  EXPECT_TRUE(d->chkProcessShowUpdates->isChecked());
  EXPECT_TRUE(d->chkProcessPresenterUpdates->isChecked());
  EXPECT_TRUE(d->optPostToWall->isChecked());
  EXPECT_FALSE(d->txtFacebookPageID->isEnabled());
  EXPECT_EQ(d->comboInformationSource->currentText(), QStringLiteral("Olvane(TM) v4.0"));
  EXPECT_FALSE(d->picOlvaneInformation->isHidden());
  EXPECT_TRUE(d->picGenericTextInformation->isHidden());
  EXPECT_EQ(d->comboControlPort->count(), 20);
  EXPECT_EQ(d->comboControlPort->itemText(19), QStringLiteral("Port 20"));
  // Its own number, so that it does not take the first service's port.
  EXPECT_EQ(d->comboControlPort->currentText(), QStringLiteral("Port 2"));
  // The tick boxes and interval boxes are parallel arrays indexed by the model's kind constants.
  // An interval nobody has stored shows as an empty box, not as 0.
  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind) {
    EXPECT_FALSE(d->chkPeriodic[kind]->isChecked()) << kind;
    EXPECT_FALSE(d->txtPeriodic[kind]->isEnabled()) << kind;
    EXPECT_EQ(d->txtPeriodic[kind]->text(), QString()) << kind;
  }
  EXPECT_EQ(d->txtNumberUpdates->text(), QStringLiteral("25"));

  // Service 1's name is the suggestion alone; a service numbered above the ports gets the last one.
  EXPECT_EQ(Model::read(1).serviceName, QStringLiteral("Service"));
  // The default port follows the service number and is held to the 20 ports on offer: service 1
  // gets 1, and service 25 gets 20.
  EXPECT_EQ(Model::read(1).controlPort, 1);
  EXPECT_EQ(Model::read(25).controlPort, 20);

  // Service 0 reads nothing: the dialog as loaded.
  frmServiceSettings empty;
  empty.DisplayServiceNumber(0);
  EXPECT_EQ(empty.txtServiceName->text(), QString());
  EXPECT_EQ(empty.txtNumberUpdates->text(), QString());
  EXPECT_EQ(empty.comboControlPort->currentText(), QStringLiteral("Port 1"));
  EXPECT_EQ(empty.comboInformationSource->currentData().toInt(), Model::kSourceController);
  EXPECT_EQ(empty.ctlSourceOptions->topLevelItemCount(), 0);
  EXPECT_FALSE(empty.chkProcessShowUpdates->isChecked());
}

// The values are chosen to differ from the defaults where possible, so a value that OK failed to
// write cannot pass by showing its default when read back.
TEST_F(ServiceSettings, OkWritesEveryValueInOrderWithItsTypeAndReadsBackAsWritten) {
  auto d = dialogFor(1);
  d->txtServiceName->setText(QStringLiteral(" Radio One "));
  d->txtNoPictureFilename->setText(QStringLiteral("blank.png"));
  d->chkTravelFlagActivate->click();
  d->txtTravelFlagActivate->setText(QStringLiteral("  TRAVEL "));
  d->txtTravelFlagDeactivateTimeout->setText(QStringLiteral("45"));
  // The source options are a list addressed by name, not separate check boxes, so the value is set
  // through the list. It defaults to true, hence false here.
  d->ctlSourceOptions->setItemValue(QStringLiteral("StripTaggedStrings"), false);
  // The list counts from 0 and the ports from 1, so index 6 is Port 7, the number expected in the
  // hive below.
  d->comboControlPort->setCurrentIndex(6);
  d->txtUpdateDisplay->setText(QStringLiteral("15"));
  const char* intervals[] = {"30", "40", "50", "60", "70"};  // DAB, Encoder, File, HTTP, Serial
  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind) {
    if (kind == Model::kHTTP) continue;  // stays unticked: 0 whatever its box holds
    d->chkPeriodic[kind]->click();
    d->txtPeriodic[kind]->setText(QLatin1String(intervals[kind]));
  }
  d->txtPeriodic[Model::kHTTP]->setText(QStringLiteral("99"));
  d->txtNumberUpdates->setText(QStringLiteral("12"));
  d->chkUpdateOnTimingChange->click();
  d->chkProcessPresenterUpdates->click();
  // The page has to be chosen for its ID to count: with the wall chosen, OK stores an empty ID
  // whatever the box holds.
  d->optPostPage->click();
  d->txtFacebookPageID->setText(QStringLiteral("station.page"));
  d->show();
  // The handler is called directly and has finished when it returns, so the hive can be examined
  // at once without running the event loop.
  d->cmdOK_Click();

  EXPECT_TRUE(host_.changed);
  EXPECT_FALSE(d->isVisible());
  // Comparing whole lists checks the order of the values and that no others are present. The
  // service name keeps the blanks typed around it, while the travel text is stored trimmed: "
  // TRAVEL " becomes TRAVEL.
  EXPECT_EQ(hiveSection(key(1)), (QStringList{
                                     text("ServiceName", QStringLiteral(" Radio One ")),
                                     text("NoPictureFileName", QStringLiteral("blank.png")),
                                     text("LoggingPath", logFolder_),
                                     text("TravelFlagActivateString", QStringLiteral("TRAVEL")),
                                     dword("TravelFlagDeactivateTimeout", 45),
                                     dword("StripTaggedStrings", 0),
                                     dword("InfoSourceType", 0),
                                     dword("OlvaneTCPControlPort", 7),
                                     text("InfoSourceFileName", QString()),
                                     dword("NumberUpdatesOnServer", 12),
                                     dword("UpdateDisplayInterval", 15),
                                     dword("UpdateOnTimingChange", 1),
                                     dword("ProcessPresenterUpdates", 0),
                                     dword("ProcessShowUpdates", 1),
                                     text("FacebookPageID", QStringLiteral("station.page")),
                                 }));
  // The five intervals live in subkeys, one UpdateInterval in each, so a section must hold that
  // single line. HTTP was left unticked and is written as 0 rather than left out.
  const std::pair<const char*, quint32> kinds[] = {
      {"Encoder", 40}, {"DAB", 30}, {"FileFTP", 50}, {"HTTP", 0}, {"Serial", 70}};
  for (const auto& [kind, seconds] : kinds)
    EXPECT_EQ(hiveSection(key(1) + QLatin1Char('\\') + QLatin1String(kind)),
              QStringList{dword("UpdateInterval", seconds)})
        << kind;

  // Shown again, every control holds what was written.
  const Model again = Model::read(1);
  // The expectation starts from the dialog's own controls and is corrected in the two places where
  // storing changes them: the travel text loses its blanks, and the unticked HTTP interval, stored
  // as 0, comes back unticked with an empty box instead of 99.
  Model expected = d->fields();
  expected.travelFlagActivate = QStringLiteral("TRAVEL");
  expected.periodic[Model::kHTTP] = {};
  EXPECT_EQ(again.serviceName, expected.serviceName);
  // The travel tick has no value of its own in the hive section above. It comes back from the
  // activation text and the timeout stored for it.
  EXPECT_EQ(again.travelFlag, true);
  EXPECT_EQ(again.travelFlagActivate, expected.travelFlagActivate);
  EXPECT_EQ(again.travelFlagDeactivateTimeout, expected.travelFlagDeactivateTimeout);
  EXPECT_EQ(again.stripTaggedStrings, false);
  EXPECT_EQ(again.controlPort, 7);
  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind) {
    EXPECT_EQ(again.periodic[kind].ticked, expected.periodic[kind].ticked) << kind;
    EXPECT_EQ(again.periodic[kind].text, expected.periodic[kind].text) << kind;
  }
  EXPECT_EQ(again.updateOnTimingChange, true);
  EXPECT_EQ(again.processPresenterUpdates, false);
  EXPECT_EQ(again.postToPage, true);
  EXPECT_EQ(again.facebookPageID, QStringLiteral("station.page"));
}

// A settings file that cannot be written: one message for the one failure, in the dialog's words
// with the system's reason, and the dialog stays open with nothing stored.
TEST_F(ServiceSettings, AFailedWriteShowsOneMessageWithTheSystemsReasonAndTheDialogStaysOpen) {
  // The service is seeded before the hive is blocked, because seeding has to write to the registry
  // too. Its old name is what the last check must still find.
  seedService(1, QStringLiteral("Radio One"));
  InstallProblemReporter();  // the program's own: the registry's problems become messages
  const QString tmp =
      joinPath({machineRoot(), QStringLiteral("registry"), QStringLiteral("HKEY_LOCAL_MACHINE.reg.tmp")});
  // A directory takes the name of the temporary hive file, so opening that name for writing fails
  // with EISDIR. The message is checked for the system's text of that same error.
  ASSERT_TRUE(QDir().mkpath(tmp));  // the new hive file cannot be made
  auto d = dialogFor(1);
  d->show();
  d->txtServiceName->setText(QStringLiteral("Radio Two"));
  ScopedScriptedUserInterface ui;
  d->cmdOK->click();
  // The reporter is removed before the first ASSERT that follows, since a failed ASSERT leaves the
  // test and would keep the reporter installed for later ones.
  setProblemReporter({});
  ASSERT_EQ(ui->messages.size(), 1u);
  const QString shown = ui->messages[0].text;
  EXPECT_TRUE(shown.startsWith(QStringLiteral("There was a problem storing the settings of Service 1")))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromLocal8Bit(std::strerror(EISDIR)))) << shown.toStdString();
  EXPECT_TRUE(d->isVisible());
  // The old name must also be what a read returns, so the refused change may not linger in memory
  // after the file could not be written.
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key(1), QStringLiteral("ServiceName")), QStringLiteral("Radio One"));
}

TEST_F(ServiceSettings, TheUntouchedValuesKeepTheirsAndAnUntickedTravelFlagDeletesItsTwo) {
  // InstantUpdate, LastUpdateOnServerIndex and the HTTP output count belong to the service but
  // have no control in this dialog. They stand for values that OK must not clear when it writes to
  // the same keys.
  seedService(1, QStringLiteral("Radio One"),
              {{QStringLiteral("TravelFlagDeactivateTimeout"), 90},
               {QStringLiteral("InstantUpdate"), 1},
               {QStringLiteral("LastUpdateOnServerIndex"), 7}},
              {{outputtype::HTTP, 2}}, {{QStringLiteral("TravelFlagActivateString"), QStringLiteral("TRAVEL")}});
  auto d = dialogFor(1);
  ASSERT_TRUE(d->chkTravelFlagActivate->isChecked());
  EXPECT_EQ(d->txtTravelFlagDeactivateTimeout->text(), QStringLiteral("90"));
  // The stored travel values make the dialog open with the box ticked, so one click unticks it.
  d->chkTravelFlagActivate->click();
  d->optPostToWall->click();
  d->txtFacebookPageID->setText(QStringLiteral("ignored.page"));
  d->cmdOK_Click();
  // The fallback text tells a deleted value from one stored empty: the travel text must be
  // deleted, whereas the page ID three lines down must exist and be empty.
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key(1), QStringLiteral("TravelFlagActivateString"), QStringLiteral("gone")),
            QStringLiteral("gone"));
  EXPECT_EQ(stored(1, QStringLiteral("TravelFlagDeactivateTimeout")), -999);
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key(1), QStringLiteral("FacebookPageID"), QStringLiteral("x")), QString());
  EXPECT_EQ(stored(1, QStringLiteral("InstantUpdate")), 1);
  EXPECT_EQ(stored(1, QStringLiteral("LastUpdateOnServerIndex")), 7);
  // OK writes UpdateInterval into this same HTTP subkey, so the output count shows that the subkey
  // is added to and not replaced.
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key(1) + QStringLiteral("\\HTTP"), QStringLiteral("NumberOutputs"), -1), 2);

  auto shown = dialogFor(1);
  EXPECT_FALSE(shown->chkTravelFlagActivate->isChecked());
  // With the stored 90 deleted, the box falls back to the default of 60 seconds.
  EXPECT_EQ(shown->txtTravelFlagDeactivateTimeout->text(), QStringLiteral("60"));
  EXPECT_TRUE(shown->optPostToWall->isChecked());
}

// Each case breaks one rule, or two at once to show which is checked first, and expects one
// message, the dialog still open and no key written. The two double cases prove that the name is
// checked before the path and the DAB interval before the File one.
TEST_F(ServiceSettings, EachCheckRefusesInItsOrderOnItsPage) {
  const QString name = QStringLiteral("You must specify a name for this KIV Service");
  const QString path = QStringLiteral("You must enter a Path to store the Log files in");
  const QString travelText =
      QStringLiteral("To use the Travel Flag feature, you must enter the text to examine the Current Item's Title.");
  const QString travelTime = QStringLiteral(
      "To use the Travel Flag feature, you must enter the number of seconds to turn off the flag after.");
  const QString updates = QStringLiteral("You can only have up to 999 updates on a server");
  const QString display =
      QStringLiteral("You can only specify an KIV Display Update Interval from 0 to 3600 seconds (1 hour)");
  // The article is passed in together with the kind, because the wording differs from one kind to
  // the next.
  auto interval = [](const char* kind) {
    return QStringLiteral("You must specify %1 Update Interval from 0 to 3600 seconds (1 hour)")
        .arg(QLatin1String(kind));
  };
  using Edit = std::function<void(frmServiceSettings&)>;
  // The returned edit keeps only the pointer to the seconds text, which is sound because callers
  // pass string literals. A ticked kind must have a number above 0 and at most 3600, taken before
  // rounding: 3600.5 is refused although it would round to 3600.
  auto tick = [](int kind, const char* seconds) {
    return [kind, seconds](frmServiceSettings& d) {
      d.chkPeriodic[kind]->setChecked(true);
      d.txtPeriodic[kind]->setText(QLatin1String(seconds));
    };
  };
  // Text and seconds are set together so that a case can leave just one of them unusable: blanks
  // for the text, or "x", which holds no number, for the seconds.
  auto travel = [](const char* textTyped, const char* seconds) {
    return [textTyped, seconds](frmServiceSettings& d) {
      d.chkTravelFlagActivate->setChecked(true);
      d.txtTravelFlagActivate->setText(QLatin1String(textTyped));
      d.txtTravelFlagDeactivateTimeout->setText(QLatin1String(seconds));
    };
  };
  // In these cases only the path and travel checks bring their page to the front. The others leave
  // the dialog on the page it was on, which is why the page is part of what a case expects.
  struct Case {
    const char* what;
    Edit edit;
    QString message;
    int icon;
    int page;  // where the dialog is left; the test starts on "Social Posts"
  } cases[] = {
      {"blank name", [](frmServiceSettings& d) { d.txtServiceName->setText(QStringLiteral("   ")); }, name,
       mb::Information, Model::kSocialPage},
      {"blank name before a blank path",
       [](frmServiceSettings& d) {
         d.txtServiceName->clear();
         d.txtLoggingPath->setText(QStringLiteral("  "));
       },
       name, mb::Information, Model::kSocialPage},
      {"blank path", [](frmServiceSettings& d) { d.txtLoggingPath->setText(QStringLiteral(" ")); }, path,
       mb::Exclamation, Model::kGeneralPage},
      {"travel without text", travel("  ", "30"), travelText, mb::Exclamation, Model::kGeneralPage},
      {"travel without seconds", travel("TRAVEL", "x"), travelTime, mb::Exclamation, Model::kGeneralPage},
      {"1000 updates", [](frmServiceSettings& d) { d.txtNumberUpdates->setText(QStringLiteral("1000")); }, updates,
       mb::Information, Model::kSocialPage},
      {"display over an hour", [](frmServiceSettings& d) { d.txtUpdateDisplay->setText(QStringLiteral("3601")); },
       display, mb::Information, Model::kSocialPage},
      {"DAB ticked with 0", tick(Model::kDAB, "0"), interval("a DAB"), mb::Information, Model::kSocialPage},
      {"File over an hour", tick(Model::kFileFTP, "3600.5"), interval("a WEB"), mb::Information, Model::kSocialPage},
      {"Encoder empty", tick(Model::kEncoder, ""), interval("an Encoder"), mb::Information, Model::kSocialPage},
      {"HTTP letters only", tick(Model::kHTTP, "abc"), interval("an HTTP"), mb::Information, Model::kSocialPage},
      {"Serial negative", tick(Model::kSerial, "-5"), interval("an Serial"), mb::Information, Model::kSocialPage},
      {"DAB before File",
       [&](frmServiceSettings& d) {
         tick(Model::kFileFTP, "0")(d);
         tick(Model::kDAB, "0")(d);
       },
       interval("a DAB"), mb::Information, Model::kSocialPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedScriptedUserInterface ui;
    auto d = dialogFor(1);
    c.edit(*d);
    // The page is chosen after the edit and just before OK, so a change of page can only come from
    // the check that refused.
    d->tbsOptions->setCurrentIndex(Model::kSocialPage);
    d->show();
    d->cmdOK_Click();
    // One message means that the first check to fail ends the handler. With two faults in the
    // dialog, the second is not reported until the first is put right.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, c.message);
    EXPECT_EQ(ui->messages[0].style, mb::OkOnly | c.icon);
    EXPECT_EQ(d->tbsOptions->currentIndex(), c.page);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(host_.changed);
    // The key must not exist at all, so the checks have to be finished before the first value is
    // written.
    EXPECT_FALSE(RegistryTools::KeyExists(HKLM, key(1))) << "nothing written";
  }
}

// The checks look at the number as typed and storing rounds it, so a value can pass as above 0 and
// still be stored as 0.
TEST_F(ServiceSettings, TheLimitsThemselvesPassAndBoxesStoreTheirRoundedNumber) {
  struct Round {
    const char* typed;
    // The leading number counts and what follows it is ignored: "12abc" gives 12, and text without
    // a number gives 0. Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    qint32 number;
  } rounds[] = {{"0.4", 0}, {"2.5", 2}, {"3.5", 4}, {"12abc", 12}, {"abc", 0}, {" 7", 7}, {"", 0}};
  for (const Round& r : rounds) EXPECT_EQ(Model::boxNumber(QLatin1String(r.typed)), r.number) << r.typed;

  auto d = dialogFor(1);
  d->txtNumberUpdates->setText(QStringLiteral("xyz"));  // 0 updates on servers is accepted
  d->txtUpdateDisplay->setText(QStringLiteral("3600"));
  d->chkPeriodic[Model::kDAB]->setChecked(true);
  d->txtPeriodic[Model::kDAB]->setText(QStringLiteral("0.4"));  // above 0: passes, stores 0
  d->chkPeriodic[Model::kSerial]->setChecked(true);
  d->txtPeriodic[Model::kSerial]->setText(QStringLiteral("3600"));
  d->chkPeriodic[Model::kHTTP]->setChecked(true);
  // Both rules meet here: the trailing letter is dropped, and 2.5 rounds to the even 2 that is
  // expected in the HTTP subkey.
  d->txtPeriodic[Model::kHTTP]->setText(QStringLiteral("2.5s"));
  d->cmdOK_Click();
  EXPECT_TRUE(host_.changed);
  EXPECT_EQ(stored(1, QStringLiteral("NumberUpdatesOnServer")), 0);
  EXPECT_EQ(stored(1, QStringLiteral("UpdateDisplayInterval")), 3600);
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key(1) + QStringLiteral("\\DAB"), QStringLiteral("UpdateInterval"), -1), 0);
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key(1) + QStringLiteral("\\Serial"), QStringLiteral("UpdateInterval"), -1),
            3600);
  EXPECT_EQ(RegistryTools::ReadLong(HKLM, key(1) + QStringLiteral("\\HTTP"), QStringLiteral("UpdateInterval"), -1), 2);
}

TEST_F(ServiceSettings, AMissingLogFolderIsOfferedForCreation) {
  const QString aFile = joinPath(root_.path(), QStringLiteral("plain-file"));
  // A folder cannot be made below a plain file, which gives the third case a creation that fails
  // after the user has said Yes.
  writeFile(aFile, "x");
  struct Case {
    const char* what;
    QString folder;
    int answer;
    // One flag stands for the whole outcome: the folder exists, the key is written, the answer is
    // given and the dialog is closed, or none of these happens.
    bool written;
  } cases[] = {
      {"yes creates it", joinPath({root_.path(), QStringLiteral("logs"), QStringLiteral("KIV")}), mb::Yes, true},
      {"no leaves it", joinPath(root_.path(), QStringLiteral("never")), mb::No, false},
      {"yes, but it cannot be made", joinPath(aFile, QStringLiteral("below")), mb::Yes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedScriptedUserInterface ui;
    ui->messageAnswers = {c.answer};
    // The first case succeeds and leaves both an answer and a key behind. They are cleared for
    // each case, so that the later refusals are judged on their own effect.
    host_.changed = false;
    RegistryTools::DeleteKey(HKLM, key(1));
    auto d = dialogFor(1);
    d->txtLoggingPath->setText(c.folder);
    d->show();
    d->cmdOK_Click();
    // When creation fails after Yes, the question remains the only message. The user sees the
    // dialog stay open.
    ASSERT_EQ(ui->messages.size(), 1u) << "no further message";
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("Would you like the folder '") + c.folder + QStringLiteral("' created for you?"));
    EXPECT_EQ(ui->messages[0].style, mb::YesNo | mb::Question);
    EXPECT_EQ(FileSystemTools::FolderExists(c.folder), c.written);
    EXPECT_EQ(RegistryTools::KeyExists(HKLM, key(1)), c.written);
    EXPECT_EQ(host_.changed, c.written);
    EXPECT_EQ(d->isVisible(), !c.written);
  }
}

// What is shown is also what OK stores, so opening the dialog and pressing OK brings an
// out-of-range value into range: a stored port of 33 shows as Port 20 and is then stored as 20.
TEST_F(ServiceSettings, SourceAndPortShowAsStoredAndOkStoresWhatIsChosen) {
  struct Case {
    const char* what;
    int service;
    // An empty optional leaves the value out of the seeded key, which differs from storing 0:
    // without a port, service 4 shows Port 4, while a stored 0 shows Port 1 when the source is the
    // controller.
    std::optional<qint32> source, port;
    qint32 shownSource;
    int shownPort;
  } cases[] = {
      {"controller on port 3", 1, 0, 3, 0, 3},
      {"a stored 0 shows port 1", 2, 0, 0, 0, 1},
      {"a negative port shows port 1", 2, 0, -4, 0, 1},
      {"above the ports: the last", 1, 0, 33, 0, 20},
      {"an unknown source shows the controller", 3, 7, 5, 0, 5},
      {"no port stored: the service's number", 4, std::nullopt, std::nullopt, 0, 4},
      {"a text-file service offers its own number", 4, 51, 0, 51, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases use the same service number, so the key is removed first. Otherwise a value
    // from an earlier case would still be there in the one that seeds none.
    RegistryTools::DeleteKey(HKLM, key(c.service));
    QHash<QString, qint32> values;
    if (c.source) values.insert(QStringLiteral("InfoSourceType"), *c.source);
    if (c.port) values.insert(QStringLiteral("OlvaneTCPControlPort"), *c.port);
    seedService(c.service, QStringLiteral("Radio"), values);
    auto d = dialogFor(static_cast<qint16>(c.service));
    EXPECT_EQ(d->comboInformationSource->currentData().toInt(), c.shownSource);
    EXPECT_EQ(d->comboControlPort->currentText(), QStringLiteral("Port %1").arg(c.shownPort));
    d->cmdOK_Click();
    EXPECT_EQ(stored(c.service, QStringLiteral("InfoSourceType")), c.shownSource);
    // A text-file service stores port 0 whatever the list shows. That stored 0 is not taken as a
    // port choice on the next opening, so the last case offers Port 4 and not Port 1.
    EXPECT_EQ(stored(c.service, QStringLiteral("OlvaneTCPControlPort")), c.shownSource == 0 ? c.shownPort : 0);
  }
}

// Adds a text file in a known layout and the field definitions needed to read it, so that the
// preview has something to show.
class TextFileSource : public ServiceSettings {
 protected:
  TextFileSource() {
    // The definitions are shared by the whole process, so they are filled with new fields here and
    // emptied again in the destructor. Tests that follow then do not inherit this layout.
    for (auto& d : GenericFieldDefinitions()) d = std::make_shared<cTextField>();
    // The settings must be on disk before LoadGenericFieldDefinitions runs. A field is the text
    // between its prefix and its suffix, so "t=Night Bus|" gives the title Night Bus.
    writeFile(joinPath(ProgramIdentity::current().programFolder(), QStringLiteral("Generic.ini")),
              "[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\nItemArtist.Prefix=a=\r\n"
              "ItemArtist.Suffix=|\r\n");
    LoadGenericFieldDefinitions();
    file_ = joinPath(root_.path(), QStringLiteral("nowplaying.asc"));
    // Each line is one item: the first is the current item and the second the next one. The last
    // line has no line end and must be read all the same.
    writeFile(file_, "t=Night Bus|a=The Late Shift|\r\nt=Harbour Lights|a=Pier Band|");
  }
  ~TextFileSource() override {
    for (auto& d : GenericFieldDefinitions()) d.reset();
  }
  QString file_;
  // Line ends are plain \n here although the description is built with \r\n, because the text is
  // read back from the edit control, which returns its lines separated by \n.
  const QString preview_ = QStringLiteral(
      "Current Item:\n  Item Name : Night Bus\n  Artist : The Late Shift\n\n"
      "Next Item (1):\n  Item Name : Harbour Lights\n  Artist : Pier Band\n\n");
};

TEST_F(TextFileSource, StoresPortZeroAndTheFileAndPreviewsItEveryTimeItIsShown) {
  auto d = dialogFor(1);
  // Index 1 is the text import, stored as source type 51. Choosing it swaps the two information
  // panels, so exactly one of the two is visible.
  d->comboInformationSource->setCurrentIndex(1);
  EXPECT_TRUE(d->picOlvaneInformation->isHidden());
  EXPECT_FALSE(d->picGenericTextInformation->isHidden());
  // No button is pressed here: changing the text is enough to read the file and fill the preview.
  d->txtGenericTextFile->setText(file_);
  EXPECT_EQ(d->txtGenericTextFileInfo->toPlainText(), preview_);
  EXPECT_TRUE(d->txtGenericTextFileInfo->isReadOnly());
  d->cmdOK_Click();
  EXPECT_EQ(stored(1, QStringLiteral("InfoSourceType")), 51);
  EXPECT_EQ(stored(1, QStringLiteral("OlvaneTCPControlPort")), 0);
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key(1), QStringLiteral("InfoSourceFileName")), file_);

  // Opened again for the unchanged file, and after the service's own poll has read it: still shown.
  std::vector<PlayoutItemPtr> items;
  ASSERT_TRUE(ReadGenericSourceFile(file_, items, true));
  auto again = dialogFor(1);
  EXPECT_EQ(again->comboInformationSource->currentText(), QStringLiteral("Generic Text Import"));
  EXPECT_EQ(again->txtGenericTextFile->text(), file_);
  // The preview may not depend on the file having changed since it was last read, because two
  // earlier reads have already seen this content.
  EXPECT_EQ(again->txtGenericTextFileInfo->toPlainText(), preview_);

  // A name that names no file shows nothing; an empty name is stored as it is.
  again->txtGenericTextFile->setText(file_ + QStringLiteral(".missing"));
  EXPECT_EQ(again->txtGenericTextFileInfo->toPlainText(), QString());
  again->txtGenericTextFile->clear();
  again->cmdOK_Click();
  EXPECT_EQ(RegistryTools::ReadString(HKLM, key(1), QStringLiteral("InfoSourceFileName"), QStringLiteral("x")),
            QString());
  EXPECT_EQ(stored(1, QStringLiteral("InfoSourceType")), 51);
}

// The browse button passes the current file to the file dialog as its starting point and writes
// back a chosen name. Only a changed name leads to a new preview.
TEST_F(TextFileSource, BrowseOffersTheFileAndTakesTheChosenOne) {
  auto d = dialogFor(1);
  d->txtGenericTextFile->setText(joinPath(root_.path(), QStringLiteral("old.asc")));
  ScopedScriptedUserInterface ui;
  // Two answers are queued, one for each press below: the first stands for a cancelled file
  // dialog, the second picks the fixture's file.
  ui->fileAnswers = {QString(), file_};
  d->cmdGenericTextFileBrowse_Click();  // cancelled: nothing changes
  EXPECT_EQ(d->txtGenericTextFile->text(), joinPath(root_.path(), QStringLiteral("old.asc")));
  d->cmdGenericTextFileBrowse_Click();
  EXPECT_EQ(d->txtGenericTextFile->text(), file_);
  EXPECT_EQ(d->txtGenericTextFileInfo->toPlainText(), preview_);
  // Both presses must have asked. The first request is the one examined, and its folder is derived
  // from the path in the box, even though old.asc itself was never created.
  ASSERT_EQ(ui->files.size(), 2u);
  EXPECT_EQ(ui->files[0].title, QStringLiteral("Choose your now-playing text file..."));
  EXPECT_EQ(ui->files[0].folder, root_.path());
  EXPECT_EQ(ui->files[0].fileName, joinPath(root_.path(), QStringLiteral("old.asc")));
  EXPECT_EQ(ui->files[0].filter, QStringLiteral("Now-playing text file (*.ASC);;All files (*.*)"));
  EXPECT_FALSE(ui->files[0].save);
}

// The description is built from the items alone, so this test needs neither a dialog nor a
// registry.
TEST(ServiceSettingsModelTest, ItemsDescriptionSkipsMissingItemsAndShowsTheTimeWhenThereIsOne) {
  auto current = std::make_shared<PlayoutItem>();
  current->itemTitle = QStringLiteral("Night Bus");
  current->artistName[0] = QStringLiteral("The Late Shift");
  current->artistName[1] = QStringLiteral("Guest");
  current->timeStamp = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5));
  auto next = std::make_shared<PlayoutItem>();
  next->itemTitle = QStringLiteral("Harbour Lights");
  // A null entry is skipped but keeps its place in the count, so the item after it is number 2.
  // Only the first artist is shown, an empty artist still gets its line, and the time line appears
  // only for the item that has a time.
  EXPECT_EQ(ServiceSettingsModel::GetItemsDescription({current, nullptr, next}),
            QStringLiteral("Current Item:\r\n  Item Name : Night Bus\r\n  Artist : The Late Shift\r\n"
                           "  Last Updated : 2024-05-01 12:30:05\r\n\r\n"
                           "Next Item (2):\r\n  Item Name : Harbour Lights\r\n  Artist : \r\n\r\n"));
  EXPECT_EQ(ServiceSettingsModel::GetItemsDescription({}), QString());
}

// Clicks are used where a tick must enable or disable something, and keystrokes where a filter is
// tested, since setText puts text into a box without any key being pressed.
TEST_F(ServiceSettings, TicksEnableTheirBoxesAndBoxesKeepOnlyTheirKeys) {
  auto d = dialogFor(1);
  d->show();
  d->chkTravelFlagActivate->click();
  EXPECT_TRUE(d->txtTravelFlagActivate->isEnabled());
  EXPECT_TRUE(d->txtTravelFlagDeactivateTimeout->isEnabled());
  EXPECT_TRUE(d->lblTravelFlagDeactivateDesc->isEnabled());
  EXPECT_TRUE(d->lblTravelFlagDeactivateSecsDesc->isEnabled());
  d->chkTravelFlagActivate->click();
  EXPECT_FALSE(d->txtTravelFlagActivate->isEnabled());
  EXPECT_FALSE(d->lblTravelFlagDeactivateSecsDesc->isEnabled());

  // A periodic box keeps its text while unticked.
  d->chkPeriodic[Model::kEncoder]->click();
  d->txtPeriodic[Model::kEncoder]->setText(QStringLiteral("20"));
  d->chkPeriodic[Model::kEncoder]->click();
  EXPECT_FALSE(d->txtPeriodic[Model::kEncoder]->isEnabled());
  EXPECT_EQ(d->txtPeriodic[Model::kEncoder]->text(), QStringLiteral("20"));
  d->chkPeriodic[Model::kEncoder]->click();
  EXPECT_TRUE(d->txtPeriodic[Model::kEncoder]->isEnabled());

  d->optPostPage->click();
  EXPECT_TRUE(d->txtFacebookPageID->isEnabled());
  d->optPostToWall->click();
  EXPECT_FALSE(d->txtFacebookPageID->isEnabled());
  d->optPostPage->click();

  d->chkTravelFlagActivate->click();
  // A disabled box ignores keystrokes, so every box typed into below has to be enabled first.
  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind) {
    // The Encoder is already ticked from the steps above, so a click would untick it. setChecked
    // is right for both states but does not emit clicked, which is why the click handler is called
    // by hand on the next line.
    d->chkPeriodic[kind]->setChecked(true);
    d->chkPeriodic_Click(kind);
  }
  // A rejected key is dropped and the keys after it still count: "1a.5" leaves 1.5. The display
  // and Encoder boxes take digits and a point, the travel timeout digits only, so "4.5x" leaves
  // 45. The HTTP, Serial and update-count boxes keep letters too, which leaves such input to the
  // number reading at OK.
  struct Case {
    QLineEdit* box;
    const char* typed;
    const char* kept;
  } cases[] = {
      {d->txtUpdateDisplay, "1a.5", "1.5"},
      {d->txtPeriodic[Model::kDAB], "2x0", "20"},
      {d->txtPeriodic[Model::kEncoder], "-3.", "3."},
      {d->txtPeriodic[Model::kFileFTP], "9 9", "99"},
      {d->txtPeriodic[Model::kHTTP], "12ab", "12ab"},
      {d->txtPeriodic[Model::kSerial], "x-1", "x-1"},
      {d->txtNumberUpdates, "1z", "1z"},
      {d->txtTravelFlagDeactivateTimeout, "4.5x", "45"},
      {d->txtFacebookPageID, "my page!-1.x_", "mypage-1.x_"},
      {d->txtTravelFlagActivate, "TA: ", "TA: "},
      {d->txtServiceName, "Radio 1!", "Radio 1!"},
  };
  for (const Case& c : cases) {
    c.box->clear();
    // The keys are sent one at a time, as a user would type them, so the filter judges each of
    // them separately.
    QTest::keyClicks(c.box, QLatin1String(c.typed));
    EXPECT_EQ(c.box->text(), QLatin1String(c.kept)) << c.box->objectName().toStdString();
  }
  // The length limits.
  d->txtUpdateDisplay->clear();
  // The limit of four characters still allows 3600, the largest interval that is accepted.
  QTest::keyClicks(d->txtUpdateDisplay, QStringLiteral("123456"));
  EXPECT_EQ(d->txtUpdateDisplay->text(), QStringLiteral("1234"));
  d->txtNumberUpdates->clear();
  // Three digits keep a typed count at 999 or below. Text set by the program is not cut, which is
  // how the test of the checks gets 1000 as far as OK.
  QTest::keyClicks(d->txtNumberUpdates, QStringLiteral("12345"));
  EXPECT_EQ(d->txtNumberUpdates->text(), QStringLiteral("123"));
}

TEST_F(ServiceSettings, EscapeCancelsAndTheCloseBoxLeavesTheAnswerAlone) {
  auto d = dialogFor(1);
  d->show();
  // The answer is set to true beforehand, so that Escape has to turn it to false to pass. The same
  // start makes it visible below that closing the window does not touch it.
  host_.changed = true;
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(host_.changed);
  d->show();
  host_.changed = true;
  d->close();
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(host_.changed) << "the close box gives no answer";
  EXPECT_FALSE(RegistryTools::KeyExists(HKLM, key(1)));
}

// ---- Through the service window ----

class SettingsRoundTrip : public ConsoleTest {
 protected:
  // The opener connects the service window to the real dialog. It is a shared setting, so the
  // destructor takes it away again for tests that open no dialog.
  SettingsRoundTrip() { installServiceSettingsDialog(); }
  ~SettingsRoundTrip() override { setSettingsDialogOpener({}); }
  // Runs `step` on the settings dialog from the event loop once it is open, while EditProperties
  // waits; the returned object bounds that wait (keep it in a scope that ends with the wait).
  [[nodiscard]] static std::unique_ptr<StepWhenReady> whenOpen(std::function<void(frmServiceSettings&)> step) {
    // EditProperties does not return while the dialog is open, so the step has to be prepared
    // before the call. The condition waits for a visible settings dialog, and the step then looks
    // the dialog up again.
    return std::make_unique<StepWhenReady>(
        "the settings dialog open", [] { return shownWindow<frmServiceSettings>() != nullptr; },
        [step] { step(*shownWindow<frmServiceSettings>()); });
  }
};

// The changed settings take effect by closing the service and opening it again. The ports asked
// for, the calls to the output and a real connection each show one side of that.
TEST_F(SettingsRoundTrip, AfterOkTheServiceListensOnItsNewPort) {
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 3}}, {{outputtype::HTTP, 1}});
  ServiceConsole& c = open(1);
  // The network port is 6900 plus the stored control port: 3 gives 6903. Index 4 chosen below is
  // Port 5 and gives 6905.
  ASSERT_EQ(ports_.requested, QList<qint32>{6903});
  int dialogs = 0;
  {
    const auto settings = whenOpen([&](frmServiceSettings& d) {
      EXPECT_EQ(d.serviceNumber(), 1);
      EXPECT_EQ(d.comboControlPort->currentText(), QStringLiteral("Port 3"));
      // Asked again while it is open: the same dialog comes to the front.
      c.EditProperties();
      // Counting visible settings dialogs right after the second call shows whether it made
      // another one. The count is checked only after the wait has ended.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmServiceSettings*>(w) && w->isVisible()) ++dialogs;
      d.txtLoggingPath->setText(root_.path());
      d.txtServiceName->setText(QStringLiteral("Radio Five"));
      d.comboControlPort->setCurrentIndex(4);
      d.cmdOK->click();
    });
    c.EditProperties();
  }
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(c.settingsDialogOpen());
  EXPECT_EQ(ports_.requested, (QList<qint32>{6903, 6905}));
  EXPECT_EQ(view_.stationName, QStringLiteral("Radio Five "));
  // The output is stopped once and started again, so the reopened service does not run beside the
  // old one.
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), (QStringList{"HTTP1.Start", "HTTP1.Stop", "HTTP1.Start"}));
  ASSERT_TRUE(c.controlServer().isListening());
  QTcpSocket client;
  // The port is asked of the server itself, so the client reaches the socket that is really bound,
  // whatever number was requested.
  client.connectToHost(QStringLiteral("127.0.0.1"), c.controlServer().boundPort());
  EXPECT_TRUE(client.waitForConnected(kPatienceMs));
  // The service window has used the answer and reset it. Left at true, it would make a later
  // cancelled dialog look like an OK.
  EXPECT_FALSE(host_.changed);
}

// The window unloads while its settings dialog is open (the program closes): an OK pressed
// afterwards reopens nothing, and the answer does not stay behind for the next dialog.
TEST_F(SettingsRoundTrip, AnOkAfterTheWindowHasUnloadedReopensNothing) {
  seedService(1, QStringLiteral("Radio One"), {{QStringLiteral("OlvaneTCPControlPort"), 3}}, {{outputtype::HTTP, 1}});
  ServiceConsole& c = open(1);
  {
    const auto settings = whenOpen([&](frmServiceSettings& d) {
      d.txtLoggingPath->setText(root_.path());
      // The unload happens inside the dialog's own step, while EditProperties is still waiting
      // further up the stack. When that call resumes, it has to notice that its window is gone.
      c.Form_Unload();
      d.cmdOK->click();
    });
    c.EditProperties();
  }
  EXPECT_FALSE(c.settingsDialogOpen());
  // The single request is the one from the first opening. A second entry would mean that OK had
  // brought the unloaded window back to life.
  EXPECT_EQ(ports_.requested, QList<qint32>{6903}) << "the unloaded window listens again";
  EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), (QStringList{"HTTP1.Start", "HTTP1.Stop"}));
  EXPECT_FALSE(c.controlServer().isListening());
  EXPECT_EQ(c.ServiceInfo()->ServiceNumber(), 0) << "the service was opened again";
  EXPECT_FALSE(c.updateTimer().isActive());
  EXPECT_FALSE(host_.changed);
}

TEST_F(SettingsRoundTrip, CancelAndTheCloseBoxDoNotReopenTheService) {
  seedService(1, QStringLiteral("Radio One"), {}, {{outputtype::HTTP, 1}});
  ServiceConsole& c = open(1);
  // Both ways of leaving run on the same open window, so the second pass also shows that the first
  // left it fit to open its settings again.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    {
      const auto settings = whenOpen([&](frmServiceSettings& d) {
        EXPECT_TRUE(c.settingsDialogOpen());
        d.txtServiceName->setText(QStringLiteral("Never Stored"));
        if (closeBox)
          d.close();
        else
          d.cmdCancel->click();
      });
      c.EditProperties();
    }
    // A lone Start means the output was never interrupted. The timer and the inhibit flag below
    // show that updates, if held back while the dialog was open, run again afterwards.
    EXPECT_EQ(callsOf(QStringLiteral("HTTP1")), QStringList{"HTTP1.Start"});
    EXPECT_EQ(RegistryTools::ReadString(HKLM, ServiceRegistryKey(1), QStringLiteral("ServiceName")),
              QStringLiteral("Radio One"));
    EXPECT_TRUE(c.updateTimer().isActive());
    EXPECT_FALSE(c.updatesInhibited());
  }
  // Deferred deletion normally waits for the event loop, which this test does not run here.
  // Sending those events by hand makes sure that a dialog still listed afterwards was really kept
  // and is not just waiting to be deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<frmServiceSettings*>(w), nullptr) << "each opening's dialog is deleted";
}

}  // namespace
}  // namespace kestrune::test
