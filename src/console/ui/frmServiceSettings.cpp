/*
 * Lets the user edit one service's settings in a modeless dialog and carries the values between
 * its controls and a ServiceSettingsModel. The constructor builds the tab pages and then sets the
 * starting state; DisplayServiceNumber must follow, since it remembers the service number that OK
 * later writes to and has showFields spread the stored values over the controls. OK goes the other
 * way: fields() gathers a fresh model, which is checked, then written, and only then is the host
 * told of a change and the dialog hidden. Small click handlers keep dependent boxes enabled or
 * greyed, and showFields calls them itself because setting a tick from code does not emit clicked.
 */
#include "console/ui/frmServiceSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/DebugLog.h"
#include "common/FileSystemTools.h"
#include "common/GeneralTools.h"
#include "console/ServiceConsole.h"
#include "console/ServiceWindowHost.h"
#include "platform/UserInterface.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/LengthLimitValidator.h"
#include "widgets/Localisation.h"
#include "widgets/OkCancelButtons.h"
#include "widgets/uListSettings.h"

namespace kestrune {

namespace {

using Model = ServiceSettingsModel;

// The key of the tick item in the source options list. showFields adds the item under it and
// fields() looks it up again, so both must go on using the same constant.
const QString kStripTaggedStrings = QStringLiteral("StripTaggedStrings");

// Sets the object name and hands back the same pointer with its own type, so that a control can be
// created, named and stored in one expression.
template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A maxLength of 0 means no limit; a positive one installs a validator for that many characters.
// The box has no parent yet and gets one when a layout that belongs to a widget takes it in.
QLineEdit* textBox(const char* name, int maxLength = 0) {
  auto* box = named(new QLineEdit, name);
  if (maxLength > 0) LengthLimitValidator::install(box, maxLength);
  return box;
}

// With a buddy, the letter after '&' in the text becomes a shortcut that moves the focus to that
// control. Without one, QLabel treats '&' as plain text.
QLabel* label(const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* l = named(new QLabel(text), name);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// Digits and the decimal point, Backspace and Tab; Enter and Escape still reach the buttons.
bool decimalKey(int keyAscii) {
  // ASCII codes: 8 Backspace, 9 Tab, 13 Enter, 27 Escape, 46 the point. Each key is judged alone,
  // without regard to what the box already holds.
  if (keyAscii == 8 || keyAscii == 9 || keyAscii == 13 || keyAscii == 27 || keyAscii == 46) return true;
  return GeneralTools::IsCharacterOfType(QString(QChar(keyAscii)), 1);
}

}  // namespace

// buildControls must come before Form_Load, which uses the tabs and combo boxes it creates. No
// service is shown yet; that waits for DisplayServiceNumber.
frmServiceSettings::frmServiceSettings(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmServiceSettings"));
  setWindowTitle(QStringLiteral("Service Settings"));
  setModal(false);
  buildControls();
  Form_Load();
}

// The four page builders run first because the loops further down dereference the text boxes those
// builders create. Each builder returns a page without a parent, and addTab gives it to the tab
// widget, which deletes it with the dialog.
void frmServiceSettings::buildControls() {
  tbsOptions = named(new QTabWidget, "tbsOptions");
  tbsOptions->addTab(buildGeneralPage(), QStringLiteral("General"));
  tbsOptions->addTab(buildSourcePage(), QStringLiteral("Source Settings"));
  tbsOptions->addTab(buildUpdatesPage(), QStringLiteral("Updates"));
  tbsOptions->addTab(buildSocialPage(), QStringLiteral("Social Posts"));

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbsOptions, 1);
  layout->addLayout(buttons.row);

  // Selects the whole value when one of these boxes gets the focus, so that typing replaces it
  // instead of adding to it.
  for (QLineEdit* box : {txtServiceName, txtNoPictureFilename, txtLoggingPath, txtTravelFlagDeactivateTimeout,
                         txtUpdateDisplay, txtNumberUpdates, txtFacebookPageID})
    ControlTools::SelectAllOnFocus(box);
  for (QLineEdit* box : txtPeriodic) ControlTools::SelectAllOnFocus(box);
  for (QLineEdit* box :
       {txtUpdateDisplay, txtPeriodic[Model::kDAB], txtPeriodic[Model::kEncoder], txtPeriodic[Model::kFileFTP]})
    ControlTools::FilterTypedKeys(box, decimalKey);
  ControlTools::FilterTypedKeys(txtTravelFlagDeactivateTimeout, 1);
  ControlTools::FilterTypedKeys(txtFacebookPageID, 2);

