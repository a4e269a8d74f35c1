/*
 * Builds the dialog's widgets in code and moves the settings round one loop: a handler calls
 * collect() to bring the boxes into model_, lets the model react, then calls refresh() to write
 * the model back. Collecting comes first because refresh() overwrites the boxes, so typing not yet
 * collected would be lost. While refresh() runs, refreshing_ keeps the signals it raises itself
 * from starting the loop again. EditOutput ties it together: it sets clsOutput, calls Form_Load,
 * runs the dialog modally and returns whatever clsOutput then holds.
 */
#include "outputs/ipserial/ui/frmIPSerialOutputProperties.h"

#include "outputs/shared/ui/OutputIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>

#include "common/GeneralProcedures.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "outputs/shared/ui/BroadcastPictures.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/HeadingBand.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"
#include "widgets/frmListStrings.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and does not
// work inside one.
static void initIPSerialResources() { Q_INIT_RESOURCE(IPSerialOutput); }

namespace kestrune {

namespace {
// The resources are registered before the path is used; without them the ":/" path would yield an
// icon with no picture.
QIcon standardIcon() {
  initIPSerialResources();
  return QIcon(QStringLiteral(":/kestrune/broadcast/icons/ipserial.svg"));
}

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// its member in one expression.
template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
}  // namespace

// Leaves a dialog that shows the default model. clsOutput is still empty here, so its settings and
// the port list arrive only with Form_Load.
frmIPSerialOutputProperties::frmIPSerialOutputProperties(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmIPSerialOutputProperties"));
  setWindowTitle(model_.caption);

  // Heading.
  const HeadingBand heading = makeHeadingBand(this, model_.heading);
  picOutputType = heading.band;
  imgOutputType = heading.image;
  lblOutputType = heading.text;

  // Connection page.
  tbsOptions = named(new QTabWidget(this), "tbsOptions");
  auto* serverPage = new QWidget;
  tbsOptions->addTab(serverPage, tr("Server Options"));
  fraSerialDetails = named(new QGroupBox(tr("Serial Details:"), serverPage), "fraSerialDetails");
  // Widgets created without a parent, like this one, get theirs when a layout installed on the
  // group box or page takes them in; one left out of the layouts would stay parentless.
  lblCommPortDesc = named(new QLabel(tr("Com &Port:")), "lblCommPortDesc");
  comboCOMMControl = named(new QComboBox, "comboCOMMControl");
  // The buddy makes the label's mnemonic work: Alt+P moves the focus to the combo box.
  lblCommPortDesc->setBuddy(comboCOMMControl);
  lblSettingsDesc = named(new QLabel(model_.settingsLabel), "lblSettingsDesc");
  txtSettings = named(new QLineEdit, "txtSettings");
  lblSettingsDesc->setBuddy(txtSettings);
  lblHandshakingDesc = named(new QLabel(tr("&Handshaking:")), "lblHandshakingDesc");
  comboHandshaking = named(new QComboBox, "comboHandshaking");
  lblHandshakingDesc->setBuddy(comboHandshaking);
  chkCloseAfterSend = named(new QCheckBox(tr("Close after send")), "chkCloseAfterSend");
  chkUseSlowSend = named(new QCheckBox(tr("Restrict the data rate (useful for bandwidth sharing)")), "chkUseSlowSend");
  chkMaxLength = named(new QCheckBox(tr("Maximum number of Characters to send:")), "chkMaxLength");
  txtMaxLength = named(new QLineEdit, "txtMaxLength");
  // Five characters make 99999 the largest number that fits. The pattern also accepts no digits,
  // so collect() can pass an empty text to the model.
  txtMaxLength->setMaxLength(5);
  // Keys are filtered as they are typed; the validator also keeps pasted letters out.
  txtMaxLength->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), this));
  // A twip is 1/1440 inch, so 900 of them are 0.625 inch, or 60 pixels at 96 dpi.
  txtMaxLength->setMaximumWidth(twipsToPixelsX(this, 900));
  {
    auto* grid = new QGridLayout(fraSerialDetails);
    grid->addWidget(lblCommPortDesc, 0, 0);
    grid->addWidget(comboCOMMControl, 0, 1);
    grid->addWidget(lblSettingsDesc, 1, 0);
    grid->addWidget(txtSettings, 1, 1);
    grid->addWidget(lblHandshakingDesc, 2, 0);
    grid->addWidget(comboHandshaking, 2, 1);
    grid->addWidget(chkCloseAfterSend, 3, 0, 1, 3);
    grid->addWidget(chkUseSlowSend, 4, 0, 1, 3);
    auto* length = new QHBoxLayout;
    length->addWidget(chkMaxLength);
    length->addWidget(txtMaxLength);
    length->addStretch(1);
    grid->addLayout(length, 5, 0, 1, 3);
    // The third column holds no box of its own and takes the spare width, so the boxes in column 1
    // do not stretch with the window; the check boxes span all three columns.
    grid->setColumnStretch(2, 1);
    comboCOMMControl->setMinimumWidth(twipsToPixelsX(this, 2200));
    txtSettings->setMinimumWidth(twipsToPixelsX(this, 2200));
    auto* page = new QVBoxLayout(serverPage);
    page->addWidget(fraSerialDetails);
    page->addStretch(1);
  }

  // Text pages.
  tbsText = named(new QTabWidget(this), "tbsText");
  auto* textPage = new QWidget;
  tbsText->addTab(textPage, tr("Serial Text"));
  fraSimpleText =
      named(new QGroupBox(tr("Format to use when creating the Text that will be sent:"), textPage), "fraSimpleText");
  txtSimpleText = named(new QPlainTextEdit, "txtSimpleText");
  txtSimpleText->setToolTip(
      tr("This is the format to use to automatically create the Simple Text information. Use the Format Creator to "
         "edit it."));
  txtSimpleText->setMinimumHeight(twipsToPixelsY(this, 900));
  cmdUseFormatCreator = named(new QToolButton, "cmdUseFormatCreator");
  cmdUseFormatCreator->setIcon(broadcastpictures::FormatCreator());
  cmdUseFormatCreator->setIconSize(QSize(32, 32));
  cmdUseFormatCreator->setToolTip(tr("Format Creator"));
  {
    auto* grid = new QGridLayout(fraSimpleText);
    grid->addWidget(txtSimpleText, 0, 0, 2, 1);
    grid->addWidget(cmdUseFormatCreator, 0, 1, Qt::AlignTop);
  }
  fraAlternateStrings = named(new QGroupBox(tr("Alternate Strings to send:"), textPage), "fraAlternateStrings");
  listAlternateStrings = named(new QListWidget, "listAlternateStrings");
  listAlternateStrings->setMinimumHeight(twipsToPixelsY(this, 900));
  cmdEditAlternateStrings = named(new QToolButton, "cmdEditAlternateStrings");
  cmdEditAlternateStrings->setIcon(broadcastpictures::EditList());
  cmdEditAlternateStrings->setIconSize(QSize(32, 32));
  cmdEditAlternateStrings->setToolTip(tr("Edit the Alternate Strings"));
  chkAltStringsWhenNoScriptCommand =
      named(new QCheckBox(tr("Only use these when the Script Command (top) ends up empty.")),
            "chkAltStringsWhenNoScriptCommand");
  {
    auto* grid = new QGridLayout(fraAlternateStrings);
    grid->addWidget(listAlternateStrings, 0, 0, 2, 1);
    grid->addWidget(cmdEditAlternateStrings, 0, 1, Qt::AlignTop);
    grid->addWidget(chkAltStringsWhenNoScriptCommand, 2, 0, 1, 2);
    auto* page = new QVBoxLayout(textPage);
    page->addWidget(fraSimpleText, 1);
    page->addWidget(fraAlternateStrings, 1);
  }
  auto* otherPage = new QWidget;
  tbsText->addTab(otherPage, tr("Other Strings"));
  fraAppendChars = named(new QGroupBox(tr("Characters to Append to script string:"), otherPage), "fraAppendChars");
  txtAppendChars = named(new QLineEdit, "txtAppendChars");
  (new QVBoxLayout(fraAppendChars))->addWidget(txtAppendChars);
  fraTravelInformation = named(new QGroupBox(tr("Travel Information:"), otherPage), "fraTravelInformation");
  lblTravelFlagActivateDesc = named(new QLabel(tr("TA On:")), "lblTravelFlagActivateDesc");
  txtTravelFlagActivate = named(new QLineEdit, "txtTravelFlagActivate");
  lblTravelFlagDeactivate = named(new QLabel(tr("TA Off:")), "lblTravelFlagDeactivate");
  txtTravelFlagDeactivate = named(new QLineEdit, "txtTravelFlagDeactivate");
  {
    auto* grid = new QGridLayout(fraTravelInformation);
    grid->addWidget(lblTravelFlagActivateDesc, 0, 0);
    grid->addWidget(txtTravelFlagActivate, 0, 1);
    grid->addWidget(lblTravelFlagDeactivate, 1, 0);
    grid->addWidget(txtTravelFlagDeactivate, 1, 1);
    auto* page = new QVBoxLayout(otherPage);
    page->addWidget(fraAppendChars);
    page->addWidget(fraTravelInformation);
    page->addStretch(1);
  }

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;

  auto* main = new QVBoxLayout(this);
  const int margin = twipsToPixelsX(this, 120);
  main->setContentsMargins(margin, margin, margin, margin);
  main->addWidget(picOutputType);
  main->addWidget(tbsOptions);
  main->addWidget(tbsText, 1);
  main->addLayout(buttons.row);
  resize(twipsToPixelsX(this, 7800), twipsToPixelsY(this, 8400));

  connect(cmdOK, &QPushButton::clicked, this, &frmIPSerialOutputProperties::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmIPSerialOutputProperties::cmdCancel_Click);
  connect(cmdUseFormatCreator, &QToolButton::clicked, this, &frmIPSerialOutputProperties::cmdUseFormatCreator_Click);
  connect(cmdEditAlternateStrings, &QToolButton::clicked, this,
          &frmIPSerialOutputProperties::cmdEditAlternateStrings_Click);
  // This signal also fires when code changes the list: in refresh(), clear() reports index -1 and
  // the first addItem() selects 0. The guard keeps those from reaching the model as the user's
  // choice and from calling refresh() within itself.
  connect(comboCOMMControl, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (refreshing_) return;
    collect();
    model_.connectionClicked(index);
    refresh();
  });
  // No guard is needed here: clicked comes from the user's action, not from the setChecked() in
  // refresh().
  connect(chkMaxLength, &QCheckBox::clicked, this, [this](bool ticked) {
    collect();
    model_.maxLengthClicked(ticked);
    refresh();
  });
  for (QLineEdit* box : {txtSettings, txtMaxLength, txtAppendChars}) ControlTools::SelectAllOnFocus(box);
  ControlTools::FilterTypedKeys(txtSettings, &IPSerialPropertiesModel::settingsKeyAllowed);
  ControlTools::FilterTypedKeys(txtMaxLength, 1);
  txtSettings->installEventFilter(this);
  // A plain text edit gets its mouse events on the viewport, so a filter on the edit itself would
  // miss the double click.
  txtSimpleText->viewport()->installEventFilter(this);

  refresh();
}

