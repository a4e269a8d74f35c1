/*
 * Edits the account and the template of one social output, with one class serving both kinds. The
 * constructor builds the controls from the kind; the wall and page controls exist only when
 * kind.hasPage is set. Form_Load carries the values from clsOutput through model_ into the
 * controls, and OK carries them back through takeFields, check and apply. The closing handlers
 * only hide the dialog, and clsOutput tells the opener the outcome: still set after OK, empty
 * after Cancel.
 */
#include "outputs/social/ui/frmSocialOutputProperties.h"

#include "outputs/shared/ui/OutputIcon.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "outputs/social/cSocialOutput.h"
#include "outputs/social/ui/SocialIcons.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/HeadingBand.h"
#include "widgets/LengthLimitValidator.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

frmSocialOutputProperties::frmSocialOutputProperties(const SocialDialogKind& kind, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(kind) {
  setWindowTitle(kind.caption);

  // Header: the kind's icon and what the output does, on a white band.
  const HeadingBand heading = makeHeadingBand(this, kind.outputTypeLabel);
  picOutputType = heading.band;
  imgOutputType = heading.image;
  imgOutputType->setFixedSize(32, 32);
  lblOutputType = heading.text;

  // Account.
  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
  auto* accountPage = new QWidget;
  tbsOptions->addTab(accountPage, QStringLiteral("Account Options:"));
  fraAccountDetails = new QGroupBox(QStringLiteral("Account Details:"), accountPage);
  fraAccountDetails->setObjectName(QStringLiteral("fraAccountDetails"));
  lblUsernameDesc = new QLabel(kind.userNameDescription, fraAccountDetails);
  lblUsernameDesc->setObjectName(QStringLiteral("lblUsernameDesc"));
  txtUsername = new QLineEdit(fraAccountDetails);
  txtUsername->setObjectName(QStringLiteral("txtUsername"));
  LengthLimitValidator::install(txtUsername, kind.userNameMaxLength);
  lblUsernameDesc->setBuddy(txtUsername);
  auto* account = new QGridLayout(fraAccountDetails);
  account->addWidget(lblUsernameDesc, 0, 0);
  account->addWidget(txtUsername, 0, 1);
  // Without a page these three pointers stay null. Form_Load, applyPageRule and takeFields test
  // txtPageID alone before they use the option buttons, so the three must be created together.
  if (kind.hasPage) {
    optPostToWall = new QRadioButton(QStringLiteral("Post to the Wall"), fraAccountDetails);
    optPostToWall->setObjectName(QStringLiteral("optPostToWall"));
    optPostPage = new QRadioButton(QStringLiteral("Post to Page ID:"), fraAccountDetails);
    optPostPage->setObjectName(QStringLiteral("optPostPage"));
    txtPageID = new QLineEdit(fraAccountDetails);
    txtPageID->setObjectName(QStringLiteral("txtPageID"));
    LengthLimitValidator::install(txtPageID, SocialOutputPropertiesModel::kPageIDMaxLength);
    account->addWidget(optPostToWall, 1, 0, 1, 2);
    account->addWidget(optPostPage, 2, 0);
    account->addWidget(txtPageID, 2, 1);
    // clicked fires for the user's actions but not for setChecked, which is why Form_Load calls
    // applyPageRule itself after it has set the option.
    connect(optPostToWall, &QRadioButton::clicked, this, &frmSocialOutputProperties::optPostToWall_Click);
    connect(optPostPage, &QRadioButton::clicked, this, &frmSocialOutputProperties::optPostPage_Click);
    ControlTools::SelectAllOnFocus(txtPageID);
    ControlTools::FilterTypedKeys(txtPageID, 2);
  }
  account->setColumnStretch(1, 1);
  account->setColumnMinimumWidth(1, twipsToPixelsX(this, 3000));
  auto* accountLayout = new QVBoxLayout(accountPage);
  accountLayout->addWidget(fraAccountDetails);

  // Template.
  tbsText = new QTabWidget(this);
  tbsText->setObjectName(QStringLiteral("tbsText"));
  auto* textPage = new QWidget;
  tbsText->addTab(textPage, kind.textTab);
  fraSimpleText = new QGroupBox(kind.textFrameCaption, textPage);
  fraSimpleText->setObjectName(QStringLiteral("fraSimpleText"));
  txtSimpleText = new QPlainTextEdit(fraSimpleText);
  txtSimpleText->setObjectName(QStringLiteral("txtSimpleText"));
  txtSimpleText->setTabChangesFocus(true);
  txtSimpleText->setToolTip(
      QStringLiteral("This is the format to use to automatically create the Simple Text information. Use the Format "
                     "Creator to edit it."));
  txtSimpleText->setFixedHeight(twipsToPixelsY(this, 1000));
  // A text box is a scroll area, whose mouse events arrive at the viewport; a filter on the box
  // itself would miss the double click.
  txtSimpleText->viewport()->installEventFilter(this);
  cmdUseFormatCreator = new QPushButton(QStringLiteral("Format Creator..."), fraSimpleText);
  cmdUseFormatCreator->setObjectName(QStringLiteral("cmdUseFormatCreator"));
  cmdUseFormatCreator->setAutoDefault(false);
  auto* text = new QGridLayout(fraSimpleText);
  text->addWidget(txtSimpleText, 0, 0, 1, 2);
  text->addWidget(cmdUseFormatCreator, 1, 1);
  text->setColumnStretch(0, 1);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->addWidget(fraSimpleText);
  connect(cmdUseFormatCreator, &QPushButton::clicked, this, &frmSocialOutputProperties::cmdUseFormatCreator_Click);

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  connect(cmdOK, &QPushButton::clicked, this, &frmSocialOutputProperties::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSocialOutputProperties::cmdCancel_Click);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picOutputType);
  layout->addWidget(tbsOptions);
  layout->addWidget(tbsText);
  layout->addLayout(buttons.row);

  ControlTools::SelectAllOnFocus(txtUsername);
}

void frmSocialOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  // The cast gives null when clsOutput is empty or holds an output of another type. The model is
  // loaded with that null, and the text, user name and page controls are then left as they are.
  const auto* output = dynamic_cast<const cSocialOutput*>(clsOutput.get());
  model_.load(output);
  setWindowTitle(model_.caption);
  lblOutputType->setText(model_.outputTypeLabel);
  const QIcon custom = outputIconFromFile(model_.iconFile);
  // The output's own icon file comes first; when it yields no icon, the drawn picture is used.
  // hasPage serves as the facebook flag here, since only the Facebook kind has a page.
  const QIcon icon = custom.isNull() ? socialKindIcon(model_.kind().hasPage) : custom;
  imgOutputType->setPixmap(icon.pixmap(imgOutputType->size()));
  if (output) {
    txtSimpleText->setPlainText(model_.simpleText);
    txtUsername->setText(model_.userName);
    if (txtPageID) {
      txtPageID->setText(model_.pageID);
      (model_.postToPage ? optPostPage : optPostToWall)->setChecked(true);
    }
  }
  // Must follow the setting of the option buttons, because it reads them back and enables or
  // disables the page box accordingly.
  applyPageRule();
  tbsOptions->setCurrentIndex(0);
  tbsText->setCurrentIndex(0);
}

void frmSocialOutputProperties::applyPageRule() {
  if (!txtPageID) return;
  // The choice goes into the model first, so that pageBoxEnabled is asked with the option the user
  // sees.
  model_.postToPage = optPostPage->isChecked();
  ControlTools::SetControlEnabled(txtPageID, model_.pageBoxEnabled());
}

void frmSocialOutputProperties::optPostToWall_Click() { applyPageRule(); }

void frmSocialOutputProperties::optPostPage_Click() { applyPageRule(); }

// Copies the controls into model_ so that check and apply work on what the user sees. It does not
// touch the output. For a kind without a page, the model's page fields keep the values they had.
void frmSocialOutputProperties::takeFields() {
  model_.simpleText = txtSimpleText->toPlainText();
  model_.userName = txtUsername->text();
  if (txtPageID) {
    model_.pageID = txtPageID->text();
    model_.postToPage = optPostPage->isChecked();
  }
}

void frmSocialOutputProperties::cmdOK_Click() {
  takeFields();
  const SocialOutputPropertiesModel::Problem problem = model_.check();
  // On a problem the dialog stays open with everything the user typed, and the output has not been
  // changed yet.
  if (problem.field != SocialOutputPropertiesModel::Field::None) {
    messageBox(problem.message, mb::OkOnly | mb::Exclamation, ProgramIdentity::current().title, this);
    return;
  }
  // clsOutput points to the object the opener passed in, so the edit happens in place. If it is
  // not a cSocialOutput, nothing is written and the dialog still closes.
  if (auto* output = dynamic_cast<cSocialOutput*>(clsOutput.get())) model_.apply(*output);
  hide();
}

// Empties the dialog's own pointer, which makes editOutput return none. The opener's output keeps
// its old values because only OK writes to it.
void frmSocialOutputProperties::cmdCancel_Click() {
  clsOutput.reset();
  hide();
}

// QDialog's own reject would hide the dialog with clsOutput still set, which the opener would read
// as OK.
void frmSocialOutputProperties::reject() { cmdCancel_Click(); }

void frmSocialOutputProperties::closeEvent(QCloseEvent* e) {
  // The close box counts as Cancel; the dialog is only hidden.
  e->ignore();
  cmdCancel_Click();
}

void frmSocialOutputProperties::cmdUseFormatCreator_Click() {
  // Only the box changes here. The model takes the text when OK is pressed, so Cancel still
  // discards what the Format Creator produced.
  txtSimpleText->setPlainText(frmFormatCreator::editFormat(this, txtSimpleText->toPlainText()));
}

bool frmSocialOutputProperties::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtSimpleText->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    cmdUseFormatCreator_Click();
    // The double click ends here; passed on, it would also select a word in the text box.
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

iKIVOutputPtr frmSocialOutputProperties::editOutput(const iKIVOutputPtr& output) {
  clsOutput = output;
  Form_Load();
  // Set before the dialog is shown, because Qt does not apply a change of modality to a window
  // that is already visible.
  setWindowModality(Qt::ApplicationModal);
  execModal(*this);
  return clsOutput;
}

}  // namespace kestrune