  // Until a tick enables them.
  for (QLineEdit* box : {txtTravelFlagActivate, txtTravelFlagDeactivateTimeout})
    ControlTools::SetControlEnabled(box, false);
  for (QLineEdit* box : txtPeriodic) ControlTools::SetControlEnabled(box, false);

  // Twips are 1440 to the inch, so at 96 dots per inch 8400 by 7000 twips comes to about 560 by
  // 467 pixels, and to more on a denser screen.
  resize(twipsToPixelsX(this, 8400), twipsToPixelsY(this, 7000));
}

// The text boxes are created before the layout is filled because each label needs its box as
// buddy.
QWidget* frmServiceSettings::buildGeneralPage() {
  auto* page = new QWidget;
  auto* fraGeneral = named(new QGroupBox(QStringLiteral("General Settings")), "fraGeneral");
  txtServiceName = textBox("txtServiceName");
  txtNoPictureFilename = textBox("txtNoPictureFilename");
  txtLoggingPath = textBox("txtLoggingPath");
  auto* general = new QGridLayout(fraGeneral);
  general->addWidget(label("lblServiceName", QStringLiteral("&Service or Station Name:"), txtServiceName), 0, 0);
  general->addWidget(txtServiceName, 0, 1);
  // This long caption spans both columns on a row of its own, with its box on the next row. In
  // column 0 alone it would push the other boxes far to the right.
  general->addWidget(
      label("lblNoPictureFileName", QStringLiteral("Filename to use when there is no picture associated with an item:"),
            txtNoPictureFilename),
      1, 0, 1, 2);
  general->addWidget(txtNoPictureFilename, 2, 0, 1, 2);
  general->addWidget(label("lblLoggingLocationDesc", QStringLiteral("Log DAB and Serial to:"), txtLoggingPath), 3, 0);
  general->addWidget(txtLoggingPath, 3, 1);
  general->setColumnStretch(1, 1);

  auto* fraTravel = named(new QGroupBox(QStringLiteral("Travel Information:")), "fraTravelInformation");
  chkTravelFlagActivate =
      named(new QCheckBox(QStringLiteral("Turn on 'Travel flag' when Current Item's Title starts with:")),
            "chkTravelFlagActivate");
  txtTravelFlagActivate = textBox("txtTravelFlagActivate");
  // Three characters, so a whole number of seconds can be 999 at most.
  txtTravelFlagDeactivateTimeout = textBox("txtTravelFlagDeactivateTimeout", 3);
  txtTravelFlagDeactivateTimeout->setFixedWidth(twipsToPixelsX(this, 600));
  lblTravelFlagDeactivateDesc = label("lblTravelFlagDeactivateDesc", QStringLiteral("Turn Flag off :"));
  lblTravelFlagDeactivateSecsDesc =
      label("lblTravelFlagDeactivateSecsDesc", QStringLiteral("seconds after the Current Item Changes."));
  // The labels start greyed like the two boxes they go with, to match a check box that starts
  // unticked.
  lblTravelFlagDeactivateDesc->setEnabled(false);
  lblTravelFlagDeactivateSecsDesc->setEnabled(false);
  auto* timeoutRow = new QHBoxLayout;
  timeoutRow->addWidget(lblTravelFlagDeactivateDesc);
  timeoutRow->addWidget(txtTravelFlagDeactivateTimeout);
  timeoutRow->addWidget(lblTravelFlagDeactivateSecsDesc);
  timeoutRow->addStretch(1);
  auto* travel = new QVBoxLayout(fraTravel);
  travel->addWidget(chkTravelFlagActivate);
  travel->addWidget(txtTravelFlagActivate);
  travel->addLayout(timeoutRow);
  // clicked comes only from the user's action, not from setChecked, so showFields has to call the
  // handler itself after it sets the tick.
  connect(chkTravelFlagActivate, &QCheckBox::clicked, this, [this] { chkTravelFlagActivate_Click(); });

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(fraGeneral);
  layout->addWidget(fraTravel);
  layout->addStretch(1);
  return page;
}

// Creates the source selector, one panel for each kind of source, and the options list below them.
// Which panel shows is decided in comboInformationSource_Click, not here.
QWidget* frmServiceSettings::buildSourcePage() {
  auto* page = new QWidget;
  comboInformationSource = named(new QComboBox, "comboInformationSource");
  // Each entry carries its source code as item data. Selecting and reading go by that code, so the
  // order and wording of the entries can change without altering what is stored.
  comboInformationSource->addItem(QStringLiteral("Olvane(TM) v4.0"), Model::kSourceController);
  comboInformationSource->addItem(QStringLiteral("Generic Text Import"), Model::kSourceGenericFile);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(
      label("lblPlayoutSystem", QStringLiteral("How will this Service get it's information:"), comboInformationSource));
  sourceRow->addWidget(comboInformationSource, 1);

  // The controller's options and the text file's share one place; the source shows one of them.
  picOlvaneInformation = named(new QWidget, "picOlvaneInformation");
  auto* fraOlvane = named(new QGroupBox(QStringLiteral("Olvane(TM) Options:")), "fraOlvaneOptions");
  comboControlPort = named(new QComboBox, "comboControlPort");
  auto* portRow = new QHBoxLayout(fraOlvane);
  portRow->addWidget(label("lblTCPPortNumber", QStringLiteral("&Listen for connections on:"), comboControlPort));
  portRow->addWidget(comboControlPort);
  portRow->addStretch(1);
  auto* olvaneLayout = new QVBoxLayout(picOlvaneInformation);
  // The panel adds no margin of its own; otherwise its group box would sit further in than the
  // other group box on this page.
  olvaneLayout->setContentsMargins(0, 0, 0, 0);
  olvaneLayout->addWidget(fraOlvane);
  olvaneLayout->addStretch(1);

  picGenericTextInformation = named(new QWidget, "picGenericTextInformation");
  auto* fraGeneric = named(new QGroupBox(QStringLiteral("Generic Text Import Options:")), "fraGenericTextImport");
  txtGenericTextFile = textBox("txtGenericTextFile");
  cmdGenericTextFileBrowse = named(new QPushButton(QStringLiteral("Browse")), "cmdGenericTextFileBrowse");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
  // could then press Browse instead of OK.
  cmdGenericTextFileBrowse->setAutoDefault(false);
  txtGenericTextFileInfo = named(new QPlainTextEdit, "txtGenericTextFileInfo");
  txtGenericTextFileInfo->setReadOnly(true);
  txtGenericTextFileInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Each line of the preview stays on one line, however long, and is reached by scrolling
  // sideways.
  txtGenericTextFileInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  {
    // The button-face colour of a box that only shows.
    QPalette pal = txtGenericTextFileInfo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    txtGenericTextFileInfo->setPalette(pal);
  }
  auto* generic = new QGridLayout(fraGeneric);
  generic->addWidget(label("lblGenericTextFileDesc", QStringLiteral("Source File:"), txtGenericTextFile), 0, 0);
  generic->addWidget(txtGenericTextFile, 0, 1);
  generic->addWidget(cmdGenericTextFileBrowse, 0, 2);
  generic->addWidget(label("lblGenericTextFileInfoDesc", QStringLiteral("File Information:"), txtGenericTextFileInfo),
                     1, 0, Qt::AlignTop);
  generic->addWidget(txtGenericTextFileInfo, 1, 1, 1, 2);
  generic->setColumnStretch(1, 1);
  // Spare height goes to the preview, while the file name row keeps its natural height.
  generic->setRowStretch(1, 1);
  auto* genericLayout = new QVBoxLayout(picGenericTextInformation);
  genericLayout->setContentsMargins(0, 0, 0, 0);
  genericLayout->addWidget(fraGeneric);

  // The handler picks a panel by its pointer, so the order in which the two are added here does
  // not matter.
  sourcePanels = named(new QStackedWidget, "sourcePanels");
  sourcePanels->addWidget(picOlvaneInformation);
  sourcePanels->addWidget(picGenericTextInformation);

  auto* fraSourceOptions = named(new QGroupBox(QStringLiteral("Source Options:")), "fraSourceOptions");
  // The list is left empty here; showFields fills it from the model each time a service is
  // displayed.
  ctlSourceOptions = named(new uListSettings(fraSourceOptions), "ctlSourceOptions");
  ctlSourceOptions->setMinimumHeight(twipsToPixelsY(this, 900));
  (new QVBoxLayout(fraSourceOptions))->addWidget(ctlSourceOptions);

  // Connected only after the panels and the preview box exist. Adding the first entry to an empty
  // combo box already changes its current index, so an earlier connection would run the handler
  // before there was a panel to show.
  connect(comboInformationSource, &QComboBox::currentIndexChanged, this, [this] { comboInformationSource_Click(); });
  connect(txtGenericTextFile, &QLineEdit::textChanged, this, [this] { txtGenericTextFile_Change(); });
  connect(cmdGenericTextFileBrowse, &QPushButton::clicked, this, [this] { cmdGenericTextFileBrowse_Click(); });

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(sourceRow);
  layout->addWidget(sourcePanels, 2);
  layout->addWidget(fraSourceOptions, 1);
  return page;
}

// Builds the periodic intervals from a table, one tick and one box per kind of output, and stores
// them in chkPeriodic and txtPeriodic at the model's index for that kind.
QWidget* frmServiceSettings::buildUpdatesPage() {
  auto* page = new QWidget;
  auto* fraPeriodic = named(new QGroupBox(QStringLiteral("Periodic Updates:")), "fraPeriodicUpdates");
  auto* lblPeriodicDesc = label("lblPeriodicDesc", QStringLiteral("Automatically re-send (update) the outputs "
                                                                  "periodically as set out below. The times are in "
                                                                  "seconds."));
  lblPeriodicDesc->setWordWrap(true);
  // Four characters with any decimal point counted: 9999 and 12.5 fit, 100.5 does not. The
  // periodic boxes below have the same limit.
  txtUpdateDisplay = textBox("txtUpdateDisplay", 4);
  auto* periodicFrame = new QVBoxLayout(fraPeriodic);
  periodicFrame->addWidget(lblPeriodicDesc);
  auto* periodic = new QGridLayout;
  periodicFrame->addLayout(periodic);
  periodicFrame->addStretch(1);
  periodic->addWidget(label("lblUpdateDisplayInterval", QStringLiteral("Update KIV &display:"), txtUpdateDisplay), 1,
                      0);
  periodic->addWidget(txtUpdateDisplay, 1, 1);
  // Ties a model index to the object names of its check box and text box and to the caption. The
  // strings are read as Latin-1.
  struct Kind {
    int kind;
    const char* check;
    const char* box;
    const char* caption;
  };
  // The other loops go through the whole of both arrays and dereference each slot, so a kind added
  // to the model needs an entry here too, or its slot has no widget behind it.
  static constexpr Kind kinds[] = {
      {Model::kDAB, "chkDABPeriodic", "txtDABUpdate", "Update &DAB outputs:"},
      {Model::kEncoder, "chkEncoderPeriodic", "txtEncoderUpdate", "Update &Encoders:"},
      {Model::kFileFTP, "chkFileFTPPeriodic", "txtFileFTPUpdate", "Update &File outputs:"},
      {Model::kHTTP, "chkHTTPPeriodic", "txtHTTPUpdate", "Update &HTTP Outputs:"},
      {Model::kSerial, "chkSerialPeriodic", "txtSerialUpdate", "Update &Serial Outputs:"},
  };
  // Row 1 holds the display interval, so the five kinds take rows 2 to 6.
  int row = 2;
  for (const Kind& k : kinds) {
    chkPeriodic[k.kind] = named(new QCheckBox(QString::fromLatin1(k.caption)), k.check);
    txtPeriodic[k.kind] = textBox(k.box, 4);
    periodic->addWidget(chkPeriodic[k.kind], row, 0);
    periodic->addWidget(txtPeriodic[k.kind], row, 1);
    ++row;
    // The index is captured by value, since the click comes long after the loop has ended; each
    // check box thus keeps its own kind.
    connect(chkPeriodic[k.kind], &QCheckBox::clicked, this, [this, kind = k.kind] { chkPeriodic_Click(kind); });
  }
  txtUpdateDisplay->setFixedWidth(twipsToPixelsX(this, 700));
  for (QLineEdit* box : txtPeriodic) box->setFixedWidth(twipsToPixelsX(this, 700));
  periodic->setColumnStretch(2, 1);

  auto* fraMultiple = named(new QGroupBox(QStringLiteral("Multiple Updated Versions:")), "fraMultipleUpdates");
  txtNumberUpdates = textBox("txtNumberUpdates", 3);
  txtNumberUpdates->setFixedWidth(twipsToPixelsX(this, 700));
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(
      label("lblNumberUpdatesDesc", QStringLiteral("Number of updates stored on servers:"), txtNumberUpdates));
  numberRow->addWidget(txtNumberUpdates);
  numberRow->addStretch(1);
  auto* why = label("lblNumberUpdatesDesc",
                    QStringLiteral("Storing progressive updates on the servers counteracts the transmission delays "
                                   "of webcasting: with a chronological series of updates, listeners can see the "
                                   "information that matches how long the audio takes to reach them. This is usually "
                                   "only useful when the streaming-server output makes the browsers load the "
                                   "updated pages."));
  why->setWordWrap(true);
  auto* multiple = new QVBoxLayout(fraMultiple);
  multiple->addLayout(numberRow);
  multiple->addWidget(why);
  multiple->addStretch(1);

  auto* fraOptions = named(new QGroupBox(QStringLiteral("Miscellaneous Options:")), "fraUpdateOptions");
  chkProcessShowUpdates =
      named(new QCheckBox(QStringLiteral("Update the Outputs if the Show Title Changes")), "chkProcessShowUpdates");
  chkProcessPresenterUpdates = named(new QCheckBox(QStringLiteral("Update the Outputs if the Show Presenter Changes")),
                                     "chkProcessPresenterUpdates");
  chkUpdateOnTimingChange = named(
      new QCheckBox(QStringLiteral("Update the Outputs if the Start Time information changes by more than 1 second")),
      "chkUpdateOnTimingChange");
  auto* options = new QVBoxLayout(fraOptions);
  options->addWidget(chkProcessShowUpdates);
  options->addWidget(chkProcessPresenterUpdates);
  options->addWidget(chkUpdateOnTimingChange);

  auto* layout = new QGridLayout(page);
  layout->addWidget(fraPeriodic, 0, 0);
  layout->addWidget(fraMultiple, 0, 1);
  layout->addWidget(fraOptions, 1, 0, 1, 2);
  // The columns share the width 5 to 4 where their contents allow it: 900 pixels would give 500 to
  // the periodic group and 400 to the multiple versions.
  layout->setColumnStretch(0, 5);
  layout->setColumnStretch(1, 4);
  layout->setRowStretch(0, 1);
  return page;
}

// Both radio buttons end up as children of the same group box, which makes them exclude each
// other. That is why fields() needs to read only optPostPage.
QWidget* frmServiceSettings::buildSocialPage() {
  auto* page = new QWidget;
  auto* fraFacebook = named(new QGroupBox(QStringLiteral("Facebook Options:")), "fraFacebook");
  optPostToWall = named(new QRadioButton(QStringLiteral("Post to the Wall")), "optPostToWall");
  optPostPage = named(new QRadioButton(QStringLiteral("Post to Page ID:")), "optPostPage");
  txtFacebookPageID = textBox("txtFacebookPageID", 254);
  auto* facebook = new QGridLayout(fraFacebook);
  facebook->addWidget(optPostToWall, 0, 0);
  facebook->addWidget(optPostPage, 1, 0);
  facebook->addWidget(txtFacebookPageID, 1, 1);
  facebook->setColumnStretch(1, 1);
  connect(optPostToWall, &QRadioButton::clicked, this, [this] { optFacebook_Click(); });
  connect(optPostPage, &QRadioButton::clicked, this, [this] { optFacebook_Click(); });

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(fraFacebook);
  layout->addStretch(1);
  return page;
}

// Puts the dialog in its starting state: first the character set of the controls, then the opening
// tab, the controller as source and a fresh list of ports.
void frmServiceSettings::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  tbsOptions->setCurrentIndex(Model::kGeneralPage);
  selectSource(Model::kSourceController);
  // Emptied before it is filled, so that loading again would not list the ports twice.
  comboControlPort->clear();
  for (int port = Model::kFirstPort; port <= Model::kLastPort; ++port)
    comboControlPort->addItem(QStringLiteral("Port ") + QString::number(port), port);
  comboControlPort->setCurrentIndex(0);
}