// Needs clsOutput set beforehand; when it is empty, the load is skipped and the boxes show the
// model as it stands with the port list filled in.
void frmIPSerialOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  model_.fillConnections(GetCOMPorts());
  if (clsOutput) model_.load(*clsOutput);
  refresh();
  tbsOptions->setCurrentIndex(0);
}

// The port choice and the alternate strings are not read here: the first reaches the model as the
// index given to connectionClicked, the second through cmdEditAlternateStrings_Click. During
// refresh() the boxes are a mix of old and new values, so nothing is taken from them.
void frmIPSerialOutputProperties::collect() {
  if (refreshing_) return;
  model_.settingsText = txtSettings->text();
  model_.handshaking = comboHandshaking->currentIndex();
  model_.closeAfterSend = chkCloseAfterSend->isChecked();
  model_.useSlowSend = chkUseSlowSend->isChecked();
  model_.maxLengthTicked = chkMaxLength->isChecked();
  model_.maxLengthText = txtMaxLength->text();
  model_.simpleText = txtSimpleText->toPlainText();
  model_.appendChars = txtAppendChars->text();
  model_.travelOn = txtTravelFlagActivate->text();
  model_.travelOff = txtTravelFlagDeactivate->text();
  model_.alternateStringsWhenEmpty = chkAltStringsWhenNoScriptCommand->isChecked();
}

