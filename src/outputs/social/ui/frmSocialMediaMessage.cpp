/*
 * Builds and runs the modal window for one manual post. The toggle buttons and the text box feed
 * model_ through their change signals, so the model follows the controls while the user works. OK
 * has the model check the post and hides the window only when there is no problem; Cancel, Escape
 * and the close box all end in cmdCancel_Click. The handlers hide the window and never delete it,
 * because ShowSocial, which creates it and runs Form_Load, preset and execModal in that order,
 * still reads the result from the model afterwards.
 */
#include "outputs/social/ui/frmSocialMediaMessage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "outputs/social/ui/SocialIcons.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "playout/PlayoutGeneralInterface.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/GoodInputBox.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

namespace kestrune {

namespace {

QPushButton* destinationButton(const QString& caption, bool facebook, QWidget* parent) {
  auto* button = new QPushButton(socialKindIcon(facebook), caption, parent);
  button->setCheckable(true);
  // In a dialog an auto-default button becomes the default one when it gets the focus, and Enter
  // would then toggle a destination instead of pressing OK.
  button->setAutoDefault(false);
  button->setIconSize(QSize(24, 24));
  // Wide enough for the caption in bold, as it is shown while pressed.
  QFont bold = button->font();
  bold.setBold(true);
  // The caption's bold width plus the icon and 40 pixels for padding and border: a caption of 60
  // pixels needs 60 + 24 + 40 = 124. Measured in the normal weight, the button could cut its
  // caption once pressed.
  const int width = QFontMetrics(bold).horizontalAdvance(caption) + button->iconSize().width() + 40;
  button->setMinimumSize(std::max(width, twipsToPixelsX(parent, 1700)), twipsToPixelsY(parent, 500));
  // A pressed destination must be plain to see at a glance.
  button->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid #a0a0a0; border-radius: 3px; background: #f6f6f6; padding: 3px 10px; }"
      "QPushButton:hover { border-color: #6f9fd8; }"
      "QPushButton:checked { border: 2px solid #2f6fc8; background: #d6e6fb; font-weight: bold; }"));
  return button;
}

}  // namespace

frmSocialMediaMessage::frmSocialMediaMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmSocialMediaMessage"));
  setWindowTitle(QStringLiteral("Send Social Media Message"));

  tbsDestinations = new QTabWidget(this);
  tbsDestinations->setObjectName(QStringLiteral("tbsDestinations"));
  auto* destinationsPage = new QWidget;
  tbsDestinations->addTab(destinationsPage, QStringLiteral("Destinations:"));
  chkTwitter = destinationButton(QStringLiteral("Twitter"), false, destinationsPage);
  chkTwitter->setObjectName(QStringLiteral("chkTwitter"));
  chkFacebook = destinationButton(QStringLiteral("Facebook"), true, destinationsPage);
  chkFacebook->setObjectName(QStringLiteral("chkFacebook"));
  auto* destinations = new QHBoxLayout(destinationsPage);
  destinations->addWidget(chkTwitter);
  destinations->addWidget(chkFacebook);
  destinations->addStretch(1);
  // toggled also fires when code changes the state, so the setChecked calls in preset pass through
  // these two handlers as well.
  connect(chkTwitter, &QPushButton::toggled, this, [this](bool on) { model_.twitter = on; });
  connect(chkFacebook, &QPushButton::toggled, this, [this](bool on) { model_.facebook = on; });

  tbsItem = new QTabWidget(this);
  tbsItem->setObjectName(QStringLiteral("tbsItem"));
  auto* itemPage = new QWidget;
  tbsItem->addTab(itemPage, QStringLiteral("Message Details:"));
  txtSocialMessage = new QPlainTextEdit(itemPage);
  txtSocialMessage->setObjectName(QStringLiteral("txtSocialMessage"));
  // Tab moves on to the next control rather than typing a tab character, so the buttons can be
  // reached from the keyboard.
  txtSocialMessage->setTabChangesFocus(true);
  txtSocialMessage->setMinimumSize(twipsToPixelsX(this, 5800), twipsToPixelsY(this, 1300));
  txtSocialMessage->installEventFilter(this);
  connect(txtSocialMessage, &QPlainTextEdit::textChanged, this, &frmSocialMediaMessage::txtSocialMessage_Change);

  cmdSocialInsertFile = new QPushButton(QStringLiteral("Insert File"), itemPage);
  cmdSocialInsertFile->setObjectName(QStringLiteral("cmdSocialInsertFile"));
  cmdSocialInsertFile->setAutoDefault(false);
  cmdTwitterInfo = new QPushButton(itemPage);
  cmdTwitterInfo->setObjectName(QStringLiteral("cmdTwitterInfo"));
  cmdTwitterInfo->setAutoDefault(false);
  cmdTwitterInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  cmdTwitterInfo->setToolTip(QStringLiteral("Display more information about Tweeting"));
  lblSocialNote = new QLabel(QStringLiteral("(Note: Twitter allows up to 140 characters)"), itemPage);
  lblSocialNote->setObjectName(QStringLiteral("lblSocialNote"));
  lblSocialCharCountDesc = new QLabel(QStringLiteral("Character Count:"), itemPage);
  lblSocialCharCount = new QLabel(itemPage);
  lblSocialCharCount->setObjectName(QStringLiteral("lblSocialCharCount"));
  lblSocialCharCount->setMinimumWidth(twipsToPixelsX(this, 500));
  connect(cmdSocialInsertFile, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdSocialInsertFile_Click);
  connect(cmdTwitterInfo, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdTwitterInfo_Click);

  auto* tools = new QHBoxLayout;
  tools->addWidget(lblSocialNote);
  tools->addStretch(1);
  tools->addWidget(cmdSocialInsertFile);
  tools->addWidget(cmdTwitterInfo);
  infoShift_ = new QWidget(itemPage);
  infoShift_->hide();
  tools->addWidget(infoShift_);
  auto* count = new QHBoxLayout;
  count->addStretch(1);
  count->addWidget(lblSocialCharCountDesc);
  count->addWidget(lblSocialCharCount);
  auto* item = new QVBoxLayout(itemPage);
  item->addWidget(txtSocialMessage, 1);
  item->addLayout(tools);
  item->addLayout(count);

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  connect(cmdOK, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSocialMediaMessage::cmdCancel_Click);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbsDestinations);
  layout->addWidget(tbsItem, 1);
  layout->addLayout(buttons.row);
}