// Remembers the number, which is where cmdOK_Click writes, and shows that service's stored
// settings. For 0 nothing is read and the controls keep what they have, apart from the port, which
// goes back to the first entry.
void frmServiceSettings::DisplayServiceNumber(qint16 serviceNumber) {
  serviceNumber_ = serviceNumber;
  comboControlPort->setCurrentIndex(0);
  if (serviceNumber == 0) return;
  showFields(Model::read(serviceNumber));
}

// Spreads a model over the controls. Where a tick or option governs other controls, its handler is
// called straight after the state is set, because setChecked does not emit clicked.
void frmServiceSettings::showFields(const ServiceSettingsModel& m) {
  txtServiceName->setText(m.serviceName);
  txtNoPictureFilename->setText(m.noPictureFileName);
  txtLoggingPath->setText(m.loggingPath);

  txtTravelFlagActivate->setText(m.travelFlagActivate);
  chkTravelFlagActivate->setChecked(m.travelFlag);
  chkTravelFlagActivate_Click();
  txtTravelFlagDeactivateTimeout->setText(m.travelFlagDeactivateTimeout);

  // Emptied first, so that showing a second service does not add the section again.
  ctlSourceOptions->clear();
  // When the model does not list source options the list stays empty, and fields() recognises this
  // by the missing item. The flag therefore survives the trip through the dialog.
  if (m.sourceOptionsListed) {
    QTreeWidgetItem* section =
        ctlSourceOptions->AddSection(QStringLiteral("PROCESSING"), QStringLiteral("Processing Options:"));
    ctlSourceOptions->AddCheckItem(section, kStripTaggedStrings,
                                   QStringLiteral("Remove any text between '<' and '>' from the Title and Artist "
                                                  "fields"),
                                   m.stripTaggedStrings);
  }

  txtUpdateDisplay->setText(m.updateDisplay);
  chkUpdateOnTimingChange->setChecked(m.updateOnTimingChange);
  chkProcessPresenterUpdates->setChecked(m.processPresenterUpdates);
  chkProcessShowUpdates->setChecked(m.processShowUpdates);

  txtFacebookPageID->setText(m.facebookPageID);
  (m.postToPage ? optPostPage : optPostToWall)->setChecked(true);
  // Brings the page ID box in line with the option just set.
  optFacebook_Click();

  selectSource(m.infoSource);
  // A text that differs from the current one emits textChanged, which fills the preview. For the
  // other source the box is left as it was.
  if (m.infoSource == Model::kSourceGenericFile) txtGenericTextFile->setText(m.genericTextFile);
  // Turns a port number into a list row: port 3 gives row 2, and 0 gives -1, raised to row 0. This
  // relies on the list starting at port 1. A port past the end selects nothing, and fields() then
  // returns kFirstPort.
  comboControlPort->setCurrentIndex(GeneralTools::MaxLong(0, m.controlPort - 1));

  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind) {
    chkPeriodic[kind]->setChecked(m.periodic[kind].ticked);
    ControlTools::SetControlEnabled(txtPeriodic[kind], m.periodic[kind].ticked);
    // An unticked kind shows an empty box even if the model holds a text for it. A stored 30
    // without its tick appears blank, and OK then passes on the blank.
    txtPeriodic[kind]->setText(m.periodic[kind].ticked ? m.periodic[kind].text : QString());
  }
  txtNumberUpdates->setText(m.numberUpdates);
}