void frmIPSerialOutputProperties::refresh() {
  refreshing_ = true;
  setWindowTitle(model_.caption);
  lblOutputType->setText(model_.heading);
  // A null icon from the model's icon file falls back to the built-in one.
  const QIcon custom = outputIconFromFile(model_.iconFile);
  const QIcon icon = custom.isNull() ? standardIcon() : custom;
  imgOutputType->setPixmap(icon.pixmap(48, 48));

  // The entry count decides whether the list is rebuilt: 4 items against 6 connections refills it,
  // while equal counts leave the items as they are, even if their texts differ.
  if (comboCOMMControl->count() != int(model_.connections.size())) {
    comboCOMMControl->clear();
    for (const auto& e : model_.connections) comboCOMMControl->addItem(e.text, e.data);
  }
  comboCOMMControl->setCurrentIndex(model_.connection);
  // Filled once, on the first refresh(). What travels between this box and the model is the index,
  // so the order of the entries matters.
  if (comboHandshaking->count() == 0)
    for (const auto& e : IPSerialPropertiesModel::handshakingEntries()) comboHandshaking->addItem(e.text, e.data);
  comboHandshaking->setCurrentIndex(model_.handshaking);
  lblSettingsDesc->setText(model_.settingsLabel);
  // Setting a text moves the cursor and drops the undo history even if the text is the same, hence
  // the comparison here and for the other text boxes.
  if (txtSettings->text() != model_.settingsText) txtSettings->setText(model_.settingsText);
  lblHandshakingDesc->setEnabled(model_.handshakingEnabled);
  SetComboEnabled(comboHandshaking, model_.handshakingEnabled);
  chkCloseAfterSend->setEnabled(model_.closeAfterSendEnabled);
  chkCloseAfterSend->setChecked(model_.closeAfterSend);
  chkUseSlowSend->setEnabled(model_.useSlowSendEnabled);
  chkUseSlowSend->setChecked(model_.useSlowSend);
  chkMaxLength->setChecked(model_.maxLengthTicked);
  ControlTools::SetControlEnabled(txtMaxLength, model_.maxLengthEnabled);
  if (txtMaxLength->text() != model_.maxLengthText) txtMaxLength->setText(model_.maxLengthText);
  if (txtSimpleText->toPlainText() != model_.simpleText) txtSimpleText->setPlainText(model_.simpleText);
  if (txtAppendChars->text() != model_.appendChars) txtAppendChars->setText(model_.appendChars);
  if (txtTravelFlagActivate->text() != model_.travelOn) txtTravelFlagActivate->setText(model_.travelOn);
  if (txtTravelFlagDeactivate->text() != model_.travelOff) txtTravelFlagDeactivate->setText(model_.travelOff);
  listAlternateStrings->clear();
  listAlternateStrings->addItems(model_.alternateStrings);
  chkAltStringsWhenNoScriptCommand->setChecked(model_.alternateStringsWhenEmpty);
  refreshing_ = false;
}