void frmSocialMediaMessage::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  // Without the playout system there is no template folder to insert from; the info button then
  // moves left to end where "Insert File" ended.
  const bool insertFile = PlayoutGeneralInterface::current() != nullptr;
  cmdSocialInsertFile->setVisible(insertFile);
  // The width comes from the size hint because ShowSocial calls Form_Load before the window is
  // shown, when the button has not been laid out yet.
  infoShift_->setFixedWidth(cmdTwitterInfo->sizeHint().width());
  infoShift_->setVisible(!insertFile);
}

// The order matters. Setting the text runs txtSocialMessage_Change, which writes model_.message,
// so the model's own preset comes after it and has the last word. The buttons come last because
// they are set from the flags the model has worked out; their handlers then write the same values
// back.
void frmSocialMediaMessage::preset(const QString& destinations, const QString& message) {
  if (txtSocialMessage->toPlainText() != message) txtSocialMessage->setPlainText(message);
  model_.preset(destinations, message);
  chkTwitter->setChecked(model_.twitter);
  chkFacebook->setChecked(model_.facebook);
}

// Keeps the text within the limit, and the model and the counter in step with it. A text that fits
// is stored and counted at once. A longer one is cut first; the cut raises textChanged again, and
// that nested call does the storing and counting.
void frmSocialMediaMessage::txtSocialMessage_Change() {
  QString text = txtSocialMessage->toPlainText();
  const qsizetype excess = text.size() - SocialMediaMessageModel::kMaxMessageLength;
  if (excess > 0) {
    // The box takes no more than its limit: what went over it at the caret is dropped.
    QTextCursor cursor = txtSocialMessage->textCursor();
    const int caret = cursor.position();
    // With 5 characters too many and the caret at 50 after typing or pasting, positions 45 to 50
    // are selected and removed, so the text that was there before stays whole.
    if (caret >= excess) {
      cursor.setPosition(int(caret - excess));
      cursor.setPosition(caret, QTextCursor::KeepAnchor);
    } else {
      // With the caret closer to the start than the excess, for instance at 0 after a long text
      // was set by code, there is not enough in front of it to remove, so the end of the text
      // beyond the limit goes instead.
      cursor.setPosition(SocialMediaMessageModel::kMaxMessageLength);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();  // changes the text again, which counts it
    return;
  }
  model_.message = text;
  lblSocialCharCount->setText(QString::number(model_.characterCount()));
}

void frmSocialMediaMessage::cmdSocialInsertFile_Click() {
  const PlayoutGeneralInterface* general = PlayoutGeneralInterface::current();
  // Form_Load hides the button in this case, but the handler is public and can be called all the
  // same.
  if (!general) return;
  const QString folder = general->fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  const QStringList names = SocialMediaMessageModel::templateFileNames(folder);
  if (names.isEmpty()) {
    messageBox(SocialMediaMessageModel::noFilesMessage(folder), mb::OkOnly | mb::Exclamation,
               ProgramIdentity::current().title, this);
    return;
  }
  short chosen = 0;
  const bool cancelled = GoodListBox(QStringLiteral("Select file to include"), ChoiceArray{names, 1}, chosen, QString(),
                                     this, true, 0, palette().color(QPalette::Button));
  // chosen counts from 1: with three names, 1 to 3 are valid and 3 picks names.at(2). Its starting
  // value 0 means that nothing was picked.
  if (cancelled || chosen < 1 || chosen > names.size()) return;
  // The name goes in at the caret in angle brackets and replaces a selection. The insertion raises
  // textChanged, so it is subject to the length limit like typed text.
  txtSocialMessage->textCursor().insertText(QLatin1Char('<') + names.at(chosen - 1) + QLatin1Char('>'));
}

void frmSocialMediaMessage::cmdTwitterInfo_Click() {
  messageBox(SocialMediaMessageModel::tagHelpText(), mb::OkOnly | mb::Information, ProgramIdentity::current().title,
             this);
}

void frmSocialMediaMessage::cmdOK_Click() {
  // The check works on the model, so the model first gets the text as it stands in the box.
  model_.message = txtSocialMessage->toPlainText();
  const SocialMediaMessageModel::Problem problem = model_.ok();
  if (problem == SocialMediaMessageModel::Problem::None) {
    hide();
    return;
  }
  messageBox(SocialMediaMessageModel::problemText(problem), mb::OkOnly | mb::Information,
             ProgramIdentity::current().title, this);
  // The focus goes to where the user has to act: the text box for a missing message, otherwise the
  // first destination button.
  if (problem == SocialMediaMessageModel::Problem::NoMessage)
    txtSocialMessage->setFocus(Qt::OtherFocusReason);
  else
    chkTwitter->setFocus(Qt::OtherFocusReason);
}

void frmSocialMediaMessage::cmdCancel_Click() {
  // The model is told before the window is hidden, so the outcome is settled when ShowSocial reads
  // bCancelled after the modal run.
  model_.cancel();
  hide();
}

// QDialog's own reject would hide the window without telling the model, and ShowSocial could then
// take Escape for OK.
void frmSocialMediaMessage::reject() { cmdCancel_Click(); }

void frmSocialMediaMessage::closeEvent(QCloseEvent* e) {
  // The event is ignored so that Qt does not close the window itself; cmdCancel_Click hides it and
  // ShowSocial deletes it.
  e->ignore();
  cmdCancel_Click();
}

bool frmSocialMediaMessage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtSocialMessage) {
    // While the message has the focus, Enter makes a new line rather than pressing OK.
    if (e->type() == QEvent::FocusIn) {
      cmdOK->setDefault(false);
      // The selection waits until the event loop runs again: a mouse press that brought the focus
      // is still being handled and would clear a selection made now. With the box as its context,
      // the call is dropped if the box is destroyed first.
      QTimer::singleShot(0, txtSocialMessage, [this] { ControlTools::SelectAllText(txtSocialMessage); });
    } else if (e->type() == QEvent::FocusOut) {
      cmdOK->setDefault(true);
    }
  }
  return QDialog::eventFilter(watched, e);
}

bool frmSocialMediaMessage::ShowSocial(QString& SocialReferences, QString& SocialMessage) {
  auto* window = new frmSocialMediaMessage;
  window->Form_Load();
  window->preset(SocialReferences, SocialMessage);
  window->setWindowModality(Qt::ApplicationModal);
  execModal(*window);
  const bool accepted = !window->model_.bCancelled;
  if (accepted) {
    SocialReferences = window->model_.destinationWord();
    SocialMessage = window->model_.postedMessage();
  }
  // Nothing may use the window from here on; the outcome and both strings have already been copied
  // out of its model.
  delete window;
  // Lets pending events, such as repaints of the area the window covered, run before the caller
  // goes on with the post.
  QCoreApplication::processEvents();
  return accepted;
}

}  // namespace kestrune