// Collects the controls into a new model, with the texts exactly as typed. Nothing is judged here;
// cmdOK_Click has the model check itself before it is written.
ServiceSettingsModel frmServiceSettings::fields() const {
  ServiceSettingsModel m;
  m.serviceName = txtServiceName->text();
  m.noPictureFileName = txtNoPictureFilename->text();
  m.loggingPath = txtLoggingPath->text();
  m.travelFlag = chkTravelFlagActivate->isChecked();
  m.travelFlagActivate = txtTravelFlagActivate->text();
  m.travelFlagDeactivateTimeout = txtTravelFlagDeactivateTimeout->text();
  // With no entry selected currentData() is invalid and would convert to 0, so the controller is
  // named as the fallback. The port below is handled the same way.
  m.infoSource = comboInformationSource->currentIndex() < 0 ? Model::kSourceController
                                                            : comboInformationSource->currentData().toInt();
  m.genericTextFile = txtGenericTextFile->text();
  m.controlPort = comboControlPort->currentIndex() < 0 ? Model::kFirstPort : comboControlPort->currentData().toInt();
  // Whether the options were listed is read from the presence of the item, the counterpart of the
  // test in showFields.
  m.sourceOptionsListed = ctlSourceOptions->item(kStripTaggedStrings) != nullptr;
  m.stripTaggedStrings = ctlSourceOptions->ItemValue(kStripTaggedStrings);
  m.updateDisplay = txtUpdateDisplay->text();
  for (int kind = 0; kind < Model::kPeriodicKinds; ++kind)
    m.periodic[kind] = {chkPeriodic[kind]->isChecked(), txtPeriodic[kind]->text()};
  m.numberUpdates = txtNumberUpdates->text();
  m.processShowUpdates = chkProcessShowUpdates->isChecked();
  m.processPresenterUpdates = chkProcessPresenterUpdates->isChecked();
  m.updateOnTimingChange = chkUpdateOnTimingChange->isChecked();
  m.postToPage = optPostPage->isChecked();
  // Read even when posting to the wall is chosen and the box is greyed, so an ID that was entered
  // is not dropped.
  m.facebookPageID = txtFacebookPageID->text();
  return m;
}

