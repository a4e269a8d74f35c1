/*
 * Builds the form that edits a streaming output and carries its values between the output, the
 * widgets and EncoderOutputPropertiesModel. The constructor creates and connects the widgets first
 * and fills them second, so the kind box's signals already work while it is being filled. Loading
 * copies the output into a model and from there into the widgets; fields() makes the opposite
 * trip, and its result goes to confirm() together with the output. The kind box drives the
 * caption, the icon and the mount point's enabled state, all through comboEncoderType_Click.
 */
#include "outputs/streaming/ui/frmEncoderOutputProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "outputs/streaming/cEncoderOutput.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/LengthLimitValidator.h"
#include "widgets/Localisation.h"
#include "widgets/uListSettings.h"

namespace kestrune {

namespace {
// Keys of the two check rows. Form_Load adds the rows under these keys and fields() reads them
// back by the same keys, so both sides must use these constants; the captions can change freely.
const QString kSendEmpty = QStringLiteral("SendEmptyStrings");
const QString kOnlyNew = QStringLiteral("OnlySendNewStrings");
}  // namespace

frmEncoderOutputProperties::frmEncoderOutputProperties(std::shared_ptr<cEncoderOutput> output, QWidget* owner)
    : WebRequestDialog(owner, QStringLiteral("frmEncoderOutputProperties"),
                       QStringLiteral("Encoder Output Properties")),
      clsOutput(std::move(output)) {
  // The order matters: Form_Load writes to widgets that exist only after buildControls.
  buildControls();
  Form_Load();
}

void frmEncoderOutputProperties::buildControls() {
  // A starting caption only: comboEncoderType_Click replaces it with the label of the selected
  // kind.
  lblOutputType->setText(QStringLiteral("Send to a Streaming Encoder"));

  auto* encoderPage = new QWidget;
  auto* pnlEncoderType = new QWidget(encoderPage);
  pnlEncoderType->setObjectName(QStringLiteral("pnlEncoderType"));
  comboEncoderType = new QComboBox(pnlEncoderType);
  comboEncoderType->setObjectName(QStringLiteral("comboEncoderType"));
  auto* typeLayout = new QHBoxLayout(pnlEncoderType);
  typeLayout->setContentsMargins(0, 0, 0, 0);
  typeLayout->addWidget(new QLabel(QStringLiteral("Encoder Type:")));
  typeLayout->addWidget(comboEncoderType, 1);

  fraCastServer = new QGroupBox(encoderPage);
  fraCastServer->setObjectName(QStringLiteral("fraCastServer"));
  // The line edits and labels start without a parent. Adding them to the grid makes them children
  // of fraCastServer, which then deletes them, so nothing here needs a delete.
  txtCastServer = new QLineEdit;
  txtCastServer->setObjectName(QStringLiteral("txtCastServer"));
  txtCastPort = new QLineEdit;
  txtCastPort->setObjectName(QStringLiteral("txtCastPort"));
  // Five characters hold the highest port number, 65535. The limit is on length and not on value,
  // and the model receives the port as text.
  LengthLimitValidator::install(txtCastPort, 5);
  txtCastPort->setFixedWidth(twipsToPixelsX(this, 855));
  txtCastMountpoint = new QLineEdit;
  txtCastMountpoint->setObjectName(QStringLiteral("txtCastMountpoint"));
  lblCastMountpointDesc = new QLabel(QStringLiteral("Mount Point:"));
  lblCastMountpointDesc->setObjectName(QStringLiteral("lblCastMountpointDesc"));
  txtCastPassword = new QLineEdit;
  txtCastPassword->setObjectName(QStringLiteral("txtCastPassword"));
  txtCastPassword->setEchoMode(QLineEdit::Password);
  auto* portLabel = new QLabel(QStringLiteral("&Port:"));
  portLabel->setBuddy(txtCastPort);
  auto* grid = new QGridLayout(fraCastServer);
  grid->addWidget(new QLabel(QStringLiteral("Server Name:")), 0, 0);
  grid->addWidget(txtCastServer, 0, 1);
  grid->addWidget(portLabel, 0, 2, Qt::AlignRight);
  grid->addWidget(txtCastPort, 0, 3);
  grid->addWidget(lblCastMountpointDesc, 1, 0);
  grid->addWidget(txtCastMountpoint, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Password:")), 2, 0);
  grid->addWidget(txtCastPassword, 2, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  auto* encoderLayout = new QVBoxLayout(encoderPage);
  encoderLayout->addWidget(pnlEncoderType);
  encoderLayout->addWidget(fraCastServer);
  encoderLayout->addStretch(1);
  tbsOptions->addTab(encoderPage, QStringLiteral("Encoder Options"));

  auto* otherPage = new QWidget;
  auto* fraOtherOptions = new QGroupBox(QStringLiteral("Other Options:"), otherPage);
  fraOtherOptions->setObjectName(QStringLiteral("fraOtherOptions"));
  ctlOptions = new uListSettings(fraOtherOptions);
  ctlOptions->setObjectName(QStringLiteral("ctlOptions"));
  (new QVBoxLayout(fraOtherOptions))->addWidget(ctlOptions);
  (new QVBoxLayout(otherPage))->addWidget(fraOtherOptions);
  tbsOptions->addTab(otherPage, QStringLiteral("Other Options"));

  auto* textPage = new QWidget;
  lblSimpleText = new QLabel(QStringLiteral("Format to use when creating the Text that will be sent to your Encoder:"));
  lblSimpleText->setObjectName(QStringLiteral("lblSimpleText"));
  auto* templateRow = new QWidget;
  // makeTemplateBox has to leave a layout on templateRow, because the next line uses layout()
  // without a null test. It must also run before Form_Load, which writes the template into
  // txtSimpleText.
  makeTemplateBox(templateRow);
  templateRow->layout()->setContentsMargins(0, 0, 0, 0);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->addWidget(lblSimpleText);
  textLayout->addWidget(templateRow, 1);
  tbsText->addTab(textPage, QStringLiteral("Stream Text"));

  // Sizes are in twips, 1440 to the inch: at 96 pixels per inch, 6900 by 6300 twips is 460 by 420
  // pixels.
  resize(twipsToPixelsX(this, 6900), twipsToPixelsY(this, 6300));

  for (QLineEdit* box : {txtCastServer, txtCastPort, txtCastMountpoint, txtCastPassword})
    ControlTools::SelectAllOnFocus(box);
  ControlTools::FilterTypedKeys(txtCastPort, 1);
  // Only the mount point box is watched here, and boxLeft tests for that same box. Another box
  // that needs tidying on leaving needs both a call here and a branch there.
  watchFocusLoss(txtCastMountpoint);
  // Choosing an entry and changing the box's text both apply the kind's look.
  connect(comboEncoderType, &QComboBox::activated, this, [this] { comboEncoderType_Click(); });
  // Qt sends this signal for changes made by code too, while activated comes only from the user. A
  // user who picks a different entry therefore runs the handler twice, which does no harm as it
  // sets the same widget states again.
  connect(comboEncoderType, &QComboBox::currentIndexChanged, this, [this] { comboEncoderType_Click(); });
}

void frmEncoderOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  comboEncoderType->clear();
  comboEncoderType->addItem(QStringLiteral("SHOUTcast v1"), encodertype::SHOUTcast);
  comboEncoderType->addItem(QStringLiteral("Icecast 2"), encodertype::Icecast2);
  // With two entries this selects index 1, Icecast 2, so that the box shows a valid kind even when
  // there is no output to load.
  comboEncoderType->setCurrentIndex(comboEncoderType->count() - 1);
  if (clsOutput) {
    const EncoderOutputPropertiesModel m = EncoderOutputPropertiesModel::fromOutput(*clsOutput);
    comboEncoderType->setCurrentIndex(ControlTools::FindItemData(comboEncoderType, clsOutput->EncoderType));
    // setCurrentIndex sends no signal when the index stays the same, as for an Icecast 2 output
    // whose entry is already selected. The direct call applies the look without relying on a
    // change.
    comboEncoderType_Click();
    txtCastServer->setText(m.serverName);
    txtCastMountpoint->setText(m.mountPoint);
    txtCastPort->setText(m.port);
    txtCastPassword->setText(m.password);
    txtSimpleText->setPlainText(m.simpleText);
    // The option rows are added only when there is an output; without one the list stays empty.
    QTreeWidgetItem* section = ctlOptions->AddSection(QStringLiteral("UPDATE"), QStringLiteral("Update Options:"));
    ctlOptions->AddCheckItem(section, kSendEmpty, QStringLiteral("Send strings even when empty"), m.sendEmptyStrings);
    ctlOptions->AddCheckItem(section, kOnlyNew, QStringLiteral("Only send strings when they have changed"),
                             m.onlySendNewStrings);
  }
  tbsOptions->setCurrentIndex(0);
}

EncoderOutputPropertiesModel frmEncoderOutputProperties::fields() const {
  EncoderOutputPropertiesModel m;
  // Without a selection currentData() is an invalid variant, which toInt() would turn into 0.
  // Testing the index first reports the missing choice as kNone.
  m.encoderType = comboEncoderType->currentIndex() < 0 ? EncoderOutputPropertiesModel::kNone
                                                       : comboEncoderType->currentData().toInt();
  m.serverName = txtCastServer->text();
  m.port = txtCastPort->text();
  m.mountPoint = txtCastMountpoint->text();
  m.password = txtCastPassword->text();
  m.simpleText = txtSimpleText->toPlainText();
  m.sendEmptyStrings = ctlOptions->ItemValue(kSendEmpty);
  m.onlySendNewStrings = ctlOptions->ItemValue(kOnlyNew);
  return m;
}

void frmEncoderOutputProperties::comboEncoderType_Click() {
  // Clearing the box also changes its index, to -1, and so ends up here. Returning early keeps the
  // look that was last applied.
  if (comboEncoderType->currentIndex() < 0) return;
  const auto look = EncoderOutputPropertiesModel::lookOf(comboEncoderType->currentData().toInt());
  // A kind for which the model has no look leaves the caption, icon and mount point as they are.
  if (!look) return;
  lblOutputType->setText(look->label);
  imgOutputType->setPixmap(icon(look->icon).pixmap(32, 32));
  fraCastServer->setVisible(true);
  fraCastServer->raise();
  lblCastMountpointDesc->setEnabled(look->mountPointEnabled);
  ControlTools::SetControlEnabled(txtCastMountpoint, look->mountPointEnabled);
}

void frmEncoderOutputProperties::txtCastMountpoint_LostFocus() {
  const QString cleaned = EncoderOutputPropertiesModel::cleanMountPoint(txtCastMountpoint->text());
  // setText moves the cursor to the end and drops the undo history, so it is called only when
  // cleaning has changed something.
  if (cleaned != txtCastMountpoint->text()) txtCastMountpoint->setText(cleaned);
}

void frmEncoderOutputProperties::boxLeft(QObject* box) {
  if (box == txtCastMountpoint) txtCastMountpoint_LostFocus();
}

void frmEncoderOutputProperties::cmdOK_Click() { confirm(fields(), clsOutput.get()); }

void frmEncoderOutputProperties::cmdCancel_Click() {
  // Releases the dialog's share before hiding, so that clsOutput is already empty for code that
  // runs once the dialog has closed. The output itself is not altered, and other holders keep it.
  clsOutput.reset();
  hide();
}

iKIVOutputPtr frmEncoderOutputProperties::editOutput(const iKIVOutputPtr& output, QWidget* owner) {
  // The dialog class is the template argument, so the shared helper can serve several output
  // dialogs while this function keeps the plain signature that the dialog table takes.
  return editInDialog<frmEncoderOutputProperties>(output, owner);
}

}  // namespace kestrune
