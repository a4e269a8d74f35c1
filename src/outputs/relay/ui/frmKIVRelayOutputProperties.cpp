/*
 * Lets the user edit a relay output's address and port in a modal window. EditOutput runs the
 * whole sequence: it hands over the output, loads the controls, shows the window and returns what
 * clsOutput holds afterwards. That pointer is both input and result: OK writes into the object
 * shared with the caller, while Cancel empties the pointer.
 */
#include "outputs/relay/ui/frmKIVRelayOutputProperties.h"

#include "outputs/shared/ui/OutputIcon.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "outputs/relay/RelayOutputPropertiesModel.h"
#include "outputs/relay/cKIVRelayOutput.h"
#include "outputs/shared/ui/BroadcastPictures.h"
#include "platform/UserInterface.h"
#include "widgets/ControlTools.h"
#include "widgets/HeadingBand.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmKIVRelayOutputProperties::frmKIVRelayOutputProperties(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmKIVRelayOutputProperties"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);

  // The heading stays empty here; its text and picture depend on the output and are set in
  // Form_Load.
  const HeadingBand heading = makeHeadingBand(this, QString());
  picOutputType = heading.band;
  imgOutputType = heading.image;
  lblOutputType = heading.text;
  layout->addWidget(picOutputType);

  tbsOptions = new QTabWidget(this);
  auto* page = new QWidget(tbsOptions);
  auto* pageLayout = new QVBoxLayout(page);
  fraConnectionDetails = new QGroupBox(QStringLiteral("Connection Details:"), page);
  auto* grid = new QGridLayout(fraConnectionDetails);
  txtKIVServer = new QLineEdit(fraConnectionDetails);
  lblKIVServer = new QLabel(QStringLiteral("Computer Name/TCP-IP Address:"), fraConnectionDetails);
  lblKIVServer->setBuddy(txtKIVServer);
  comboBouncePort = new QComboBox(fraConnectionDetails);
  lblKIVPortNumber = new QLabel(QStringLiteral("Connect using:"), fraConnectionDetails);
  lblKIVPortNumber->setBuddy(comboBouncePort);
  grid->addWidget(lblKIVServer, 0, 0);
  grid->addWidget(txtKIVServer, 0, 1);
  grid->addWidget(lblKIVPortNumber, 1, 0);
  grid->addWidget(comboBouncePort, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  pageLayout->addWidget(fraConnectionDetails);
  pageLayout->addStretch(1);
  tbsOptions->addTab(page, QStringLiteral("Server Options"));
  layout->addWidget(tbsOptions, 1);

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  layout->addLayout(buttons.row);

  ControlTools::SelectAllOnFocus(txtKIVServer);
  // The clean-up hangs on the focus-out event because QLineEdit's editingFinished also fires on
  // Return.
  txtKIVServer->installEventFilter(this);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  resize(440, 260);
}

// Needs clsOutput to be set first; without it the window shows the default heading and the first
// port.
void frmKIVRelayOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  // Emptied first so that a second load does not list the ports twice.
  comboBouncePort->clear();
  // The number goes in as item data, so finding and storing a port does not depend on the wording
  // of the entry.
  for (int port = relaydialog::kFirstPort; port <= relaydialog::kLastPort; ++port)
    comboBouncePort->addItem(relaydialog::PortEntryText(port), port);
  comboBouncePort->setCurrentIndex(0);
  relaydialog::Heading heading;
  if (clsOutput) {
    heading = relaydialog::HeadingOf(*clsOutput);
    txtKIVServer->setText(clsOutput->KIVAddress);
    // A stored port outside the list selects no entry, and OK then keeps it.
    comboBouncePort->setCurrentIndex(ControlTools::FindItemData(comboBouncePort, int(clsOutput->KIVPort)));
  }
  setWindowTitle(heading.caption);
  lblOutputType->setText(heading.outputType);
  // A null icon, as when no file gives one, falls back to the built-in relay picture.
  const QIcon custom = outputIconFromFile(heading.iconFile);
  imgOutputType->setPixmap(custom.isNull() ? broadcastpictures::Relay(48) : custom.pixmap(48, 48));
  tbsOptions->setCurrentIndex(0);
}

void frmKIVRelayOutputProperties::txtKIVServer_LostFocus() {
  txtKIVServer->setText(relaydialog::ServerTextAfterFocusLost(txtKIVServer->text()));
}

// Checks the text as it stands in the box, without running the focus clean-up itself. The check
// precedes both writes, so a refused name leaves the output unchanged and the window open.
void frmKIVRelayOutputProperties::cmdOK_Click() {
  const QString server = txtKIVServer->text();
  if (const std::optional<QString> problem = relaydialog::CheckServerText(server)) {
    messageBox(*problem, mb::OkOnly | mb::Exclamation, QString(), this);
    return;
  }
  if (clsOutput) {
    clsOutput->KIVAddress = server;
    // With no entry selected the old number stays: a stored port 25 is still 25 after OK.
    if (comboBouncePort->currentIndex() >= 0) clsOutput->KIVPort = qint16(comboBouncePort->currentData().toInt());
  }
  hide();
}

// Drops only this window's reference. The caller's object lives on with its old settings, since
// the controls are copied to it by OK alone.
void frmKIVRelayOutputProperties::cmdCancel_Click() {
  clsOutput.reset();
  hide();
}

// QDialog sends Escape and the close box here. Without the override clsOutput would stay filled,
// and EditOutput would return it as if OK had been pressed.
void frmKIVRelayOutputProperties::reject() { cmdCancel_Click(); }

bool frmKIVRelayOutputProperties::eventFilter(QObject* watched, QEvent* event) {
  // Focus also leaves when another window is activated, so the clean-up can run in the middle of
  // typing. The event is still passed on, because the line edit needs it for its own focus
  // handling.
  if (watched == txtKIVServer && event->type() == QEvent::FocusOut) txtKIVServer_LostFocus();
  return QDialog::eventFilter(watched, event);
}

iKIVOutputPtr frmKIVRelayOutputProperties::EditOutput(const iKIVOutputPtr& output, QWidget* owner) {
  frmKIVRelayOutputProperties dialog(owner);
  // The cast gives null for no output and for an output of another kind; the caller then gets the
  // same answer as after Cancel, and no window appears.
  dialog.clsOutput = std::dynamic_pointer_cast<cKIVRelayOutput>(output);
  if (!dialog.clsOutput) return nullptr;
  dialog.Form_Load();
  dialog.setWindowModality(Qt::ApplicationModal);
  execModal(dialog);
  // The window's result code is not used; whether clsOutput is still filled tells OK from Cancel.
  return dialog.clsOutput;
}

}  // namespace kestrune