// Selects the entry that carries this code and makes sure the matching panel shows.
// setCurrentIndex emits nothing when the index stays the same, so that case calls the handler
// directly. Form_Load in the constructor is an example: the first entry is already current from
// when it was added.
void frmServiceSettings::selectSource(qint32 code) {
  const int index = ControlTools::FindItemData(comboInformationSource, code);
  // A code that no entry carries leaves the selection and the panel as they are.
  if (index < 0) return;
  if (comboInformationSource->currentIndex() == index)
    comboInformationSource_Click();  // the panel follows even when the entry stays
  else
    comboInformationSource->setCurrentIndex(index);
}

// Shows the text file panel for that source and the controller's panel for any other code. It runs
// from the combo box's signal and, when the entry does not change, from selectSource.
void frmServiceSettings::comboInformationSource_Click() {
  const bool file = comboInformationSource->currentData().toInt() == Model::kSourceGenericFile;
  QWidget* shown = file ? picGenericTextInformation : picOlvaneInformation;
  sourcePanels->setCurrentWidget(shown);
  shown->raise();
}

// Runs for each change of the path, typed or set from code, so previewOf also gets half-typed
// paths. The box is cleared first so that a path without a description does not keep the previous
// file's preview.
void frmServiceSettings::txtGenericTextFile_Change() {
  txtGenericTextFileInfo->clear();
  const QString description = Model::previewOf(txtGenericTextFile->text());
  if (description.isEmpty()) return;
  // The box breaks lines at LF; the description's lines end with CR LF.
  QString shown = description;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txtGenericTextFileInfo->setPlainText(shown);
}

