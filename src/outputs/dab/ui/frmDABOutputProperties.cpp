/*
 * Lets the user edit one DAB output in a modal dialog whose controls are all built in code. The
 * settings travel as a DABOutputFields value: showFields puts one into the controls and fields()
 * reads one back, with numbers kept as typed text until OK. EditOutput is the way in: it hands the
 * output to DisplayOutput, runs the dialog and returns what is left in result_. OK replaces
 * result_ with an output made from checked fields, while cancelling empties it, so result_ alone
 * carries the outcome.
 */
#include "outputs/dab/ui/frmDABOutputProperties.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "outputs/dab/cDABOutput.h"
#include "outputs/shared/ui/BroadcastPictures.h"
#include "platform/UserInterface.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ControlTools.h"
#include "widgets/HeadingBand.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"
#include "widgets/frmListStrings.h"

namespace kestrune {

namespace {

// A maxLength of 0 leaves Qt's own limit in place; a positive one caps what can be typed or
// pasted.
QLineEdit* textBox(QWidget* parent, int maxLength = 0) {
  auto* box = new QLineEdit(parent);
  if (maxLength > 0) box->setMaxLength(maxLength);
  return box;
}

// The buddy makes the label's "&" letter move the focus to that box, so the box has to exist
// before its label is made. The letters should stay distinct among labels shown together.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// The box's text with its line breaks as CR LF, the form templates are kept in.
QString templateText(const QPlainTextEdit* box) {
  // Existing CR LF pairs are reduced to LF first, so that the second replacement cannot double the
  // CR: "A\r\nB" would otherwise become "A\r\r\nB". Both "A\nB" and "A\r\nB" end as "A\r\nB".
  QString text = box->toPlainText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

}  // namespace

// The order matters: the pages are built first, because the focus handling, the connections and
// the final showFields all use control pointers that are set while building. Every control has a
// parent inside the dialog, so Qt deletes them with it and the destructor has nothing to do.
frmDABOutputProperties::frmDABOutputProperties(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmDABOutputProperties"));
  setWindowTitle(QStringLiteral("DAB Output Properties"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);

  const HeadingBand heading = makeHeadingBand(this, QStringLiteral("Update a DAB Transmitter"));
  picOutputType = heading.band;
  imgOutputType = heading.image;
  imgOutputType->setPixmap(broadcastpictures::Transmitter(48));
  lblOutputType = heading.text;
  layout->addWidget(picOutputType);

  // The text page.
  tbsText = new QTabWidget(this);
  auto* textPage = new QWidget(tbsText);
  auto* textLayout = new QVBoxLayout(textPage);
  fraSimpleText = new QGroupBox(QStringLiteral("Format to use when creating the Text that will be sent:"), textPage);
  auto* simpleLayout = new QHBoxLayout(fraSimpleText);
  txtSimpleText = new QPlainTextEdit(fraSimpleText);
  txtSimpleText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtSimpleText->setToolTip(QStringLiteral(
      "This is the format to use to automatically create the Simple Text information. Use the Format Creator to edit "
      "it."));
  // Tab moves to the next control instead of putting a tab character into the template.
  txtSimpleText->setTabChangesFocus(true);
  // A text edit receives its mouse events on its viewport, so the filter that catches the double
  // click has to sit there and not on the box itself.
  txtSimpleText->viewport()->installEventFilter(this);
  cmdUseFormatCreator = new QToolButton(fraSimpleText);
  cmdUseFormatCreator->setIcon(broadcastpictures::FormatCreator());
  cmdUseFormatCreator->setIconSize(QSize(32, 32));
  cmdUseFormatCreator->setToolTip(QStringLiteral("Format Creator"));
  simpleLayout->addWidget(txtSimpleText, 1);
  simpleLayout->addWidget(cmdUseFormatCreator, 0, Qt::AlignTop);
  textLayout->addWidget(fraSimpleText, 3);

  fraAlternateStrings = new QGroupBox(QStringLiteral("Alternate Strings to send:"), textPage);
  auto* alternateLayout = new QGridLayout(fraAlternateStrings);
  // The list only displays the entries; they are changed through the edit button, which replaces
  // the whole list.
  listAlternateStrings = new QListWidget(fraAlternateStrings);
  cmdEditAlternateStrings = new QToolButton(fraAlternateStrings);
  cmdEditAlternateStrings->setIcon(broadcastpictures::EditList());
  cmdEditAlternateStrings->setIconSize(QSize(32, 32));
  cmdEditAlternateStrings->setToolTip(QStringLiteral("Edit the Alternate Strings"));
  chkAltStringsWhenNoScriptCommand =
      new QCheckBox(QStringLiteral("Only use these when the Script Command (top) ends up empty."), fraAlternateStrings);
  alternateLayout->addWidget(listAlternateStrings, 0, 0);
  alternateLayout->addWidget(cmdEditAlternateStrings, 0, 1, Qt::AlignTop);
  alternateLayout->addWidget(chkAltStringsWhenNoScriptCommand, 1, 0, 1, 2);
  textLayout->addWidget(fraAlternateStrings, 2);
  tbsText->addTab(textPage, QStringLiteral("DAB Text:"));
  layout->addWidget(tbsText, 1);

  // The option pages.
  tbsOptions = new QTabWidget(this);
  auto* serverPage = new QWidget(tbsOptions);
  buildServerPage(serverPage);
  tbsOptions->addTab(serverPage, QStringLiteral("Server Options"));
  auto* informationPage = new QWidget(tbsOptions);
  buildInformationPage(informationPage);
  tbsOptions->addTab(informationPage, QStringLiteral("Information Options"));
  layout->addWidget(tbsOptions);

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  layout->addLayout(buttons.row);

  for (QLineEdit* box :
       {txtServerName, txtServerPort, txtServiceName, txtServicePassword, txtAppendChars, txtPollSeconds, txtMaxLength})
    ControlTools::SelectAllOnFocus(box);
  ControlTools::FilterTypedKeys(txtMaxLength, 1);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdUseFormatCreator, &QToolButton::clicked, this, [this] { cmdUseFormatCreator_Click(); });
  connect(cmdEditAlternateStrings, &QToolButton::clicked, this, [this] { cmdEditAlternateStrings_Click(); });
  // The clicked signal comes from user action only, not from setChecked, which is why showFields
  // calls the handler itself after setting the box.
  connect(chkMaxLength, &QCheckBox::clicked, this, [this] { chkMaxLength_Click(); });

  resize(520, 600);
  LocalisationFN::SetControlsToSysCharSet(this);
  tbsOptions->setCurrentIndex(0);
  // Fills the controls with the default fields, so the dialog is usable even when DisplayOutput is
  // never called or gets no output. It also brings the length box's enabled state into line with
  // its check box.
  showFields(DABOutputFields());
}

frmDABOutputProperties::~frmDABOutputProperties() = default;

void frmDABOutputProperties::buildServerPage(QWidget* page) {
  auto* pageLayout = new QVBoxLayout(page);
  frameServerDetails = new QGroupBox(QStringLiteral("Server Details:"), page);
  auto* grid = new QGridLayout(frameServerDetails);
  txtServerName = textBox(frameServerDetails);
  lblServerName = label(QStringLiteral("&Server Name:"), txtServerName, frameServerDetails);
  // Five characters are enough for the highest port, 65535. They do not keep out a larger number
  // such as 99999, so the value still has to be checked as a number on OK.
  txtServerPort = textBox(frameServerDetails, 5);
  txtServerPort->setMaximumWidth(txtServerPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  lblServerPort = label(QStringLiteral("&Port:"), txtServerPort, frameServerDetails);
  txtServiceName = textBox(frameServerDetails);
  lblServiceName = label(QStringLiteral("Service &Name:"), txtServiceName, frameServerDetails);
  txtServicePassword = textBox(frameServerDetails);
  txtServicePassword->setEchoMode(QLineEdit::Password);
  // 42 is the character code of the asterisk, shown for each typed character in place of the
  // style's own symbol.
  txtServicePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  lblServicePassword = label(QStringLiteral("Pass&word:"), txtServicePassword, frameServerDetails);
  // A DAB label holds bytes: the limit counts the text's bytes in the code page, so a letter
  // outside plain ASCII may take two of them.
  chkMaxLength = new QCheckBox(QStringLiteral("Maximum number of Bytes to send:"), frameServerDetails);
  const QString lengthTip = QStringLiteral(
      "Counts the bytes of the text in the code page, the appended characters included (a letter outside "
      "plain ASCII may take two)");
  chkMaxLength->setToolTip(lengthTip);
  txtMaxLength = textBox(frameServerDetails, 5);
  txtMaxLength->setToolTip(lengthTip);
  // Takes the port box's width, so that box must be set up first. The two stand in the same grid
  // column, one above the other.
  txtMaxLength->setMaximumWidth(txtServerPort->maximumWidth());
  grid->addWidget(lblServerName, 0, 0);
  grid->addWidget(txtServerName, 0, 1);
  grid->addWidget(lblServerPort, 0, 2);
  grid->addWidget(txtServerPort, 0, 3);
  grid->addWidget(lblServiceName, 1, 0);
  grid->addWidget(txtServiceName, 1, 1, 1, 3);
  grid->addWidget(lblServicePassword, 2, 0);
  grid->addWidget(txtServicePassword, 2, 1, 1, 3);
  // Spans the first three columns so that its number box lands in column 3. Column 1 alone
  // stretches, which gives extra width to the name boxes and not to the number boxes.
  grid->addWidget(chkMaxLength, 3, 0, 1, 3);
  grid->addWidget(txtMaxLength, 3, 3);
  grid->setColumnStretch(1, 1);
  pageLayout->addWidget(frameServerDetails);
  pageLayout->addStretch(1);
}

void frmDABOutputProperties::buildInformationPage(QWidget* page) {
  auto* pageLayout = new QVBoxLayout(page);
  fraAppendChars = new QGroupBox(QStringLiteral("Characters to Append to script string:"), page);
  auto* appendLayout = new QHBoxLayout(fraAppendChars);
  txtAppendChars = textBox(fraAppendChars);
  appendLayout->addWidget(txtAppendChars);
  pageLayout->addWidget(fraAppendChars);

  fraOtherOptions = new QGroupBox(QStringLiteral("Other Options:"), page);
  auto* otherLayout = new QHBoxLayout(fraOtherOptions);
  // Four characters allow at most 9999, which fits the output's 16-bit PollSeconds.
  txtPollSeconds = textBox(fraOtherOptions, 4);
  txtPollSeconds->setMaximumWidth(txtPollSeconds->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
  lblPollSeconds = label(QStringLiteral("Keep the link open by po&lling every:"), txtPollSeconds, fraOtherOptions);
  lblPollSecondsDesc = new QLabel(QStringLiteral("seconds."), fraOtherOptions);
  otherLayout->addWidget(lblPollSeconds);
  otherLayout->addWidget(txtPollSeconds);
  otherLayout->addWidget(lblPollSecondsDesc);
  otherLayout->addStretch(1);
  pageLayout->addWidget(fraOtherOptions);
  pageLayout->addStretch(1);
}

// The output is kept in result_ as well as shown, because cmdOK_Click passes it on as the base for
// the new one. With a null output the fields already on screen stay, and OK then works without a
// base.
void frmDABOutputProperties::DisplayOutput(std::shared_ptr<cDABOutput> output) {
  result_ = std::move(output);
  if (!result_) return;
  showFields(dabdialog::FieldsOf(*result_));
}

// Takes the controls as they stand, with no checking or conversion, so it may be called at any
// time; cmdEditAlternateStrings_Click uses it just to get the list. Only the template is altered,
// to CR LF line breaks.
DABOutputFields frmDABOutputProperties::fields() const {
  DABOutputFields f;
  f.ServerName = txtServerName->text();
  f.ServerPort = txtServerPort->text();
  f.ServiceName = txtServiceName->text();
  f.ServicePassword = txtServicePassword->text();
  f.AppendChars = txtAppendChars->text();
  f.PollSeconds = txtPollSeconds->text();
  f.SimpleText = templateText(txtSimpleText);
  for (int i = 0; i < listAlternateStrings->count(); ++i) f.AlternateStrings << listAlternateStrings->item(i)->text();
  f.AltStringsWhenNoScriptCommand = chkAltStringsWhenNoScriptCommand->isChecked();
  f.MaxLengthChecked = chkMaxLength->isChecked();
  f.MaxLength = txtMaxLength->text();
  return f;
}

// The counterpart of fields(): a setting added to one needs adding to the other, or it is lost
// between opening the dialog and pressing OK.
void frmDABOutputProperties::showFields(const DABOutputFields& f) {
  txtServerName->setText(f.ServerName);
  txtServerPort->setText(f.ServerPort);
  txtServiceName->setText(f.ServiceName);
  txtServicePassword->setText(f.ServicePassword);
  txtAppendChars->setText(f.AppendChars);
  txtPollSeconds->setText(f.PollSeconds);
  txtSimpleText->setPlainText(f.SimpleText);
  showAlternateStrings(f.AlternateStrings);
  chkAltStringsWhenNoScriptCommand->setChecked(f.AltStringsWhenNoScriptCommand);
  chkMaxLength->setChecked(f.MaxLengthChecked);
  txtMaxLength->setText(f.MaxLength);
  // Setting the check box in code does not raise clicked, so without this call the length box
  // could stay enabled while the limit is off, or the reverse.
  chkMaxLength_Click();
}

void frmDABOutputProperties::showAlternateStrings(const QStringList& entries) {
  // addItems appends, so the old rows have to go first or each edit would add the list a second
  // time.
  listAlternateStrings->clear();
  listAlternateStrings->addItems(entries);
}

void frmDABOutputProperties::chkMaxLength_Click() {
  // Only the enabled state changes. The number stays in the box, so unticking and ticking again
  // brings it back.
  ControlTools::SetControlEnabled(txtMaxLength, chkMaxLength->isChecked());
}

void frmDABOutputProperties::cmdUseFormatCreator_Click() {
  frmFormatCreator creator(this);
  // The creator gets the template with CR LF breaks, the form it is stored in. When it closes, the
  // box takes whatever FormatText returns, without a look here at how it was closed.
  creator.setFormatText(templateText(txtSimpleText));
  execModal(creator);
  txtSimpleText->setPlainText(creator.FormatText());
}

void frmDABOutputProperties::cmdEditAlternateStrings_Click() {
  // The editor works on a copy of the entries, so the list changes only when editList reports
  // true.
  QStringList entries = fields().AlternateStrings;
  if (frmListStrings::editList(this, entries)) showAlternateStrings(entries);
}

void frmDABOutputProperties::cmdOK_Click() {
  const DABOutputFields f = fields();
  // A problem leaves the dialog open with everything typed still in place and result_ untouched,
  // so the user can correct the field and press OK again.
  if (const std::optional<QString> problem = dabdialog::CheckFields(f)) {
    messageBox(*problem, mb::OkOnly | mb::Information, QString(), this);
    return;
  }
  // The previous output is passed as a plain pointer and stays alive during the call, because
  // result_ is overwritten only after OutputFromFields has returned.
  result_ = dabdialog::OutputFromFields(f, result_.get());
  hide();
}

void frmDABOutputProperties::cmdCancel_Click() {
  // Emptying result_ is what tells the caller that the edit was abandoned. Hiding alone would
  // leave the output from DisplayOutput there, which would look like an accepted edit.
  result_.reset();
  hide();
}

// Qt calls reject() for the Escape key and for the window's close button, so both have to go
// through the cancel handler to clear result_.
void frmDABOutputProperties::reject() { cmdCancel_Click(); }

bool frmDABOutputProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSimpleText->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    cmdUseFormatCreator_Click();
    // Returning true consumes the double click, so the text edit does not also select the word
    // under the mouse. Everything else goes on to QDialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Returns null for an output of another kind, before any dialog is shown, and also after a cancel,
// so a caller cannot tell the two apart. The local shared pointer keeps the edited output alive
// until the dialog has closed.
iKIVOutputPtr frmDABOutputProperties::EditOutput(const iKIVOutputPtr& output, QWidget* owner) {
  auto dab = std::dynamic_pointer_cast<cDABOutput>(output);
  if (!dab) return nullptr;
  frmDABOutputProperties dialog(owner);
  dialog.DisplayOutput(dab);
  execModal(dialog);
  return dialog.GetOutput();
}

}  // namespace kestrune
