/*
 * Shows an HTTP output's settings in a window and collects the edited values. Form_Load turns the
 * output into an HTTPOutputPropertiesModel and fills the controls from it; fields() gathers the
 * controls into a fresh model, and OK passes that to confirm() together with the output. In
 * between the edits live in the controls alone, so nothing here writes to the output before OK.
 * The controls must exist before they are loaded, so buildControls runs ahead of Form_Load.
 * clsOutput also carries the outcome, since cancelling empties it.
 */
#include "outputs/http/ui/frmHTTPOutputProperties.h"

#include "outputs/shared/ui/OutputIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "outputs/http/cHTTPOutput.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/LengthLimitValidator.h"
#include "widgets/Localisation.h"
#include "widgets/uListSettings.h"

namespace kestrune {

namespace {
// Form_Load adds each tick item under one of these keys and fields() asks for its value by the
// same key, so both must use the same constant.
const QString kSendEmpty = QStringLiteral("SendEmptyStrings");
const QString kOnlyNew = QStringLiteral("OnlySendNewStrings");
const QString kOnUrl = QStringLiteral("SendDataAsURLForPost");
}  // namespace

frmHTTPOutputProperties::frmHTTPOutputProperties(std::shared_ptr<cHTTPOutput> output, QWidget* owner)
    : WebRequestDialog(owner, QStringLiteral("frmHTTPOutputProperties"), QStringLiteral("HTTP Output Properties")),
      clsOutput(std::move(output)) {
  buildControls();
  Form_Load();
}

// The control pointers have no value until this has run. Widgets made without a parent get one
// when a layout takes them, so Qt deletes them with the window.
void frmHTTPOutputProperties::buildControls() {
  lblOutputType->setText(QStringLiteral("Send an HTTP Get/Post"));
  imgOutputType->setPixmap(icon(QStringLiteral("http")).pixmap(32, 32));

  // ---- Server Options ----
  auto* serverPage = new QWidget;
  auto* fraServer = new QGroupBox(QStringLiteral("Server Details:"), serverPage);
  comboServerType = new QComboBox;
  comboServerType->setObjectName(QStringLiteral("comboServerType"));
  comboRequestType = new QComboBox;
  comboRequestType->setObjectName(QStringLiteral("comboRequestType"));
  // The item data is what counts, not the position or the text: Form_Load selects by it and
  // fields() reads it back, 0 for GET and 1 for POST.
  comboRequestType->addItem(QStringLiteral("GET"), 0);
  comboRequestType->addItem(QStringLiteral("POST"), 1);
  txtServerName = new QLineEdit;
  txtServerName->setObjectName(QStringLiteral("txtServerName"));
  txtServerPort = new QLineEdit;
  txtServerPort->setObjectName(QStringLiteral("txtServerPort"));
  LengthLimitValidator::install(txtServerPort, 5);
  txtServerPort->setFixedWidth(twipsToPixelsX(this, 855));
  txtURL = new QLineEdit;
  txtURL->setObjectName(QStringLiteral("txtURL"));
  chkAuthentication = new QCheckBox(QStringLiteral("Login &Name:"));
  chkAuthentication->setObjectName(QStringLiteral("chkAuthentication"));
  txtUsername = new QLineEdit;
  txtUsername->setObjectName(QStringLiteral("txtUsername"));
  lblPassword = new QLabel(QStringLiteral("P&assword:"));
  lblPassword->setObjectName(QStringLiteral("lblPassword"));
  txtPassword = new QLineEdit;
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  // A label cannot take the focus itself; with the buddy set, its mnemonic Alt+A goes to the
  // password box.
  lblPassword->setBuddy(txtPassword);
  auto* portLabel = new QLabel(QStringLiteral("&Port:"));
  portLabel->setBuddy(txtServerPort);

  auto* grid = new QGridLayout(fraServer);
  grid->addWidget(new QLabel(QStringLiteral("Server Type:")), 0, 0);
  grid->addWidget(comboServerType, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Request Type:")), 0, 2, Qt::AlignRight);
  grid->addWidget(comboRequestType, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Server Name:")), 1, 0);
  grid->addWidget(txtServerName, 1, 1);
  grid->addWidget(portLabel, 1, 2, Qt::AlignRight);
  grid->addWidget(txtServerPort, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("URL (inc path):")), 2, 0);
  grid->addWidget(txtURL, 2, 1, 1, 3);
  grid->addWidget(chkAuthentication, 3, 0);
  grid->addWidget(txtUsername, 3, 1);
  grid->addWidget(lblPassword, 3, 2, Qt::AlignRight);
  grid->addWidget(txtPassword, 3, 3);
  grid->setColumnStretch(1, 1);
  auto* serverLayout = new QVBoxLayout(serverPage);
  serverLayout->addWidget(fraServer);
  serverLayout->addStretch(1);
  tbsOptions->addTab(serverPage, QStringLiteral("Server Options"));

  // ---- Other Options ----
  auto* otherPage = new QWidget;
  auto* fraOther = new QGroupBox(QStringLiteral("Other Options:"), otherPage);
  ctlOptions = new uListSettings(fraOther);
  ctlOptions->setObjectName(QStringLiteral("ctlOptions"));
  (new QVBoxLayout(fraOther))->addWidget(ctlOptions);
  (new QVBoxLayout(otherPage))->addWidget(fraOther);
  tbsOptions->addTab(otherPage, QStringLiteral("Other Options"));

  // ---- Texts ----
  auto* dataPage = new QWidget;
  auto* fraText = new QGroupBox(QStringLiteral("Format to use when creating the Text that will be sent:"), dataPage);
  makeTemplateBox(fraText);
  (new QVBoxLayout(dataPage))->addWidget(fraText);
  tbsText->addTab(dataPage, QStringLiteral("HTTP Get/Post Data"));
  auto* stringsPage = new QWidget;
  auto* fraAppend = new QGroupBox(QStringLiteral("Characters to Append to script string:"), stringsPage);
  txtAppendChars = new QLineEdit;
  txtAppendChars->setObjectName(QStringLiteral("txtAppendChars"));
  (new QVBoxLayout(fraAppend))->addWidget(txtAppendChars);
  auto* stringsLayout = new QVBoxLayout(stringsPage);
  stringsLayout->addWidget(fraAppend);
  stringsLayout->addStretch(1);
  tbsText->addTab(stringsPage, QStringLiteral("Other Strings"));
  resize(twipsToPixelsX(this, 9000), twipsToPixelsY(this, 6900));

  for (QLineEdit* box : {txtServerName, txtServerPort, txtURL, txtAppendChars}) ControlTools::SelectAllOnFocus(box);
  // Leaving this box ends up in boxLeft(), which has the name cleaned.
  watchFocusLoss(txtServerName);
  // clicked fires for the user's action but not for setChecked(), which is why Form_Load calls the
  // handler itself after setting the tick.
  connect(chkAuthentication, &QCheckBox::clicked, this, [this] { chkAuthentication_Click(); });
}

void frmHTTPOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  comboServerType->clear();
  comboServerType->addItem(QStringLiteral("HTTP"), 0);
  comboServerType->addItem(QStringLiteral("HTTPS"), 1);
  // Without an output the window keeps the texts and picture from buildControls, and the option
  // list gets no items.
  if (!clsOutput) return;
  const cHTTPOutput& out = *clsOutput;
  setWindowTitle(HTTPOutputPropertiesModel::caption(out));
  lblOutputType->setText(HTTPOutputPropertiesModel::label(out));
  const QIcon custom = outputIconFromFile(out.IconOverride);
  // A null icon means there is no override to show, so the standard picture stays.
  if (!custom.isNull()) imgOutputType->setPixmap(custom.pixmap(32, 32));
  const HTTPOutputPropertiesModel m = HTTPOutputPropertiesModel::fromOutput(out);
  txtServerName->setText(m.serverName);
  txtServerPort->setText(m.port);
  txtURL->setText(m.url);
  txtSimpleText->setPlainText(m.simpleText);
  txtAppendChars->setText(m.appendChars);
  chkAuthentication->setChecked(m.authentication);
  chkAuthentication_Click();
  // Name and password are filled in even when authentication is off, and fields() reads them
  // whatever the tick says.
  txtUsername->setText(m.userName);
  txtPassword->setText(m.password);
  // Selection goes by item data, so a ServerType of 1 picks HTTPS. An index of -1 would leave the
  // box without a selection, which fields() reports as kNone.
  comboServerType->setCurrentIndex(ControlTools::FindItemData(comboServerType, out.ServerType));
  comboRequestType->setCurrentIndex(ControlTools::FindItemData(comboRequestType, out.HTTPRequestType));
  QTreeWidgetItem* section = ctlOptions->AddSection(QStringLiteral("UPDATE"), QStringLiteral("Update Options:"));
  ctlOptions->AddCheckItem(section, kSendEmpty, QStringLiteral("Send strings even when empty"), m.sendEmptyStrings);
  ctlOptions->AddCheckItem(section, kOnlyNew, QStringLiteral("Only send strings when they have changed"),
                           m.onlySendNewStrings);
  ctlOptions->AddCheckItem(section, kOnUrl, QStringLiteral("Send Data on the URL even when in POST mode"),
                           m.sendDataAsURLForPost);
  tbsOptions->setCurrentIndex(0);
  tbsText->setCurrentIndex(0);
}

// Takes the values as they stand and checks nothing; the port, for one, stays the text that was
// typed.
HTTPOutputPropertiesModel frmHTTPOutputProperties::fields() const {
  HTTPOutputPropertiesModel m;
  // With nothing selected currentData() is an invalid QVariant and toInt() gives 0, which would
  // pass for HTTP or GET. Testing the index first keeps the two cases apart.
  auto data = [](const QComboBox* combo) {
    return combo->currentIndex() < 0 ? HTTPOutputPropertiesModel::kNone : combo->currentData().toInt();
  };
  m.serverType = data(comboServerType);
  m.requestType = data(comboRequestType);
  m.serverName = txtServerName->text();
  m.port = txtServerPort->text();
  m.url = txtURL->text();
  m.simpleText = txtSimpleText->toPlainText();
  m.appendChars = txtAppendChars->text();
  m.authentication = chkAuthentication->isChecked();
  m.userName = txtUsername->text();
  m.password = txtPassword->text();
  m.sendEmptyStrings = ctlOptions->ItemValue(kSendEmpty);
  m.onlySendNewStrings = ctlOptions->ItemValue(kOnlyNew);
  m.sendDataAsURLForPost = ctlOptions->ItemValue(kOnUrl);
  return m;
}

void frmHTTPOutputProperties::chkAuthentication_Click() {
  const bool on = chkAuthentication->isChecked();
  ControlTools::SetControlEnabled(txtUsername, on);
  ControlTools::SetControlEnabled(txtPassword, on);
  lblPassword->setEnabled(on);
}

void frmHTTPOutputProperties::txtServerName_LostFocus() {
  const QString cleaned = HTTPOutputPropertiesModel::cleanServerName(txtServerName->text());
  // setText() moves the cursor to the end and drops the undo history, so a name that needs no
  // cleaning is left alone.
  if (cleaned != txtServerName->text()) txtServerName->setText(cleaned);
}

void frmHTTPOutputProperties::boxLeft(QObject* box) {
  if (box == txtServerName) txtServerName_LostFocus();
}

// confirm() gets a raw pointer, null when there is no output; ownership stays with clsOutput.
void frmHTTPOutputProperties::cmdOK_Click() { confirm(fields(), clsOutput.get()); }

void frmHTTPOutputProperties::cmdCancel_Click() {
  // Emptied before hiding, so that whoever looks at clsOutput once the window has gone finds none.
  // This drops the dialog's share only: an output that the opener still holds lives on.
  clsOutput.reset();
  hide();
}

iKIVOutputPtr frmHTTPOutputProperties::editOutput(const iKIVOutputPtr& output, QWidget* owner) {
  return editInDialog<frmHTTPOutputProperties>(output, owner);
}

}  // namespace kestrune