// Opens the file chooser at the name and folder now in the box. The chosen path goes in through
// setText, whose signal refreshes the preview; an empty answer changes nothing.
void frmServiceSettings::cmdGenericTextFileBrowse_Click() {
  FileRequest request;
  request.title = QStringLiteral("Choose your now-playing text file...");
  request.filter = QStringLiteral("Now-playing text file (*.ASC);;All files (*.*)");
  request.defaultSuffix = QStringLiteral("WSX");
  request.fileName = txtGenericTextFile->text();
  request.folder = FileSystemTools::FolderOf(request.fileName, 0);
  request.owner = this;
  const QString chosen = UserInterface::current().chooseFile(request);
  if (!chosen.isEmpty()) txtGenericTextFile->setText(chosen);
}

// Makes the two boxes and their labels follow the tick. It reads the check box instead of taking a
// state, so the user's click and showFields can both use it.
void frmServiceSettings::chkTravelFlagActivate_Click() {
  const bool on = chkTravelFlagActivate->isChecked();
  ControlTools::SetControlEnabled(txtTravelFlagActivate, on);
  ControlTools::SetControlEnabled(txtTravelFlagDeactivateTimeout, on);
  lblTravelFlagDeactivateDesc->setEnabled(on);
  lblTravelFlagDeactivateSecsDesc->setEnabled(on);
}