bool frmIPSerialOutputProperties::eventFilter(QObject* watched, QEvent* e) {
  // Returning true consumes the double click, so the text edit does not also select a word.
  if (watched == txtSimpleText->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    cmdUseFormatCreator_Click();
    return true;
  }
  // The model reacts once the user leaves the box, not at each key. The event then goes on to the
  // base class and the line edit, which needs it to end its own editing state. It also arrives
  // when another window becomes active.
  if (watched == txtSettings && e->type() == QEvent::FocusOut) {
    collect();
    model_.settingsFocusLost();
    refresh();
  }
  return QDialog::eventFilter(watched, e);
}

// Starts from the text in the box, including edits not yet collected, and takes over FormatText()
// however the creator was closed, since the result of execModal is not looked at.
void frmIPSerialOutputProperties::cmdUseFormatCreator_Click() {
  frmFormatCreator creator(this);
  creator.setFormatText(txtSimpleText->toPlainText());
  creator.setWindowModality(Qt::ApplicationModal);
  execModal(creator);
  collect();
  // Must follow collect(), which puts the box's old text into simpleText; the other way round the
  // new format would be overwritten.
  model_.simpleText = creator.FormatText();
  refresh();
}

// Works on a copy of the list, so a cancelled edit leaves the model's strings alone.
void frmIPSerialOutputProperties::cmdEditAlternateStrings_Click() {
  collect();
  QStringList entries = model_.alternateStrings;
  if (frmListStrings::editList(this, entries)) model_.alternateStrings = entries;
  refresh();
}

void frmIPSerialOutputProperties::cmdOK_Click() {
  collect();
  // A refusal keeps the dialog open with the entries intact, so the user can correct them. The
  // model receives a null pointer when there is no output to edit.
  if (const auto refusal = model_.ok(clsOutput.get())) {
    messageBox(refusal->text, refusal->style, ProgramIdentity::current().title, this);
    return;
  }
  hide();
}

void frmIPSerialOutputProperties::cmdCancel_Click() {
  // Drops only this dialog's reference; the opener's own pointer keeps the output alive.
  clsOutput.reset();
  hide();
}

// Without this override Escape would close the dialog with clsOutput still set, and EditOutput
// would return it as after OK.
void frmIPSerialOutputProperties::reject() { cmdCancel_Click(); }

iKIVOutputPtr frmIPSerialOutputProperties::EditOutput(const iKIVOutputPtr& output, QWidget* owner) {
  frmIPSerialOutputProperties dialog(owner);
  // Yields an empty pointer for null or another kind of output, and EditOutput then returns none
  // even after OK. Otherwise it shares ownership with the caller, so OK changes the caller's own
  // object.
  dialog.clsOutput = std::dynamic_pointer_cast<cIPSerialOutput>(output);
  dialog.Form_Load();
  dialog.setWindowModality(Qt::ApplicationModal);
  execModal(dialog);
  return dialog.clsOutput;
}

}  // namespace kestrune