// Enables the interval box of one kind according to its tick. An index outside the arrays is
// ignored.
void frmServiceSettings::chkPeriodic_Click(int kind) {
  if (kind < 0 || kind >= Model::kPeriodicKinds) return;
  ControlTools::SetControlEnabled(txtPeriodic[kind], chkPeriodic[kind]->isChecked());
}

// The page ID can be edited only while posting to a page is chosen. Both radio buttons lead here,
// so the box follows whichever was clicked.
void frmServiceSettings::optFacebook_Click() {
  ControlTools::SetControlEnabled(txtFacebookPageID, optPostPage->isChecked());
}

// Gathers, checks, writes and then hides, in that order; a failure at the check or the write
// returns early with the dialog still open and the entries untouched.
void frmServiceSettings::cmdOK_Click() {
  const ServiceSettingsModel m = fields();
  // Stays -1 unless check() sets a page, and in that case the current tab is kept. Otherwise the
  // tab it gave is brought to the front.
  int page = -1;
  if (!m.check(this, page)) {
    if (page >= 0) tbsOptions->setCurrentIndex(page);
    return;
  }
  // Nothing written: the dialog stays open so that the user can try again or cancel.
  if (!WriteOrReportProblem(
          QStringLiteral("storing the settings of Service %1: the registry could not be written").arg(serviceNumber_),
          [&] { return m.write(serviceNumber_); }))
    return;
  // Reached only after the write succeeded, so the host is not told of a change that was never
  // stored. There may be no host, hence the test.
  if (ServiceWindowHost* host = serviceWindowHost()) host->setServicePropertiesChanged(true);
  hide();
}

// Nothing needs undoing, since the controls reach the registry only through OK. The host is told
// that nothing changed and the dialog is hidden, not deleted.
void frmServiceSettings::cmdCancel_Click() {
  if (ServiceWindowHost* host = serviceWindowHost()) host->setServicePropertiesChanged(false);
  hide();
}

// QDialog calls this when Escape is pressed. Sent through Cancel, it gives the host the same
// answer as the button; the inherited version would only hide the dialog.
void frmServiceSettings::reject() { cmdCancel_Click(); }

// The inherited handler calls reject(), which here would give Cancel's answer. The base class is
// therefore deliberately not called.
void frmServiceSettings::closeEvent(QCloseEvent* event) {
  // The close box only hides the dialog and gives no answer (not Cancel's); the opener deletes it.
  event->accept();
}

// Registers the function that opens this dialog, so it has to run before settings are first asked
// for. Each request creates a new dialog and fills it before showing it. show() returns at once,
// so the caller gets a dialog that is still open, and the outcome reaches the host later through
// OK or Cancel.
void installServiceSettingsDialog() {
  setSettingsDialogOpener([](qint16 serviceNumber, QWidget* owner) -> QWidget* {
    auto* dialog = new frmServiceSettings(owner);
    dialog->DisplayServiceNumber(serviceNumber);
    dialog->show();
    return dialog;
  });
}

}  // namespace kestrune
